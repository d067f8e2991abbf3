/*
 * Chooses a dialog backend and holds the name rules both backends share: a ';'-separated glob
 * match and the acceptance of a chosen name. An existing non-folder name is returned made
 * absolute, as is any name when the request need not exist. Otherwise a name without an extension
 * is tried with the default extension. That extension may itself be a glob, which must then match
 * exactly one file in the name's folder.
 */
#include "platform/FileDialog.h"

#include "platform/Process.h"

#include <cctype>
#include <filesystem>
#include <iostream>

namespace platform {

namespace fs = std::filesystem;

namespace {

char Fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Glob match with '*' and '?', ASCII letters without case (as on Windows).
bool MatchOne(const std::string& name, const std::string& pattern)
{
    if (pattern == "*.*")
        return true;  // Windows reads "*.*" as every name, dotted or not
    // This is a backtracking matcher. starP and starN remember the last '*' and the name position
    // it was tried at, so a later mismatch retries with that star taking one more character.
    // Example: "a*c" against "abbc" retries at n = 2 and then n = 3, where 'c' matches and the
    // pattern ends.
    size_t n = 0, p = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" accepts "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool IsAcceptableFile(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself. A link is accepted unless it leads to a folder, so
    // a link whose target is missing still counts.
    const fs::file_status own = fs::symlink_status(path, error);
    if (error || !fs::exists(own))
        return false;
    if (fs::is_symlink(own))
        return !fs::is_directory(fs::status(path, error));  // a link counts as itself
    return !fs::is_directory(own);
}

// "name" without an extension, completed with the default extension; a
// wildcard extension completes to the one existing file that matches.
std::string CompleteWithExtension(const fs::path& name, const std::string& extension)
{
    // There is no completion when no default extension is set, when the name already has an
    // extension, or when it ends in a separator (empty filename).
    if (extension.empty() || name.has_extension() || name.filename().empty())
        return {};
    const std::string candidate = name.string() + "." + extension;
    // A plain extension is tried as the one candidate name.
    if (extension.find_first_of("*?") == std::string::npos)
        return IsAcceptableFile(candidate) ? candidate : std::string();

    std::error_code error;
    const fs::path dir = name.has_parent_path() ? name.parent_path() : fs::path(".");
    const std::string pattern = name.filename().string() + "." + extension;
    std::string found;
    // If the folder cannot be opened, the iterator starts at its end and no completion is found.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        const std::string file = entry.path().filename().string();
        if (MatchOne(file, pattern) && IsAcceptableFile(entry.path())) {
            if (!found.empty())
                return {};  // more than one: no single completion
            // The folder is kept only when the name had one, so a bare name completes to a bare
            // file name.
            found = (name.has_parent_path() ? dir / file : fs::path(file)).string();
        }
    }
    return found;
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& patterns)
{
    size_t start = 0;
    // Using <= lets the piece after a final ';' be checked. Empty pieces, from ";;" or an empty
    // pattern string, match nothing.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        if (end > start && MatchOne(name, patterns.substr(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

std::string AcceptChosenName(const FileDialogRequest& request, const std::string& name)
{
    // A name with an embedded NUL cannot reach the file system intact, so it is refused.
    if (name.empty() || name.find('\0') != std::string::npos)
        return {};
    std::error_code error;
    // When the file need not exist, the name is taken as typed. If absolute fails, the empty
    // result counts as refusal.
    if (IsAcceptableFile(name) || !request.MustExist)
        return fs::absolute(name, error).string();
    const std::string completed = CompleteWithExtension(name, request.DefaultExtension);
    return completed.empty() ? completed : fs::absolute(completed, error).string();
}

int32_t ShowFileDialog(const FileDialogRequest& request, std::string& path)
{
    // zenity is preferred when both programs are on the path. Without a display, or without either
    // program, the console backend is used.
    if (HasDisplay()) {
        if (std::string zenity = FindOnPath("zenity"); !zenity.empty())
            return RunGraphicalFileDialog(request, DialogProgram::Zenity, zenity, path);
        if (std::string kdialog = FindOnPath("kdialog"); !kdialog.empty())
            return RunGraphicalFileDialog(request, DialogProgram::Kdialog, kdialog, path);
    }
    return RunConsoleFileDialog(request, std::cin, std::cout, path);
}

}  // namespace platform
