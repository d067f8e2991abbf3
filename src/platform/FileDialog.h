// The file dialog: a request and the backends that answer it.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

struct FileFilter {
    std::string Description;  // "genecyst (*.gs*)"
    std::string Pattern;      // "*.gs*"; several patterns are separated by ';'
};

struct FileDialogRequest {
    std::string Title;
    std::vector<FileFilter> Filters;
    std::string DefaultExtension;  // without the dot; may hold wildcards
    bool SaveStyle = true;         // false: open-style
    bool MustExist = true;         // only an existing file is accepted
    bool KeepCurrentDirectory = true;
    bool LinksAsThemselves = true;  // a chosen link is returned, not its target
};

// A chosen path holds at most this many characters (then a NUL).
constexpr size_t MaxChosenPathLength = 259;

// Shows the dialog of the graphical backend when a display and zenity or
// kdialog are there, else the console backend on standard input and output.
// Returns 1 with the chosen path, 0 when cancelled or failed.
int32_t ShowFileDialog(const FileDialogRequest& request, std::string& path);

// The console backend: numbered files of the current directory that match
// the first filter, then one line from in: a number or a path.
int32_t RunConsoleFileDialog(const FileDialogRequest& request, std::istream& in, std::ostream& out, std::string& path);

// The graphical backend over a zenity- or kdialog-style program.
enum class DialogProgram { Zenity, Kdialog };
int32_t RunGraphicalFileDialog(const FileDialogRequest& request, DialogProgram kind, const std::string& program,
                               std::string& path);

// Shared rules of both backends.
bool MatchesPattern(const std::string& name, const std::string& patterns);  // '*' and '?'
// The name as chosen, or completed with the default extension; empty when
// the request's rules do not accept it.
std::string AcceptChosenName(const FileDialogRequest& request, const std::string& name);

}  // namespace platform
