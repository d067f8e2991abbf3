// The whole headless run from arbitrary save-state bytes, end to end through
// real files: the program's own driver (its main, renamed) on a scratch
// file. The buffer must end exactly F bytes long with the header of its
// PlaneSizeCode. fuzz_plane_area runs the same stages in memory, faster.
#include "PlaneAreaCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

int VistrelMain(int argc, char** argv);

namespace {

std::string ScratchPath(const char* name)
{
    static const std::string dir = [] {
        const auto path = std::filesystem::temp_directory_path() / ("vistrel-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir + "/" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string state = ScratchPath("state.gs0"), buffer = ScratchPath("Buffer.vtr");
    std::ofstream(state, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);

    std::string args[] = {"vistrel", "--no-window", "--output", buffer, "--", state};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(),
                    args[4].data(), args[5].data(), nullptr};
    if (VistrelMain(6, argv) != 0)
        std::abort();  // nothing in a save state may fail the run

    std::ifstream in(buffer, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    CheckPlaneAreaBuffer({data, size}, bytes);
    return 0;
}
