// One display line of the chip, unit by unit: the scroll planes, the window,
// the sprite scan and the sprite pixels. Screen.cpp joins them into a frame;
// the readouts use them to tell where a pixel came from.
#pragma once

#include "vdp/State.h"

#include <array>
#include <cstdint>

namespace vdp {

// Line buffers hold one byte a pixel: bit 6 priority, bits 5-4 palette
// line, bits 3-0 pattern pixel (0 is transparent); bit 7 is clear. Pixel x
// of the screen stands at LineMargin + x; the margins catch partly visible
// columns and sprites.
constexpr int LineMargin = 32;
constexpr int LineBufferSize = 512;
using LineBuffer = std::array<uint8_t, LineBufferSize>;

// Where each line-buffer pixel of one layer came from, filled only when a
// record is asked for: the nametable entry's VRAM address (planes, window)
// or the sprite entry number, the pattern row's VRAM address and the pixel
// 0-7 within that row (flips undone: 0 is the high nibble of its first byte).
struct LayerOrigins {
    std::array<uint16_t, LineBufferSize> Entry{};
    std::array<uint16_t, LineBufferSize> PatternRow{};
    std::array<uint8_t, LineBufferSize> Column{};
};

// Which line of the chip is drawn: the field line (0-239) and, in interlace
// mode 2, the field (0 even, 1 odd).
struct LinePosition {
    int Line = 0;
    int Field = 0;
};

// Scroll.cpp: the H-scroll word of a plane for a line (table at reg 13, as
// reg 11 bits 1-0 index it) and the V-scroll of a plane's 2-cell column.
uint16_t HScrollWord(const VdpState& state, int line, int plane);  // plane 0 = A, 1 = B
uint16_t VScrollWord(const VdpState& state, int column, int plane);
// Quirk: with 2-cell V-scroll, the partly shown column at the left edge (when
// the H-scroll is not a multiple of 16) scrolls by VSRAM[38] AND VSRAM[39] in
// H40, and not at all in H32.
uint16_t LeftColumnVScroll(const VdpState& state);

// Plane.cpp: 2-cell columns [firstColumn, endColumn) of scroll plane A or B.
// When firstColumn > 0 (plane A right of the window) the partly visible
// column repeats the first whole column's cells: the chip's window bug.
// origins, when given, gets where each pixel drawn came from.
void DrawScrollPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn,
                     LineBuffer& out, LayerOrigins* origins = nullptr);
// Two cells of one nametable entry pair, pattern row rowInCell, at out
// (and at origins from index `at`, when given).
void DrawColumnPair(const VdpState& state, uint32_t entryAddress, int rowInCell, bool doubleHeight,
                    uint8_t* out, LayerOrigins* origins = nullptr, size_t at = 0);

// Window.cpp: where the window covers the line, in 2-cell columns [Start, End).
struct WindowSpan {
    int Start = 0, End = 0;       // empty when Start == End
    bool Covers(int x) const { return x >= Start * 16 && x < End * 16; }
};
WindowSpan GetWindowSpan(const VdpState& state, int line);
void DrawWindow(const VdpState& state, LinePosition at, WindowSpan span, LineBuffer& out,
                LayerOrigins* origins = nullptr);

// Sprites.cpp: the sprite scan of a line (link order from sprite 0, at most
// 20 in H40 and 16 in H32, and no more than 80 / 64 entries followed).
struct SpriteOnLine {
    uint8_t Number;      // entry in the sprite table
    uint8_t Size;        // bits 3-2 width - 1, bits 1-0 height - 1, in cells
    uint16_t Row;        // line within the sprite, in lines (half lines in interlace mode 2)
    uint16_t X;          // 9-bit position, 128 = left edge
    uint16_t Attributes; // priority, palette, flips, first tile
};
struct SpriteLine {
    std::array<SpriteOnLine, 20> Sprites{};
    int Count = 0;
    bool Overflowed = false;  // a further sprite stood on the line past the limit
    int StoppedAt = -1;       // that sprite's entry, where the scan ended; -1 if none
};
// The sprite table's entries as the scan reads them, decoded once a frame.
struct SpriteTable {
    struct Entry {
        uint16_t Y;           // 9 bits (10 in interlace mode 2)
        uint8_t Size;         // bits 11-8 of word 1
        uint8_t Link;         // bits 6-0 of word 1
        uint16_t Attributes;  // word 2
        uint16_t X;           // 9 bits of word 3
    };
    std::array<Entry, 80> Entries{};
    // The link list from sprite 0, as every line's scan follows it: entry
    // numbers, first line (in the scan's units) and height in lines.
    std::array<uint8_t, 80> Order{};
    std::array<int16_t, 80> FirstLine{};
    std::array<int16_t, 80> Lines{};
    int OrderCount = 0;
};
SpriteTable ReadSpriteTable(const VdpState& state);
void ScanSprites(const VdpState& state, const SpriteTable& table, LinePosition at, SpriteLine& out);
void ScanSprites(const VdpState& state, LinePosition at, SpriteLine& out);

// What happened to each sprite of the scan while drawing it.
enum class SpriteFate : uint8_t { Shown, Masked, PixelLimit, OffScreen };
struct SpriteDrawReport {
    std::array<SpriteFate, 20> Fates{};
};

// Draws the scanned sprites front to back into out (cleared first): the
// first opaque sprite pixel wins. A sprite at x = 0 masks the sprites after
// it once a sprite with x != 0 came before it on the line, or when the line
// before stopped at the pixel limit: masking carries that state from line to
// line. origins gets the sprite number and pattern row of every drawn pixel.
void DrawSprites(const VdpState& state, const SpriteLine& line, bool& masking, LineBuffer& out,
                 LayerOrigins* origins = nullptr, SpriteDrawReport* report = nullptr);

// Compositor.cpp: priority and shadow/highlight.
// Plane pixels b and a (a from plane A or the window) -> background byte:
// bits 5-0 colour (0 = backdrop), bit 6 priority, bit 7 set when either
// plane pixel has priority (with shadow/highlight: not shadowed).
uint8_t MergePlanes(uint8_t b, uint8_t a, bool shadowHighlight);
// Background byte and sprite byte -> output byte: bits 5-0 colour (0 =
// backdrop), bits 7-6 intensity (0 shadow, 1 normal, 2 highlight).
uint8_t MergeSprite(uint8_t background, uint8_t sprite, bool shadowHighlight);
enum class PixelSource : uint8_t { Backdrop, PlaneB, PlaneA, Window, Sprite };
// Which layer's colour the output of those pixels shows.
PixelSource SourceOf(uint8_t b, uint8_t a, bool aIsWindow, uint8_t sprite, bool shadowHighlight);

}  // namespace vdp
