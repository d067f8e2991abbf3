// A canvas in memory, filled as the driver fills the buffer file.
#pragma once

#include "planearea/CanvasStream.h"
#include "planearea/PlaneBuffer.h"

#include <cstdint>
#include <vector>

struct MemoryCanvas {
    explicit MemoryCanvas(int32_t sizeCode, int32_t backdrop = 0) : Size(planearea::CanvasSizeOf(sizeCode))
    {
        planearea::CanvasStream fill(File);
        planearea::WritePlaneBufferHeader(fill, sizeCode);
        planearea::ClearPlaneBuffer(fill, Size.PixelSize, backdrop);
        fill.Close();
    }
    // Byte offset of image pixel (x, y), counted from the top-left.
    int32_t Offset(int32_t x, int32_t y) const { return 54 + (Size.Height - 1 - y) * 3 * Size.Width + 3 * x; }
    int32_t PixelAt(int32_t x, int32_t y) const  // 0x00BBGGRR
    {
        const int32_t at = Offset(x, y);
        return File.Bytes[at] << 16 | File.Bytes[at + 1] << 8 | File.Bytes[at + 2];
    }
    planearea::CanvasSize Size;
    planearea::MemoryCanvasFile File;
};
