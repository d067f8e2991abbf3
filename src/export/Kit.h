// The pieces of the rip kit, one per kind of output file.
#pragma once

#include "export/Export.h"
#include "image/Image.h"
#include "vdp/Geometry.h"
#include "vdp/Line.h"

#include <array>
#include <string>
#include <vector>

namespace rip {

// The 64 CRAM colours as the frame shows them (in options.Colours); pattern pixel 0 of each line
// (indices 0, 16, 32, 48) transparent, or opaque in the key colour.
std::vector<picture::PaletteColour> CramPalette(const vdp::VdpState& state, const ExportOptions& options);

// Layers.cpp. A nametable drawn whole, as the chip addresses it: both
// priorities, and each alone (cells of the other priority read as index 0).
// Index = line x 16 + pixel.
struct NametableImages {
    picture::IndexedImage Both, Low, High;
};
NametableImages PlaneImages(const vdp::VdpState& state, vdp::PlaneId plane,
                            const std::vector<picture::PaletteColour>& palette);

// The sprite layer as the frame shows it, and each table entry's fate.
struct SpriteLayer {
    picture::IndexedImage Image;
    std::array<vdp::SpriteFate, 80> Fates{};
};
SpriteLayer DrawSpriteLayer(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette);

// SpriteList.cpp: the link list from entry 0 as the chip follows it.
nlohmann::json SpriteListJson(const vdp::VdpState& state, const SpriteLayer& layer);

// Tiles.cpp: every pattern of VRAM, 16 tiles a row. tiles.png in palette
// line 0; tileset.png in all four lines, line p from tile p x 2048.
picture::IndexedImage TilesImage(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette);
picture::RgbaImage TilesetImage(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette);
constexpr int TilesetColumns = 16;
constexpr int TilesPerLine = 2048;

// TiledMaps.cpp: Tiled's TMX map of a nametable, and the TSX tileset.
std::string TiledMap(const vdp::VdpState& state, vdp::PlaneId plane);
std::string TiledTileset(const vdp::VdpState& state);

// Palettes.cpp: GIMP, JASC-PAL, Adobe colour table, and 16 x 4 swatches,
// in the colours of one table.
std::string GimpPalette(const vdp::VdpState& state, const vdp::ColourRamp& ramp);
std::string JascPalette(const vdp::VdpState& state, const vdp::ColourRamp& ramp);
std::vector<uint8_t> AdobeColourTable(const vdp::VdpState& state, const vdp::ColourRamp& ramp);
picture::IndexedImage PaletteImage(const vdp::VdpState& state, const vdp::ColourRamp& ramp);

// Raw memories, words high byte first.
std::vector<uint8_t> RawCram(const vdp::VdpState& state);
std::vector<uint8_t> RawVsram(const vdp::VdpState& state);

}  // namespace rip
