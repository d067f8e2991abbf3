// The pieces of the rip kit, one per kind of output file.
#pragma once

#include "export/Export.h"
#include "image/Image.h"
#include "vdp/Line.h"

#include <array>
#include <string>
#include <vector>

namespace kit {

// The 64 CRAM colours as the frame shows them; pattern pixel 0 of each line
// (indices 0, 16, 32, 48) transparent, or opaque in the key colour.
std::vector<PaletteColour> CramPalette(const vdp::VdpState& state, const ExportOptions& options);

// Layers.cpp. A nametable drawn whole: both priorities, and each alone
// (cells of the other priority read as index 0). Index = line x 16 + pixel.
struct NametableImages {
    IndexedImage Both, Low, High;
};
NametableImages PlaneImages(const vdp::VdpState& state, int plane, const std::vector<PaletteColour>& palette);
NametableImages WindowImages(const vdp::VdpState& state, const std::vector<PaletteColour>& palette);
// The window's nametable size: 64 cells wide in H40, 32 in H32; 32 rows.
inline int WindowWidthCells(const vdp::VdpRegisters& r) { return r.H40 ? 64 : 32; }
constexpr int WindowHeightCells = 32;

// A cell's height: 16 lines in interlace mode 2, else 8.
inline int CellHeight(const vdp::VdpRegisters& r) { return vdp::DoubleInterlace(r) ? 16 : 8; }

// The nametable entry addresses of a plane's rows (0 = A, 1 = B) and the window's.
std::vector<uint32_t> PlaneRows(const vdp::VdpState& state, int plane);
std::vector<uint32_t> WindowRows(const vdp::VdpState& state);

// What became of a sprite over the whole frame.
enum class Fate : uint8_t { OffScreen, Masked, Dropped, Shown };  // the better fate wins
const char* Name(Fate fate);

// The sprite layer as the frame shows it, and each table entry's fate.
struct SpriteLayer {
    IndexedImage Image;
    std::array<Fate, 80> Fates{};
};
SpriteLayer DrawSpriteLayer(const vdp::VdpState& state, const std::vector<PaletteColour>& palette);

// SpriteList.cpp: the link list from entry 0 as the chip follows it.
struct SpriteChain {
    std::vector<int> Order;
    bool Loops = false;      // a link returned to an entry already listed
    int PastTable = -1;      // a link at or past the table's end (80 in H40, 64 in H32), or -1
};
SpriteChain LinkOrder(const vdp::VdpState& state);
nlohmann::json SpriteListJson(const vdp::VdpState& state, const SpriteLayer& layer);

// Tiles.cpp: every pattern of VRAM, 16 tiles a row. tiles.png in palette
// line 0; tileset.png in all four lines, line p from tile p x 2048.
IndexedImage TilesImage(const vdp::VdpState& state, const std::vector<PaletteColour>& palette);
RgbaImage TilesetImage(const vdp::VdpState& state, const std::vector<PaletteColour>& palette);
constexpr int TilesetColumns = 16;
constexpr int TilesPerLine = 2048;

// TiledMaps.cpp: Tiled's TMX map of a nametable, and the TSX tileset.
std::string TiledMap(const vdp::VdpState& state, int widthCells, const std::vector<uint32_t>& rows);
std::string TiledTileset(const vdp::VdpState& state);

// Palettes.cpp: GIMP, JASC-PAL, Adobe colour table, and 16 x 4 swatches.
std::string GimpPalette(const vdp::VdpState& state);
std::string JascPalette(const vdp::VdpState& state);
std::vector<uint8_t> AdobeColourTable(const vdp::VdpState& state);
IndexedImage PaletteImage(const vdp::VdpState& state);

// Raw memories, words high byte first.
std::vector<uint8_t> RawCram(const vdp::VdpState& state);
std::vector<uint8_t> RawVsram(const vdp::VdpState& state);

}  // namespace kit
