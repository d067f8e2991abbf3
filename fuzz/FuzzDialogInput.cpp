// The dialog's filter-list parser and the console chooser's handling of its
// input lines. The input is split at its first 0xFF byte: a filter list,
// then what the user types.
#include "platform/FileDialog.h"
#include "platform/FindFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        const fs::path dir = fs::temp_directory_path() / ("vistrel-fuzz-dialog-" + std::to_string(getpid()));
        fs::create_directories(dir);
        fs::current_path(dir);
        std::ofstream("game.gs0") << "x";
        std::ofstream("other.gs1") << "x";
        return true;
    }();
    (void)ready;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = std::min(input.find('\xff'), input.size());
    platform::FileDialogRequest request =
        platform::MakeDialogRequest(1, platform::DialogTitle, std::string_view(input).substr(0, split), "gs*");
    for (const platform::FileFilter& filter : request.Filters)
        if (filter.Description.empty() || filter.Pattern.empty())
            std::abort();
    std::istringstream in(split < input.size() ? input.substr(split + 1) : std::string());
    std::ostringstream out;
    std::string path;
    const int32_t result = platform::RunConsoleFileDialog(request, in, out, path);
    if (result != 0 &&
        (result != 1 || path.size() > platform::MaxChosenPathLength || !fs::exists(fs::symlink_status(path))))
        std::abort();
    return 0;
}
