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
void DrawScrollPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn, LineBuffer& out,
                     LayerOrigins* origins = nullptr);
// Two cells of one nametable entry pair, pattern row rowInCell, at out
// (and at origins from index `at`, when given).
void DrawColumnPair(const VdpState& state, uint32_t entryAddress, int rowInCell, bool doubleHeight, uint8_t* out,
                    LayerOrigins* origins = nullptr, size_t at = 0);

// Window.cpp: where the window covers the line, in 2-cell columns [Start, End).
struct WindowSpan {
    int Start = 0, End = 0;  // empty when Start == End
    bool Covers(int x) const { return x >= Start * 16 && x < End * 16; }
};
WindowSpan GetWindowSpan(const VdpState& state, int line);
void DrawWindow(const VdpState& state, LinePosition at, WindowSpan span, LineBuffer& out,
                LayerOrigins* origins = nullptr);

// Sprites.cpp: the sprite scan of a line (link order from sprite 0, at most
// 20 in H40 and 16 in H32, and no more than 80 / 64 entries followed).
struct SpriteOnLine {
    uint8_t Number;       // entry in the sprite table
    uint8_t Size;         // bits 3-2 width - 1, bits 1-0 height - 1, in cells
    uint16_t Row;         // line within the sprite, in lines (half lines in interlace mode 2)
    uint16_t X;           // 9-bit position, 128 = left edge
    uint16_t Attributes;  // priority, palette, flips, first tile
};
struct SpriteLine {
    std::array<SpriteOnLine, 20> Sprites{};
    int Count = 0;
    bool Overflowed = false;  // a further sprite stood on the line past the limit
    int StoppedAt = -1;       // that sprite's entry, where the scan ended; -1 if none
};
// A sprite table entry (8 bytes at reg 5 + 8 n), decoded: word 0 bits 9-0
// Y (bit 9 only in interlace mode 2); word 1 bits 11-10 width - 1, 9-8
// height - 1 (cells), 6-0 link; word 2 bit 15 priority, 14-13 palette line,
// 12 V flip, 11 H flip, 10-0 tile; word 3 bits 8-0 X.
struct SpriteEntry {
    int Number = 0;
    uint32_t Address = 0;
    std::array<uint16_t, 4> Words{};
    int Y = 0, X = 0;              // raw positions: 128 is the top line and left edge (256 lines in interlace 2)
    int ScreenX = 0, ScreenY = 0;  // the same from the screen's top left (ScreenY in half lines in interlace 2)
    int WidthCells = 1, HeightCells = 1;
    int Link = 0;
    int Tile = 0, PaletteLine = 0;
    bool Priority = false, HFlip = false, VFlip = false;
    uint8_t Size = 0;  // word 1 bits 11-8, as the scan takes it
};
// Words 0 and 1 (Y, size, link): the chip reads them from its own sprite
// cache, a copy of the table's first two words; from VRAM when the state
// keeps no cache.
std::array<uint16_t, 2> SpriteCacheWords(const VdpState& state, int number);
SpriteEntry ReadSpriteEntry(const VdpState& state, int number);

// The sprite table as every line's scan reads it, decoded once.
struct SpriteTable {
    std::array<SpriteEntry, 80> Entries{};
    // The link list from sprite 0 as the scan follows it: a link of 0 or at
    // or past the table's end (80 in H40, 64 in H32) ends it, and no more
    // entries than the table holds are followed, round a loop too. Entry
    // numbers, first line (in the scan's units) and height in lines.
    std::array<uint8_t, 80> Order{};
    std::array<int16_t, 80> FirstLine{};
    std::array<int16_t, 80> Lines{};
    int OrderCount = 0;
    int Listed = 0;      // the entries of Order before the first one seen again
    bool Loops = false;  // a link returned to an entry already listed
    int PastTable = -1;  // the link at or past the table's end that ended the list, or -1
};
SpriteTable ReadSpriteTable(const VdpState& state);
void ScanSprites(const VdpState& state, const SpriteTable& table, LinePosition at, SpriteLine& out);
void ScanSprites(const VdpState& state, LinePosition at, SpriteLine& out);

// What became of a sprite, best first: drawn on some line; hidden by a
// sprite at x = 0; cut by the line's pixel limit; cut by the 20 (H40) or 16
// (H32) sprites a line scans; on no displayed line, beside the screen or
// with the display off.
enum class SpriteFate : uint8_t { Shown, Masked, PixelLimit, LineLimit, OffScreen };
const char* Name(SpriteFate fate);  // "shown", "masked", "pixel limit", "line limit", "off screen"
struct SpriteDrawReport {
    std::array<SpriteFate, 20> Fates{};
    bool Collision = false;  // two opaque sprite pixels met on the screen's part of the line (status bit 5)
};

// Draws the scanned sprites front to back into out (cleared first): the
// first opaque sprite pixel wins. A sprite at x = 0 masks the sprites after
// it once a sprite with x != 0 came before it on the line, or when the line
// before stopped at the pixel limit: masking carries that state from line to
// line. origins gets the sprite number and pattern row of every drawn pixel.
void DrawSprites(const VdpState& state, const SpriteLine& line, bool& masking, LineBuffer& out,
                 LayerOrigins* origins = nullptr, SpriteDrawReport* report = nullptr);

// Each entry's best fate over the frame's lines (both fields in interlace
// mode 2), from the same scan and drawing as the frame's.
std::array<SpriteFate, 80> SpriteFates(const VdpState& state, const SpriteTable& table);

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
// Whether the sprite's colour shows over a background byte (MergePlanes):
// not when it is a shadow/highlight operator, which shows what lies under it.
bool SpriteIsSource(uint8_t background, uint8_t sprite, bool shadowHighlight);

}  // namespace vdp
