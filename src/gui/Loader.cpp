#include "gui/Loader.h"

#include "gui/Module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace gui {

namespace {

// The module's handle, loaded once; error tells why when it cannot be.
void* Module(std::string& error)
{
    static void* handle = nullptr;
    static std::string failure;
    if (handle || !failure.empty()) {
        error = failure;
        return handle;
    }
    std::error_code code;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", code);
    const std::filesystem::path folder = code ? std::filesystem::path(".") : program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / ModuleName, folder / ".." / "lib" / "vistrel" / ModuleName}) {
        if (!std::filesystem::exists(candidate, code))
            continue;
        handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            return handle;
        failure = dlerror();
        error = failure;
        return nullptr;
    }
    failure = std::string("cannot find ") + ModuleName + " beside the program or in ../lib/vistrel/";
    error = failure;
    return nullptr;
}

template <typename Entry> Entry Find(const char* symbol, std::string& error)
{
    void* handle = Module(error);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<Entry>(dlsym(handle, symbol));
    if (!entry)
        error = std::string("the window module has no ") + symbol;
    return entry;
}

}  // namespace

bool ShowPlaneAndScreenWindows(int32_t width, int32_t height, const std::string& picturePath)
{
    std::string error;
    const auto show = Find<ShowPlaneAndScreenEntry>(ShowPlaneAndScreenSymbol, error);
    if (!show) {
        std::printf("   > Error: %s\n", error.c_str());
        return false;
    }
    return show(width, height, picturePath.c_str());
}

int RunExplorerWindow(const formats::StateSource& first, const formats::OpenOptions& options,
                      const vdp::ColourRamp& colours, const replay::RomOptions* rom)
{
    std::string error;
    const auto run = Find<RunExplorerEntry>(RunExplorerSymbol, error);
    if (!run) {
        std::fprintf(stderr, "vistrel: cannot open the explorer: %s\n", error.c_str());
        return 1;
    }
    return run(&first, &options, &colours, rom);
}

}  // namespace gui
