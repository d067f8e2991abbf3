// Every save-state loader. The first byte picks a signature to put before the
// rest, so that each loader's parsing is reached from short inputs too:
//   0 none (the input as it is)   1 GENPLUS-GX 1.7.5   2 RASTATE 1
//   3 #RZIPv1#   4 BLSTSZ   5 GST 40 E0   6 raw dumps cut from the rest
//   7 PicoSEXT 0x0191   8 MDFNSVST   9 gzip header   10 MAMESAVE
#include "state/StateFormats.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// A format named, and whole regions exactly when the state is complete.
void CheckImage(const formats::LoadedState& state)
{
    const formats::RegionsPresent& r = state.Regions;
    if (state.Info.FormatName.empty() || state.Complete != (r.Registers && r.Cram && r.Vsram && r.Vram) ||
        state.VsramWordsRead > state.Chip.Vsram.size())
        std::abort();
}

void RawDumps(std::span<const uint8_t> rest, formats::LoadedState& state)
{
    // Sizes near the accepted ones, taken from the first byte.
    const uint8_t pick = rest.empty() ? 0 : rest[0];
    const size_t vram = 0x10000 - (pick & 1), cram = 128 - ((pick >> 1) & 1), vsram = (pick & 4) ? 128 : 80;
    const size_t registers = (pick & 8) ? 32 : 24;
    std::vector<uint8_t> bytes(rest.begin() + (rest.empty() ? 0 : 1), rest.end());
    bytes.resize(vram + cram + vsram + registers, 0);
    const std::span<const uint8_t> all(bytes);
    const std::span<const uint8_t> regs = all.subspan(vram + cram + vsram, registers);
    std::string error;
    if (formats::LoadRawDumps(all.first(vram), all.subspan(vram, cram), all.subspan(vram + cram, vsram),
                              (pick & 16) ? &regs : nullptr, state, error))
        CheckImage(state);
    else if (error.empty())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static constexpr std::string_view Signatures[] = {
        "",
        "GENPLUS-GX 1.7.5",
        "RASTATE\x01",
        "#RZIPv\x01#",
        "BLSTSZ\x01\x07",
        "GST\x40\xE0",
        "",
        std::string_view("PicoSEXT\x91\x01\x00\x00", 12),
        "MDFNSVST",
        "\x1F\x8B\x08",
        "MAMESAVE",
    };
    // Kept from input to input (its 66 KiB of memories are not cleared); the
    // fields a fresh one starts with are set again.
    static auto state = std::make_unique<formats::LoadedState>();
    state->Regions = {};
    state->Complete = true;
    state->FileSize = 0;
    state->Chip.HasSpriteCache = false;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    const size_t choice = data[0] % std::size(Signatures);
    if (choice == 6) {
        RawDumps(rest, *state);
        return 0;
    }
    static std::vector<uint8_t> bytes;  // its memory kept from input to input
    bytes.assign(Signatures[choice].begin(), Signatures[choice].end());
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    std::string error;
    if (!formats::LoadStateBytes(bytes, *state, error)) {
        if (error.empty())
            std::abort();
        return 0;
    }
    CheckImage(*state);
    const formats::VsramOrder applied = formats::ApplyVsramOrder(*state, formats::VsramOrder::Auto);
    if (applied == formats::VsramOrder::Auto)
        std::abort();
    return 0;
}
