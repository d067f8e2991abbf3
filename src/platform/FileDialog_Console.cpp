/*
 * Runs the file dialog over text streams. It lists the current folder's non-folder entries that
 * match the first filter, sorted, then reads lines until one is accepted, the user cancels or
 * input ends. A line is a list number when it is one and a path otherwise. Either way it passes
 * through AcceptChosenName, and a refused name prompts again.
 */
#include "platform/FileDialog.h"

#include <algorithm>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr size_t MaxLineLength = 4096;

std::vector<std::string> ListMatchingFiles(const FileDialogRequest& request)
{
    std::vector<std::string> names;
    // Without filters nothing is listed, though a typed path is still accepted.
    if (request.Filters.empty())
        return names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(".", error)) {
        const std::string name = entry.path().filename().string();
        // is_directory follows links, so a link to a folder is left out. An entry whose status
        // cannot be read counts as not a folder.
        if (!entry.is_directory(error) && MatchesPattern(name, request.Filters.front().Pattern))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void ShowChoices(const FileDialogRequest& request, const std::vector<std::string>& names, std::ostream& out)
{
    out << request.Title << "\n";
    for (const FileFilter& filter : request.Filters)
        out << "   Filter: " << filter.Description << "  [" << filter.Pattern << "]\n";
    if (names.empty())
        out << "   (no file here matches the first filter)\n";
    for (size_t i = 0; i < names.size(); ++i)
        out << "   " << (i + 1) << ") " << names[i] << "\n";
}

// One line of at most MaxLineLength characters; false at the end of input.
// A longer line is read to its end and marked as too long.
bool ReadLine(std::istream& in, std::string& line, bool& tooLong)
{
    line.clear();
    tooLong = false;
    // Reading the first character separately tells the end of input apart from an empty line; only
    // the end of input returns false.
    int c = in.get();
    if (c == std::char_traits<char>::eof())
        return false;
    while (c != std::char_traits<char>::eof() && c != '\n') {
        if (line.size() < MaxLineLength)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
        c = in.get();
    }
    // The '\r' of a CRLF line is dropped after the length check, so it still counted toward the
    // limit.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// The 1-based number of a listed file, or 0 when the line is no such number.
size_t ChoiceNumber(const std::string& line, size_t count)
{
    // At most nine digits keeps stoul within range on any size_t. A line of "0", or a number past
    // the count, gives 0 and is then taken as a path.
    if (line.empty() || line.size() > 9 ||
        !std::all_of(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const size_t number = std::stoul(line);
    return number <= count ? number : 0;
}

}  // namespace

int32_t RunConsoleFileDialog(const FileDialogRequest& request, std::istream& in, std::ostream& out, std::string& path)
{
    const std::vector<std::string> names = ListMatchingFiles(request);
    ShowChoices(request, names, out);
    std::string line;
    bool tooLong = false;
    for (;;) {
        out << "   Number or path of the file (an empty line cancels): " << std::flush;
        // The end of input cancels the same way an empty line does.
        if (!ReadLine(in, line, tooLong) || (line.empty() && !tooLong)) {
            out << "\n";
            return 0;
        }
        const size_t number = ChoiceNumber(line, names.size());
        const std::string chosen =
            tooLong ? std::string() : AcceptChosenName(request, number ? names[number - 1] : line);
        if (chosen.empty()) {
            out << "   > Not an existing file, try again\n";
            continue;
        }
        // A path over the documented limit ends the dialog as a failure instead of prompting
        // again.
        if (chosen.size() > MaxChosenPathLength)
            return 0;
        path = chosen;
        return 1;
    }
}

}  // namespace platform
