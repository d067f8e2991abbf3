// Priority and shadow/highlight for 8 pixels at once: the rules of
// MergePlanes and MergeSprite worked on byte lanes of 64-bit words, with no
// branch and no table.
#pragma once

#include <cstdint>

namespace vdp {

namespace lanes {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Top = 0x8080808080808080ull;
constexpr uint64_t Low4 = 0x0F0F0F0F0F0F0F0Full;
constexpr uint64_t Low6 = 0x3F3F3F3F3F3F3F3Full;

// Flags are kept in bit 7 of each byte lane.
// Bit n of each byte, moved to bit 7.
constexpr uint64_t Flag(uint64_t v, int n) { return (v << (7 - n)) & Top; }
// Whether bits 3-0 (the pattern pixel) are not all 0.
constexpr uint64_t Opaque(uint64_t v) { return ((v & Low4) + 0x7F7F7F7F7F7F7F7Full) & Top; }
// Whether bits 5-0 (the colour) are not all 0.
constexpr uint64_t Coloured(uint64_t v) { return ((v & Low6) + 0x7F7F7F7F7F7F7F7Full) & Top; }
// A flag widened to the whole byte.
constexpr uint64_t Mask(uint64_t flags) { return flags | (flags - (flags >> 7)); }

}  // namespace lanes

// Line-buffer bytes of plane B, plane A (or the window) and sprites, 8 at
// once -> frame pixels: colour (the backdrop where 0), + 64 shadowed, + 128
// highlighted.
template <bool ShadowHighlight> constexpr uint64_t MergeEight(uint64_t b, uint64_t a, uint64_t s, uint8_t backdrop)
{
    using namespace lanes;
    const uint64_t aOpaque = Opaque(a), bOpaque = Opaque(b);
    const uint64_t aHigh = Flag(a, 6), bHigh = Flag(b, 6);
    // A with priority unless transparent, then B with priority, then A, then B.
    const uint64_t onlyBHigh = ~aHigh & bHigh;
    const uint64_t pickA = Mask(((aOpaque & ~onlyBHigh) | (onlyBHigh & ~bOpaque)) & Top);
    const uint64_t c = (a & pickA) | (b & ~pickA);
    const uint64_t cOpaque = Opaque(c);
    const uint64_t planes = c & Mask(cOpaque) & Low6;
    const uint64_t spriteShows = Opaque(s) & (Flag(s, 6) | ~(Flag(c, 6) & cOpaque)) & Top;
    if constexpr (!ShadowHighlight) {
        const uint64_t show = Mask(spriteShows);
        const uint64_t colour = ((s & show) | (planes & ~show)) & Low6;
        return colour | (Mask(~Coloured(colour) & Top) & (backdrop * Ones));
    } else {
        // A line pixel is shadowed unless a plane pixel has priority.
        const uint64_t planesNormal = aHigh | bHigh;
        // Colour 14 or 15 of palette line 3: an operator on what lies under it.
        const uint64_t bit0 = Flag(s, 0);
        const uint64_t op = spriteShows & Flag(s, 5) & Flag(s, 4) & Flag(s, 3) & Flag(s, 2) & Flag(s, 1);
        const uint64_t sprite = spriteShows & ~op;
        // Quirk: colour 14 of palette lines 0-2 in a sprite is never shadowed.
        const uint64_t fourteen = sprite & Flag(s, 3) & Flag(s, 2) & Flag(s, 1) & ~bit0;
        const uint64_t show = Mask(sprite);
        const uint64_t colour = ((s & show) | (planes & ~show)) & Low6;
        const uint64_t shadow =
            ((~spriteShows & ~planesNormal) | (op & bit0) | (sprite & ~fourteen & ~Flag(s, 6) & ~planesNormal)) & Top;
        const uint64_t highlight = op & ~bit0 & planesNormal;
        const uint64_t pixels = colour | (Mask(~Coloured(colour) & Top) & (backdrop * Ones));
        return pixels + (shadow >> 1) + highlight;
    }
}

// The same with the backdrop left out: merged over backdrop colour 0, which
// no layer pixel has (pattern pixel 0 is transparent), each lane of colour 0
// becomes 0xFF (NoPixel in Screen.h).
template <bool ShadowHighlight> constexpr uint64_t MergeEightWithoutBackdrop(uint64_t b, uint64_t a, uint64_t s)
{
    using namespace lanes;
    const uint64_t pixels = MergeEight<ShadowHighlight>(b, a, s, 0);
    return pixels | Mask(~Coloured(pixels) & Top);
}

// Each byte of v ANDed with `high` where its bit 6 (priority) is set and with
// `low` where it is clear.
constexpr uint64_t KeepByPriority(uint64_t v, uint8_t low, uint8_t high)
{
    using namespace lanes;
    const uint64_t priority = Mask(Flag(v, 6));
    return v & ((low * Ones & ~priority) | (high * Ones & priority));
}

}  // namespace vdp
