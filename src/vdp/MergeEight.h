// Priority and shadow/highlight for 8 or 16 pixels at once: the rules of
// MergePlanes and MergeSprite worked on byte lanes of 64-bit words, with no
// branch and no table.
#pragma once

#include <cstdint>

namespace vdp {

namespace lanes {

// The rules work on byte lanes of W: a uint64_t (8 pixels), or Sixteen, two
// of them side by side in one 128-bit register (16 pixels), where each
// operation acts on both 64-bit halves alike.
using Sixteen = uint64_t __attribute__((vector_size(16)));

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr uint64_t Top = 0x8080808080808080ull;
constexpr uint64_t Low4 = 0x0F0F0F0F0F0F0F0Full;
constexpr uint64_t Low6 = 0x3F3F3F3F3F3F3F3Full;

// Flags are kept in bit 7 of each byte lane.
// Bit n of each byte, moved to bit 7.
template <typename W> constexpr W Flag(W v, int n) { return (v << (7 - n)) & Top; }
// Whether bits 3-0 (the pattern pixel) are not all 0.
template <typename W> constexpr W Opaque(W v) { return ((v & Low4) + 0x7F7F7F7F7F7F7F7Full) & Top; }
// Whether bits 5-0 (the colour) are not all 0.
template <typename W> constexpr W Coloured(W v) { return ((v & Low6) + 0x7F7F7F7F7F7F7F7Full) & Top; }
// A flag widened to the whole byte.
template <typename W> constexpr W Mask(W flags) { return flags | (flags - (flags >> 7)); }

// Line-buffer bytes of plane B, plane A (or the window) and sprites, a lane
// each -> frame pixels: colour (backdrop's lane where 0), + 64 shadowed, +
// 128 highlighted.
template <bool ShadowHighlight, typename W> constexpr W Merge(W b, W a, W s, W backdrop)
{
    const W aOpaque = Opaque(a), bOpaque = Opaque(b);
    const W aHigh = Flag(a, 6), bHigh = Flag(b, 6);
    // A with priority unless transparent, then B with priority, then A, then B.
    const W onlyBHigh = ~aHigh & bHigh;
    const W pickA = Mask(((aOpaque & ~onlyBHigh) | (onlyBHigh & ~bOpaque)) & Top);
    const W c = (a & pickA) | (b & ~pickA);
    const W cOpaque = Opaque(c);
    const W planes = c & Mask(cOpaque) & Low6;
    const W spriteShows = Opaque(s) & (Flag(s, 6) | ~(Flag(c, 6) & cOpaque)) & Top;
    if constexpr (!ShadowHighlight) {
        const W show = Mask(spriteShows);
        const W colour = ((s & show) | (planes & ~show)) & Low6;
        return colour | (Mask(~Coloured(colour) & Top) & backdrop);
    } else {
        // A line pixel is shadowed unless a plane pixel has priority.
        const W planesNormal = aHigh | bHigh;
        // Colour 14 or 15 of palette line 3: an operator on what lies under it.
        const W bit0 = Flag(s, 0);
        const W op = spriteShows & Flag(s, 5) & Flag(s, 4) & Flag(s, 3) & Flag(s, 2) & Flag(s, 1);
        const W sprite = spriteShows & ~op;
        // Quirk: colour 14 of palette lines 0-2 in a sprite is never shadowed.
        const W fourteen = sprite & Flag(s, 3) & Flag(s, 2) & Flag(s, 1) & ~bit0;
        const W show = Mask(sprite);
        const W colour = ((s & show) | (planes & ~show)) & Low6;
        const W shadow =
            ((~spriteShows & ~planesNormal) | (op & bit0) | (sprite & ~fourteen & ~Flag(s, 6) & ~planesNormal)) & Top;
        const W highlight = op & ~bit0 & planesNormal;
        const W pixels = colour | (Mask(~Coloured(colour) & Top) & backdrop);
        return pixels + (shadow >> 1) + highlight;
    }
}

// The same with the backdrop left out: merged over backdrop colour 0, which
// no layer pixel has (pattern pixel 0 is transparent), each lane of colour 0
// becomes 0xFF (NoPixel in Screen.h).
template <bool ShadowHighlight, typename W> constexpr W MergeWithoutBackdrop(W b, W a, W s)
{
    const W pixels = Merge<ShadowHighlight>(b, a, s, W{});
    return pixels | Mask(~Coloured(pixels) & Top);
}

}  // namespace lanes

// 8 pixels at once, the backdrop's colour given.
template <bool ShadowHighlight> constexpr uint64_t MergeEight(uint64_t b, uint64_t a, uint64_t s, uint8_t backdrop)
{
    return lanes::Merge<ShadowHighlight>(b, a, s, backdrop * lanes::Ones);
}
template <bool ShadowHighlight> constexpr uint64_t MergeEightWithoutBackdrop(uint64_t b, uint64_t a, uint64_t s)
{
    return lanes::MergeWithoutBackdrop<ShadowHighlight>(b, a, s);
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
