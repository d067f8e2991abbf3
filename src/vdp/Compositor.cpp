#include "vdp/Colour.h"
#include "vdp/Line.h"

namespace vdp {

namespace {

constexpr bool Opaque(uint8_t pixel) { return (pixel & 0x0F) != 0; }
constexpr bool High(uint8_t pixel) { return (pixel & 0x40) != 0; }

// The plane pixel that shows: A with priority unless transparent, then B
// with priority, then A, then B.
constexpr uint8_t PickPlane(uint8_t b, uint8_t a)
{
    if (High(a))
        return Opaque(a) ? a : b;
    if (High(b))
        return Opaque(b) ? b : a;
    return Opaque(a) ? a : b;
}

// Sprite colour 14 or 15 of palette line 3: a shadow/highlight operator.
constexpr bool IsOperator(uint8_t sprite) { return (sprite & 0x3E) == 0x3E; }

constexpr uint8_t Output(uint8_t colour, Intensity intensity)
{
    return static_cast<uint8_t>((colour & 0x3F) | (static_cast<uint8_t>(intensity) << 6));
}

}  // namespace

uint8_t MergePlanes(uint8_t b, uint8_t a, bool shadowHighlight)
{
    uint8_t c = PickPlane(b & 0x7F, a & 0x7F);
    // With shadow/highlight, a line pixel is shadowed unless a plane pixel has priority.
    if (shadowHighlight && (High(a) || High(b)))
        c |= 0x80;
    if (!Opaque(c))
        c &= 0x80;  // transparent: the backdrop
    return c;
}

uint8_t MergeSprite(uint8_t background, uint8_t sprite, bool shadowHighlight)
{
    const bool spriteShows = Opaque(sprite) && (High(sprite) || !(High(background) && Opaque(background)));
    if (!shadowHighlight)
        return Output(spriteShows ? sprite : background, Intensity::Normal);

    const Intensity planes = (background & 0x80) ? Intensity::Normal : Intensity::Shadow;
    if (!spriteShows)
        return Output(background, planes);
    if (IsOperator(sprite)) {
        // Colour 15 shadows what lies under it; colour 14 raises it one step.
        if (sprite & 1)
            return Output(background, Intensity::Shadow);
        return Output(background, planes == Intensity::Normal ? Intensity::Highlight : Intensity::Normal);
    }
    // Quirk: colour 14 of palette lines 0-2 in a sprite is never shadowed.
    if ((sprite & 0x0F) == 0x0E)
        return Output(sprite, Intensity::Normal);
    return Output(sprite, High(sprite) ? Intensity::Normal : planes);
}

bool SpriteIsSource(uint8_t background, uint8_t sprite, bool shadowHighlight)
{
    const bool spriteShows = Opaque(sprite) && (High(sprite) || !(High(background) && Opaque(background)));
    return spriteShows && !(shadowHighlight && IsOperator(sprite));
}

PixelSource SourceOf(uint8_t b, uint8_t a, bool aIsWindow, uint8_t sprite, bool shadowHighlight)
{
    const uint8_t background = MergePlanes(b, a, shadowHighlight);
    if (SpriteIsSource(background, sprite, shadowHighlight))
        return PixelSource::Sprite;
    if (!Opaque(background))
        return PixelSource::Backdrop;
    if (PickPlane(b & 0x7F, a & 0x7F) == (a & 0x7F) && Opaque(a))
        return aIsWindow ? PixelSource::Window : PixelSource::PlaneA;
    return PixelSource::PlaneB;
}

}  // namespace vdp
