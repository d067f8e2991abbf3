/*
 * Decodes nametable entries and draws one 8x8 pattern into the canvas stream in any of four
 * orientations. A single DrawTile loop reads a pattern's 32 bytes, two pixels per byte. A
 * PatternWalk chooses the start byte, the byte step, the row step and the nibble order. The four
 * exported functions each pass their walk, and DrawTileByFlipCode selects one by the flip code
 * that ExtractMapTile yields.
 */
#include "planearea/TileDrawing.h"

#include "planearea/PlaneBuffer.h"
#include "planearea/SaveState.h"

namespace planearea {

int32_t GetMapTile(int32_t address, std::span<const int32_t, 65536> vram)
{
    // Example: bytes 0x81 and 0x23 give 0x8123. Because the first byte keeps its sign, a missing
    // first byte (-1) makes the whole entry negative.
    return ReadVram(vram, address) * 256 + (ReadVram(vram, address + 1) & 0xFF);
}

void ExtractMapTile(int32_t& mapTile, int32_t& flipCode, int32_t& paletteBase)
{
    const int32_t m = mapTile;
    flipCode = (m >> 11) & 3;  // arithmetic shifts: a negative value keeps its sign
    paletteBase = (m >> 9) & 0x30;
    mapTile = (m & 0x7FF) * 32;
}

void GetDoublePixel(std::span<const int32_t, 65536> vram, int32_t index, int32_t& left, int32_t& right)
{
    const int32_t byte = ReadVram(vram, index);
    left = (byte >> 4) & 15;
    right = byte & 15;
}

namespace {

// How an orientation walks the pattern's 32 bytes.
struct PatternWalk {
    int32_t FirstByte;    // offset from the pattern address
    int32_t ByteStep;     // after each byte
    int32_t RowStep;      // added after the fourth byte of a row
    bool LowNibbleFirst;  // mirrored: the right pixel of a byte is drawn first
};

void DrawTile(const PatternWalk& walk, int32_t stride, std::span<const int32_t, 65536> vram,
              std::span<const int32_t, 128> cram, int32_t patternAddress, int32_t paletteBase, CanvasStream& file,
              int32_t& rowEnd, int32_t fileSize)
{
    // Each walk visits four bytes per row; the row step then corrects the address. Mirror: bytes
    // 3..0, ending at -1, then +8 gives 7. Flip: 28..31, ending at 32, then -8 gives 24.
    // FlipMirror: 31..28, ending at 27, which is already the next row.
    int32_t address = patternAddress + walk.FirstByte;
    for (int32_t row = 0; row < 8; ++row) {
        for (int32_t byte = 0; byte < 4; ++byte) {
            int32_t left = 0, right = 0;
            GetDoublePixel(vram, address, left, right);
            address += walk.ByteStep;
            const int32_t first = walk.LowNibbleFirst ? right : left;
            const int32_t second = walk.LowNibbleFirst ? left : right;
            WritePixel(first, paletteBase, cram, file, stride, rowEnd, fileSize);
            WritePixel(second, paletteBase, cram, file, stride, rowEnd, fileSize);
        }
        address += walk.RowStep;
        file.Move(-(stride + 24));  // back to the left edge, one image row down
        // rowEnd follows the drawing position one file row per pattern row, so each WritePixel is
        // checked against the row being drawn.
        rowEnd -= stride;
    }
    // This undoes the eight per-row steps, so the caller gets rowEnd back unchanged while the
    // position stays eight rows down.
    rowEnd += 8 * stride;
}

constexpr PatternWalk NormalWalk{0, +1, 0, false};
constexpr PatternWalk MirrorWalk{3, -1, +8, true};
constexpr PatternWalk FlipWalk{28, +1, -8, false};
constexpr PatternWalk FlipMirrorWalk{31, -1, 0, true};

}  // namespace

void DrawTile_Normal(int32_t stride, std::span<const int32_t, 65536> vram, std::span<const int32_t, 128> cram,
                     int32_t patternAddress, int32_t paletteBase, CanvasStream& file, int32_t& rowEnd, int32_t fileSize)
{
    DrawTile(NormalWalk, stride, vram, cram, patternAddress, paletteBase, file, rowEnd, fileSize);
}

void DrawTile_Mirror(int32_t stride, std::span<const int32_t, 65536> vram, std::span<const int32_t, 128> cram,
                     int32_t patternAddress, int32_t paletteBase, CanvasStream& file, int32_t& rowEnd, int32_t fileSize)
{
    DrawTile(MirrorWalk, stride, vram, cram, patternAddress, paletteBase, file, rowEnd, fileSize);
}

void DrawTile_Flip(int32_t stride, std::span<const int32_t, 65536> vram, std::span<const int32_t, 128> cram,
                   int32_t patternAddress, int32_t paletteBase, CanvasStream& file, int32_t& rowEnd, int32_t fileSize)
{
    DrawTile(FlipWalk, stride, vram, cram, patternAddress, paletteBase, file, rowEnd, fileSize);
}

void DrawTile_FlipMirror(int32_t stride, std::span<const int32_t, 65536> vram, std::span<const int32_t, 128> cram,
                         int32_t patternAddress, int32_t paletteBase, CanvasStream& file, int32_t& rowEnd,
                         int32_t fileSize)
{
    DrawTile(FlipMirrorWalk, stride, vram, cram, patternAddress, paletteBase, file, rowEnd, fileSize);
}

// The order matches flipCode = bit 11 + 2 * bit 12: 1 mirrors, 2 flips, 3 does both.
const DrawTileFunction DrawTileByFlipCode[4] = {DrawTile_Normal, DrawTile_Mirror, DrawTile_Flip, DrawTile_FlipMirror};

}  // namespace planearea
