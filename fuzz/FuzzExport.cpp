// --info and --export on arbitrary save-state bytes: the report, its JSON and
// the rip kit, written into memory through the export's file sink. Every
// state must export, every file of the groups asked for.
#include "export/Export.h"
#include "state/OpenState.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static formats::OpenedState opened;  // its chip state kept from input to input
    std::string error;
    if (!formats::OpenStateBytes({data, size}, "", {}, opened, error))
        return 0;
    const vdp::VdpState* state = opened.Chip.get();
    const formats::StateFacts& facts = opened.Facts;
    const std::string text = rip::InfoText(*state, facts);
    const std::string json = rip::InfoJson(*state, facts).dump();
    if (text.empty() || json.empty())
        std::abort();
    // The first byte picks the key and one output group (or every one), so
    // that each input exports quickly and all groups are reached.
    rip::ExportOptions options;
    const uint8_t pick = size > 0 ? data[0] : 0;
    options.HasKey = pick & 1;
    const std::vector<std::string>& groups = rip::OutputGroups();
    if (const size_t group = (pick >> 1) % (groups.size() + 1); group < groups.size())
        options.Only = {groups[group]};
    rip::MemorySink sink;
    if (!rip::ExportState(*state, facts, "kit", options, sink, error)) {
        std::fprintf(stderr, "export failed: %s\n", error.c_str());
        std::abort();
    }
    if (sink.Files.size() != rip::OutputFiles(options).size())
        std::abort();
    return 0;
}
