#include "render/PlaneBuffer.h"

#include "state/Registers.h"

void SaveLongword(int32_t value, CanvasStream& file)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int32_t shift = 0; shift < 32; shift += 8)
        file.PutByte(static_cast<uint8_t>(bits >> shift));
}

void WritePlaneBufferHeader(CanvasStream& file, int32_t sizeCode)
{
    const CanvasSize& size = CanvasSizeOf(sizeCode);
    file.Seek(0);
    file.PutByte('B');
    file.PutByte('M');
    const int32_t fields[] = {size.FileSize, 0, PixelDataOffset, 40, size.Width, size.Height,
                              0x00180001,    0, size.PixelSize,  0,  0,          0,
                              0};
    for (int32_t field : fields)
        SaveLongword(field, file);
}

void DrawPixel(CanvasStream& file, int32_t colour)
{
    file.PutPixel(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                  static_cast<uint8_t>(colour));
}

void ClearPlaneBuffer(CanvasStream& file, int32_t byteCount, int32_t colour)
{
    file.Seek(PixelDataOffset);
    for (int32_t remaining = byteCount; remaining >= 3; remaining -= 3)
        DrawPixel(file, colour);
}

void WritePixel(int32_t pixel, int32_t paletteBase, std::span<const int32_t, 128> cram, CanvasStream& file,
                int32_t stride, const int32_t& rowEnd, int32_t fileSize)
{
    const int32_t entry = file.Tell();
    int32_t at = entry;
    if (at >= rowEnd)
        at -= stride;  // past the right edge: same row, from its left edge
    if (at >= fileSize)
        at -= fileSize - PixelDataOffset;  // beyond the top row: wraps to the bottom rows
    if (pixel != 0) {
        file.Seek(at);
        DrawPixel(file, GetColour(pixel + paletteBase, cram));
    }
    file.Seek(entry + 3);
}
