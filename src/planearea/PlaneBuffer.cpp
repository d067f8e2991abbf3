/*
 * Writes the buffer's BMP header and fills its pixel area with one colour, both through the canvas
 * stream's position. The sizes come from CanvasSizeOf, so they follow the plane size code.
 */
#include "planearea/PlaneBuffer.h"

namespace planearea {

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
    const int32_t fields[] = {
        size.FileSize, 0, PixelDataOffset, 40, size.Width, size.Height, 0x00180001, 0, size.PixelSize, 0, 0, 0, 0};
    for (int32_t field : fields)
        SaveLongword(field, file);
}

void ClearPlaneBuffer(CanvasStream& file, int32_t byteCount, int32_t colour)
{
    file.Seek(PixelDataOffset);
    // A byte count of P = 196608 gives 65536 pixels, each written blue, green, red.
    file.FillPixels(static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour),
                    byteCount / 3);
}

}  // namespace planearea
