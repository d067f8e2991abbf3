// --info and --export on arbitrary save-state bytes: the report, its JSON and
// the whole rip kit, written into a scratch folder. Every state must export.
#include "export/Export.h"
#include "state/OpenState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("vistrel-fuzz-export-" + std::to_string(getpid()))).string();
    OpenedState opened;
    std::string error;
    if (!OpenStateBytes({data, size}, "", {}, opened, error))
        return 0;
    const vdp::VdpState* state = opened.Chip.get();
    const StateFacts& facts = opened.Facts;
    const std::string text = InfoText(*state, facts);
    const std::string json = InfoJson(*state, facts).dump();
    if (text.empty() || json.empty())
        std::abort();
    ExportOptions options;
    if (size > 0 && (data[0] & 1))
        options.HasKey = true;
    if (!ExportState(*state, facts, folder, options, error)) {
        std::fprintf(stderr, "export failed: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
