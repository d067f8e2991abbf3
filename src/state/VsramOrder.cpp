// The byte order of a Genecyst file's VSRAM. The old layout's notes put the
// high byte first; every current writer stores the low byte first.
#include "state/StateFormats.h"

#include <algorithm>

namespace formats {

namespace {

uint16_t Swapped(uint16_t word) { return static_cast<uint16_t>(word << 8 | word >> 8); }

// Entries whose top 5 bits are all 0 or all 1: 11-bit values, sign-extended or not.
int ElevenBitEntries(std::span<const uint16_t> words, bool highFirst)
{
    return static_cast<int>(std::count_if(words.begin(), words.end(), [&](uint16_t word) {
        const int top = (highFirst ? Swapped(word) : word) >> 11;
        return top == 0 || top == 0x1F;
    }));
}

}  // namespace

VsramOrder DetectVsramOrder(std::span<const uint16_t> words)
{
    return ElevenBitEntries(words, true) > ElevenBitEntries(words, false) ? VsramOrder::High : VsramOrder::Low;
}

VsramOrder ApplyVsramOrder(LoadedState& state, VsramOrder chosen)
{
    std::array<uint16_t, 40>& vsram = state.Chip.Vsram;
    if (chosen == VsramOrder::Auto)
        chosen = DetectVsramOrder(std::span(vsram).first(std::min(state.VsramWordsRead, vsram.size())));
    if (chosen == VsramOrder::High)
        std::transform(vsram.begin(), vsram.end(), vsram.begin(), Swapped);
    return chosen;
}

}  // namespace formats
