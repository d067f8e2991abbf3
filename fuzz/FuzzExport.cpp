// --info and --export on arbitrary save-state bytes: the report, its JSON and
// the whole rip kit, written into a scratch folder. Every state must export.
#include "export/Export.h"
#include "state/ChipState.h"
#include "state/SaveState.h"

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
    std::FILE* file = fmemopen(const_cast<uint8_t*>(size ? data : reinterpret_cast<const uint8_t*>("")), size ? size : 1, "rb");
    if (!file)
        return 0;
    auto image = std::make_unique<SaveStateImage>();
    LoadSaveState(file, *image);
    std::fclose(file);
    bool incomplete = false;
    auto state = std::make_unique<vdp::VdpState>(ToVdpState(*image, &incomplete));
    StateFacts facts;
    facts.FileSize = size;
    facts.Complete = !incomplete;
    facts.Signature = SignatureText({data, size < 8 ? size : 8});
    const std::string text = InfoText(*state, facts);
    const std::string json = InfoJson(*state, facts).dump();
    if (text.empty() || json.empty())
        std::abort();
    ExportOptions options;
    if (size > 0 && (data[0] & 1))
        options.HasKey = true;
    std::string error;
    if (!ExportState(*state, facts, folder, options, error)) {
        std::fprintf(stderr, "export failed: %s\n", error.c_str());
        std::abort();
    }
    return 0;
}
