/*
 * Draws one scroll plane's tiles for one priority pass into the buffer. DrawPlaneTiles applies the
 * one vertical and one horizontal scroll, then walks the nametable two bytes per tile. It leaves
 * edge wrapping to WritePixel's rowEnd and fileSize folds.
 */
#include "planearea/PlaneDrawing.h"

#include "planearea/PlaneBuffer.h"
#include "planearea/SaveState.h"
#include "planearea/TileDrawing.h"

namespace planearea {

int32_t ReadVScroll(std::span<const int32_t, 80> vsram, int32_t index)
{
    // Index 2 reads vsram[3] * 256 + vsram[2], and a negative index reads from 0.
    const int32_t at = index < 0 ? 0 : index % 79;  // both bytes stay inside VSRAM
    return (vsram[at + 1] & 0xFF) * 256 + (vsram[at] & 0xFF);
}

int32_t ReadHScroll(std::span<const int32_t, 65536> vram, int32_t address)
{
    return (ReadVram(vram, address) & 0xFF) * 256 + (ReadVram(vram, address + 1) & 0xFF);
}

namespace {

bool BelongsToPass(int32_t mapTile, int32_t priority) { return priority == 0 ? mapTile <= 0x7FFF : mapTile > 0x7FFF; }

}  // namespace

void DrawPlaneTiles(int32_t priority, int32_t width, int32_t height, int32_t sizeCode,
                    std::span<const int32_t, 65536> vram, CanvasStream& file, int32_t nametableAddress,
                    std::span<const int32_t, 128> cram, int32_t hScrollAddress, std::span<const int32_t, 80> vsram,
                    int32_t vScrollIndex)
{
    const int32_t stride = 3 * width;
    const int32_t tileRowStep = 8 * stride;
    const int32_t fileSize = CanvasSizeOf(sizeCode).FileSize;

    file.Seek(fileSize - stride);  // image top row, file row H - 1
    const int32_t v = ReadVScroll(vsram, vScrollIndex) & ScrollMaskTable[(sizeCode >> 2) & 3];
    // Moving up v rows can pass the file's end, and WritePixel folds that back. At 256x256, the
    // top row starts at 195894; with v = 1 it reaches 196662, which is fileSize, and folds to 54,
    // the bottom row.
    file.Move(v * stride);
    int32_t rowEnd = file.Tell() + stride;
    const int32_t h = ReadHScroll(vram, hScrollAddress) & ScrollMaskTable[sizeCode & 3];
    file.Move(3 * h);

    int32_t address = nametableAddress;
    for (int32_t tileRow = 0; tileRow < height / 8; ++tileRow) {
        for (int32_t tile = 0; tile < width / 8; ++tile) {
            int32_t mapTile = GetMapTile(address, vram);
            address += 2;
            if (BelongsToPass(mapTile, priority)) {
                int32_t flipCode = 0, paletteBase = 0;
                ExtractMapTile(mapTile, flipCode, paletteBase);
                DrawTileByFlipCode[flipCode](stride, vram, cram, mapTile, paletteBase, file, rowEnd, fileSize);
                file.Move(tileRowStep);  // from below the tile back to its top-left
            }
            file.Move(24);
        }
        // A tile row has moved width / 8 * 24 = stride bytes right, so this goes back to the row's
        // left and down 8 pixel rows. rowEnd follows by the same 8 rows.
        file.Move(-(tileRowStep + stride));
        rowEnd -= tileRowStep;
    }
}

}  // namespace planearea
