#include "render/PlaneArea.h"

#include "render/CanvasStream.h"
#include "render/PlaneBuffer.h"
#include "render/PlaneDrawing.h"
#include "state/FileHandle.h"

BufferResult CreatePlaneBuffer(const std::string& path, int32_t sizeCode, int32_t backdrop)
{
    // "w+b": created or emptied, as "wb", and readable for the canvas cache.
    FileHandle file(std::fopen(path.c_str(), "w+b"));
    if (!file)
        return BufferResult::CannotOpen;
    StdioCanvasFile canvasFile(file.get());
    CanvasStream canvas(canvasFile);
    WritePlaneBufferHeader(canvas, sizeCode);
    ClearPlaneBuffer(canvas, CanvasSizeOf(sizeCode).PixelSize, backdrop);
    const bool written = canvas.Close();
    return CloseFile(file) && written ? BufferResult::Written : BufferResult::WriteFailed;
}

BufferResult DrawPlaneArea(const std::string& path, const SaveStateImage& image, const PlaneLayout& plane)
{
    FileHandle file(std::fopen(path.c_str(), "r+b"));
    if (!file)
        return BufferResult::CannotOpen;
    StdioCanvasFile canvasFile(file.get());
    CanvasStream canvas(canvasFile);
    for (int32_t priority = 0; priority < 2; ++priority) {
        // Plane B takes the second H-scroll word and VSRAM word 1.
        DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                       plane.PlaneBNametable, image.Cram, plane.HScrollTable + 2, image.Vsram, 2);
        DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                       plane.PlaneANametable, image.Cram, plane.HScrollTable, image.Vsram, 0);
    }
    const bool written = canvas.Close();
    return CloseFile(file) && written ? BufferResult::Written : BufferResult::WriteFailed;
}
