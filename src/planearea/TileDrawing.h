// One 8x8 map tile from VRAM into the plane area buffer.
#pragma once

#include "planearea/CanvasStream.h"

#include <cstdint>
#include <span>

namespace planearea {

// The nametable entry at address, high byte first: the first byte is taken
// with its sign (-1 past a short file), the second masked to 8 bits.
int32_t GetMapTile(int32_t address, std::span<const int32_t, 65536> vram);

// Map tile bits: 15 priority, 14-13 palette line, 12 vertical flip,
// 11 horizontal flip, 10-0 pattern index. mapTile becomes the pattern
// address (index * 32); flipCode is bit 11 + 2 * bit 12; paletteBase line * 16.
void ExtractMapTile(int32_t& mapTile, int32_t& flipCode, int32_t& paletteBase);

// A pattern byte holds two pixels: the left in bits 7-4, the right in 3-0.
void GetDoublePixel(std::span<const int32_t, 65536> vram, int32_t index, int32_t& left, int32_t& right);

// Each draws the pattern at patternAddress with its top-left pixel at the
// drawing position, row by row from the top; rowEnd is the end of the file
// row of the tile's top pixel row and is left as found. The drawing position
// ends 8 rows below the tile's top-left.
using DrawTileSignature = void(int32_t stride, std::span<const int32_t, 65536> vram, std::span<const int32_t, 128> cram,
                               int32_t patternAddress, int32_t paletteBase, CanvasStream& file, int32_t& rowEnd,
                               int32_t fileSize);
using DrawTileFunction = DrawTileSignature*;

DrawTileSignature DrawTile_Normal;      // flip code 0
DrawTileSignature DrawTile_Mirror;      // 1: left-right
DrawTileSignature DrawTile_Flip;        // 2: top-bottom
DrawTileSignature DrawTile_FlipMirror;  // 3: both

// Indexed by flip code: Normal, Mirror, Flip, FlipMirror.
extern const DrawTileFunction DrawTileByFlipCode[4];

}  // namespace planearea
