/*
 * Runs an external zenity or kdialog file chooser as a child process and reads the chosen path
 * from the first line of its output. The argument list is built once and reused each round. A name
 * that AcceptChosenName refuses brings up the program's error box and then the chooser again, for
 * at most MaxRounds rounds. A failure to start, a non-zero exit status or empty output counts as
 * cancel.
 */
#include "platform/FileDialog.h"

#include "platform/Process.h"

#include <algorithm>
#include <filesystem>

namespace platform {

namespace {

// A dialog program that keeps answering with names that are no file is
// given up on after this many rounds, so that a broken one cannot hang us.
constexpr int32_t MaxRounds = 100;

std::vector<std::string> ZenityChooser(const FileDialogRequest& request, const std::string& program)
{
    // The current folder, with no file name proposed.
    std::error_code error;
    // The trailing '/' starts zenity in the folder with an empty file name. If current_path fails,
    // the folder given is just "/".
    const std::string folder = std::filesystem::current_path(error).string() + "/";
    std::vector<std::string> argv = {program, "--file-selection", "--title=" + request.Title, "--filename=" + folder};
    if (request.SaveStyle)
        argv.push_back("--save");
    for (const FileFilter& filter : request.Filters) {
        std::string patterns = filter.Pattern;
        // zenity takes space-separated patterns, so "*.gs*;*.bin" becomes "*.gs* *.bin".
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        argv.push_back("--file-filter=" + filter.Description + " | " + patterns);
    }
    return argv;
}

std::vector<std::string> KdialogChooser(const FileDialogRequest& request, const std::string& program)
{
    std::string filters;
    for (const FileFilter& filter : request.Filters) {
        std::string patterns = filter.Pattern;
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        // kdialog takes one filter per line, written as "patterns|description".
        filters += (filters.empty() ? "" : "\n") + patterns + "|" + filter.Description;
    }
    std::error_code error;
    const std::string start = std::filesystem::current_path(error).string() + "/";
    // The arguments go in a fixed order: the title option, the mode, the start folder, then the
    // filter string last.
    return {program, "--title", request.Title, request.SaveStyle ? "--getsavefilename" : "--getopenfilename",
            start,   filters};
}

std::vector<std::string> ErrorMessage(DialogProgram kind, const std::string& program, const std::string& title,
                                      const std::string& text)
{
    // --no-markup keeps a file name containing '<' or '&' from being read as markup.
    if (kind == DialogProgram::Zenity)
        return {program, "--error", "--no-markup", "--title=" + title, "--text=" + text};
    return {program, "--title", title, "--error", text};
}

std::string FirstLine(const std::string& output)
{
    // When there is no newline, find gives npos and substr takes the whole output.
    std::string line = output.substr(0, output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

}  // namespace

int32_t RunGraphicalFileDialog(const FileDialogRequest& request, DialogProgram kind, const std::string& program,
                               std::string& path)
{
    const std::vector<std::string> chooser =
        kind == DialogProgram::Zenity ? ZenityChooser(request, program) : KdialogChooser(request, program);
    for (int32_t round = 0; round < MaxRounds; ++round) {
        const ProcessResult result = RunProcess(chooser);
        const std::string name = FirstLine(result.Output);
        if (!result.Started || result.ExitStatus != 0 || name.empty())
            return 0;  // cancelled, or the dialog program failed
        const std::string chosen = AcceptChosenName(request, name);
        if (chosen.empty()) {
            RunProcess(ErrorMessage(kind, program, request.Title, name + "\nThis file does not exist."));
            continue;
        }
        // An accepted path longer than MaxChosenPathLength ends the dialog without another round.
        if (chosen.size() > MaxChosenPathLength)
            return 0;
        path = chosen;
        return 1;
    }
    // Reached only after MaxRounds refused names, which counts as failure.
    return 0;
}

}  // namespace platform
