// The byte order of a Genecyst file's VSRAM. The old layout's notes put the
// high byte first; every current writer stores the low byte first.
#include "state/StateFormats.h"

#include <utility>

namespace {

// Entries whose top 5 bits are all 0 or all 1: 11-bit values, sign-extended or not.
int ElevenBitEntries(const SaveStateImage& image, bool highFirst)
{
    int count = 0;
    for (size_t i = 0; i < 40; ++i) {
        const int32_t first = image.Vsram[2 * i], second = image.Vsram[2 * i + 1];
        if (first < 0 || second < 0)
            continue;
        const int32_t word = highFirst ? (first << 8 | second) : (second << 8 | first);
        const int32_t top = word >> 11;
        count += (top == 0 || top == 0x1F) ? 1 : 0;
    }
    return count;
}

}  // namespace

VsramOrder DetectVsramOrder(const SaveStateImage& image)
{
    return ElevenBitEntries(image, true) > ElevenBitEntries(image, false) ? VsramOrder::High : VsramOrder::Low;
}

void ApplyVsramOrder(SaveStateImage& image, VsramOrder chosen)
{
    if (chosen == VsramOrder::Auto)
        chosen = DetectVsramOrder(image);
    if (chosen != VsramOrder::High)
        return;
    for (size_t i = 0; i < 40; ++i)
        std::swap(image.Vsram[2 * i], image.Vsram[2 * i + 1]);
}
