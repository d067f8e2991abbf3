// The plane area buffer: a bottom-up 24-bit BMP as large as the scroll
// plane, and the pixel writer whose wraps make the file behave like the plane.
#pragma once

#include "planearea/CanvasStream.h"
#include "planearea/Registers.h"

#include <array>
#include <cstdint>
#include <span>

namespace planearea {

struct CanvasSize {
    int32_t FileSize;   // F = 54 + P
    int32_t Width;      // W
    int32_t Height;     // H
    int32_t PixelSize;  // P = W * H * 3
};

constexpr int32_t PixelDataOffset = 54;

// Indexed by PlaneSizeCode = width code + 4 * height code; the rows of the
// prohibited code 2 are all zero and never selected.
constexpr std::array<CanvasSize, 16> CanvasSizeTable = {{
    {196662, 256, 256, 196608},
    {393270, 512, 256, 393216},
    {0, 0, 0, 0},
    {786486, 1024, 256, 786432},
    {393270, 256, 512, 393216},
    {786486, 512, 512, 786432},
    {0, 0, 0, 0},
    {1572918, 1024, 512, 1572864},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {786486, 256, 1024, 786432},
    {1572918, 512, 1024, 1572864},
    {0, 0, 0, 0},
    {3145782, 1024, 1024, 3145728},
}};

constexpr const CanvasSize& CanvasSizeOf(int32_t sizeCode) { return CanvasSizeTable[sizeCode & 0xF]; }

// Four bytes, least significant first, at the drawing position.
void SaveLongword(int32_t value, CanvasStream& file);

// "BM", then F, 0, 54, 40, W, H, planes 1 and 24 bits, 0, P, 0, 0, 0, 0.
void WritePlaneBufferHeader(CanvasStream& file, int32_t sizeCode);

// From offset 54, byteCount / 3 pixels of colour (0x00BBGGRR).
void ClearPlaneBuffer(CanvasStream& file, int32_t byteCount, int32_t colour);

// Blue, green, red at the drawing position, which moves on by 3.
inline void DrawPixel(CanvasStream& file, int32_t colour)
{
    file.PutPixel(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour));
}

// Writes pattern pixel value pixel (0 transparent) with palette base at the
// drawing position, folding a position past rowEnd back by one row stride
// and then one at or past fileSize back by one image height; the drawing
// position ends 3 bytes further on whatever was written.
inline void WritePixel(int32_t pixel, int32_t paletteBase, std::span<const int32_t, 128> cram, CanvasStream& file,
                       int32_t stride, const int32_t& rowEnd, int32_t fileSize)
{
    const int32_t entry = file.Tell();
    if (pixel != 0) {  // 0 is transparent: the bytes keep what is there
        int32_t at = entry;
        if (at >= rowEnd)
            at -= stride;  // past the right edge: same row, from its left edge
        if (at >= fileSize)
            at -= fileSize - PixelDataOffset;  // beyond the top row: wraps to the bottom rows
        file.Seek(at);
        DrawPixel(file, GetColour(pixel + paletteBase, cram));
    }
    file.Seek(entry + 3);
}

}  // namespace planearea
