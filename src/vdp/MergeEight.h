// Priority and shadow/highlight for 8 pixels at once: the rules of
// MergePlanes and MergeSprite worked on byte lanes of 64-bit words, with no
// branch and no table.
#pragma once

#include <cstdint>

namespace vdp {

namespace lanes {

constexpr uint64_t Ones = 0x0101010101010101ull;

// 0xFF in the bytes where bit n is set.
constexpr uint64_t Bit(uint64_t v, int n) { return ((v >> n) & Ones) * 0xFF; }
// 0xFF in the bytes whose bits 3-0 (pattern pixel) are not all 0.
constexpr uint64_t Opaque(uint64_t v)
{
    return ((((v & 0x0F0F0F0F0F0F0F0Full) + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFF;
}
// 0xFF in the bytes whose bits 5-0 (colour) are not all 0.
constexpr uint64_t Coloured(uint64_t v)
{
    return ((((v & 0x3F3F3F3F3F3F3F3Full) + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFF;
}

}  // namespace lanes

// Line-buffer bytes of plane B, plane A (or the window) and sprites, 8 at
// once -> frame pixels: colour (the backdrop where 0), + 64 shadowed, + 128
// highlighted.
template <bool ShadowHighlight>
constexpr uint64_t MergeEight(uint64_t b, uint64_t a, uint64_t s, uint8_t backdrop)
{
    using namespace lanes;
    const uint64_t aOpaque = Opaque(a), bOpaque = Opaque(b);
    const uint64_t aHigh = Bit(a, 6), bHigh = Bit(b, 6);
    // A with priority unless transparent, then B with priority, then A, then B.
    const uint64_t pickA = (aHigh & aOpaque) | (~aHigh & bHigh & ~bOpaque) | (~aHigh & ~bHigh & aOpaque);
    const uint64_t c = (a & pickA) | (b & ~pickA);
    const uint64_t cOpaque = Opaque(c);
    const uint64_t planes = c & cOpaque & 0x3F3F3F3F3F3F3F3Full;
    const uint64_t spriteShows = Opaque(s) & (Bit(s, 6) | ~(Bit(c, 6) & cOpaque));
    if constexpr (!ShadowHighlight) {
        const uint64_t colour = ((s & spriteShows) | (planes & ~spriteShows)) & 0x3F3F3F3F3F3F3F3Full;
        return colour | (~Coloured(colour) & (backdrop * Ones));
    } else {
        // A line pixel is shadowed unless a plane pixel has priority.
        const uint64_t planesNormal = aHigh | bHigh;
        // Colour 14 or 15 of palette line 3: an operator on what lies under it.
        const uint64_t op = spriteShows & Bit(s, 5) & Bit(s, 4) & Bit(s, 3) & Bit(s, 2) & Bit(s, 1);
        const uint64_t opShadow = op & Bit(s, 0);
        const uint64_t opHighlight = op & ~Bit(s, 0);
        const uint64_t sprite = spriteShows & ~op;
        // Quirk: colour 14 of palette lines 0-2 in a sprite is never shadowed.
        const uint64_t fourteen = sprite & Bit(s, 3) & Bit(s, 2) & Bit(s, 1) & ~Bit(s, 0);
        const uint64_t colour = ((s & sprite) | (planes & ~sprite)) & 0x3F3F3F3F3F3F3F3Full;
        const uint64_t shadow = (~spriteShows & ~planesNormal) | opShadow |
                                (sprite & ~fourteen & ~Bit(s, 6) & ~planesNormal);
        const uint64_t highlight = opHighlight & planesNormal;
        const uint64_t pixels = colour | (~Coloured(colour) & (backdrop * Ones));
        return pixels + (shadow & 0x4040404040404040ull) + (highlight & 0x8080808080808080ull);
    }
}

}  // namespace vdp
