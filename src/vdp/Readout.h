// What the chip holds under one pixel of the screen or of a whole plane, the
// screen area as the chip scrolls it over a plane, and the decoded tables a
// viewer lists: pure functions of the state and a position.
#pragma once

#include "vdp/Colour.h"
#include "vdp/Geometry.h"
#include "vdp/Line.h"
#include "vdp/Screen.h"
#include "vdp/State.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vdp {

const char* Name(PixelSource source);

// The whole plane as frame pixel values (palette line * 16 + pattern
// pixel). Transparent pixels show the backdrop (reg 7), or NoPixel when the
// backdrop layer is left out; the low and high layers of the mask apply.
void RenderWholePlane(const VdpState& state, PlaneId plane, const LayerMask& layers, Frame& out);
// Line y of a whole plane as line-buffer bytes (bit 6 priority, bits 5-4
// palette line, bits 3-0 pattern pixel), WholePlaneSize wide.
void DrawWholePlaneLine(const VdpState& state, PlaneId plane, int y, uint8_t* out);

// One nametable entry and the pattern pixel under plane pixel (X, Y).
struct CellReadout {
    PlaneId Plane = PlaneId::A;
    int X = 0, Y = 0;  // plane pixel, wrapped into the plane
    int CellX = 0, CellY = 0;
    uint32_t EntryAddress = 0;  // VRAM address of the nametable word
    uint16_t Entry = 0;         // bit 15 priority, 14-13 palette, 12 V flip, 11 H flip, 10-0 tile
    int Tile = 0;
    int PaletteLine = 0;
    bool Priority = false, HFlip = false, VFlip = false;
    uint32_t PatternAddress = 0;  // VRAM address of the pattern byte holding the pixel
    int PatternPixel = 0;         // 0 is transparent
    int CramIndex = 0;            // palette line * 16 + pixel
};
CellReadout ReadPlaneCell(const VdpState& state, PlaneId plane, int x, int y);

// Everything under pixel x of frame row `row`, from the renderer's record of
// that pixel; without a record, the rows of its field down to it are drawn.
struct ScreenReadout {
    int X = 0, Row = 0;
    PixelSource Source = PixelSource::Backdrop;  // the layer whose colour shows
    bool HasCell = false;                        // Source is a plane or the window
    CellReadout Cell;
    bool HasSprite = false;  // Source is a sprite
    SpriteEntry Sprite;
    int SpritePatternPixel = 0;
    int CramIndex = 0;  // the colour shown, 0-63
    Intensity Shade = Intensity::Normal;
    uint16_t CramWord = 0;
    Rgb Colour{0, 0, 0};
};
ScreenReadout ReadScreen(const VdpState& state, const PixelRecord& pixel, int x, int row);
ScreenReadout ReadScreen(const VdpState& state, int x, int row);

// Where screen pixel x of frame row `row` reads plane A or B, as the chip
// scrolls it (reg 11 H-scroll per line, V-scroll per 2-cell column, the
// left column's quirk and the window bug included); the window is not
// scrolled and reads (x, row).
struct PlanePoint {
    int X = 0, Y = 0;
};
PlanePoint ScreenToPlane(const VdpState& state, PlaneId plane, int x, int row);

// The screen area's outline on a whole plane: unit-step edge segments in
// plane pixel coordinates, already split where the plane wraps, so each one
// lies inside the plane. Per-line H-scroll bends the left and right edges;
// 2-cell V-scroll bends the top and bottom ones.
struct Segment {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    bool operator==(const Segment&) const = default;
};
std::vector<Segment> ScreenOutline(const VdpState& state, PlaneId plane);

// The cells of a whole plane whose entry names a tile's pattern (in
// interlace mode 2 tile bit 10 falls off), as (CellX, CellY).
std::vector<PlanePoint> TileUses(const VdpState& state, PlaneId plane, int tile);

// The sprite list in link order from entry 0 (up to the first entry seen
// again), with each sprite's fate over the frame.
// Entry holds words 0 and 1 as the chip's sprite cache has them; VramWords
// the table's own, when they differ (CacheDiffers).
struct SpriteListRow {
    SpriteEntry Entry;
    SpriteFate Fate = SpriteFate::OffScreen;
    bool CacheDiffers = false;
    std::array<uint16_t, 2> VramWords{};
};
std::vector<SpriteListRow> SpriteList(const VdpState& state);

// The table entries (0 to 63, or 79 in H40) whose words 0 and 1 (Y, size,
// link) in the chip's sprite cache differ from the table in VRAM (reg 5);
// none when the state keeps no cache. The frame draws the cache's.
std::vector<int> SpriteCacheDifferences(const VdpState& state);

// Every pattern of VRAM as a sheet of cells, `columns` to a row: 2048 of
// 8 x 8, or 1024 of 8 x 16 in interlace mode 2. Pixel value = paletteLine x
// 16 + pattern pixel.
void RenderPatternSheet(const VdpState& state, int columns, int paletteLine, Frame& out);
// The pattern under sheet pixel (x, y), or -1 outside the sheet.
int PatternAtSheet(const VdpRegisters& regs, int columns, int x, int y);

}  // namespace vdp
