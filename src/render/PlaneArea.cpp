#include "render/PlaneArea.h"

#include "render/CanvasStream.h"
#include "render/PlaneBuffer.h"
#include "render/PlaneDrawing.h"
#include "state/FileHandle.h"

namespace {

// Opens path with mode, runs draw over a canvas stream on it, then writes
// back and closes; any failed read, write or close is a WriteFailed.
template <typename Draw> BufferResult WithCanvas(const std::string& path, const char* mode, Draw draw)
{
    FileHandle file(std::fopen(path.c_str(), mode));
    if (!file)
        return BufferResult::CannotOpen;
    StdioCanvasFile canvasFile(file.get());
    CanvasStream canvas(canvasFile);
    draw(canvas);
    const bool written = canvas.Close();
    return CloseFile(file) && written ? BufferResult::Written : BufferResult::WriteFailed;
}

}  // namespace

BufferResult CreatePlaneBuffer(const std::string& path, int32_t sizeCode, int32_t backdrop)
{
    // "w+b": created or emptied, as "wb", and readable for the canvas cache.
    return WithCanvas(path, "w+b", [&](CanvasStream& canvas) {
        WritePlaneBufferHeader(canvas, sizeCode);
        ClearPlaneBuffer(canvas, CanvasSizeOf(sizeCode).PixelSize, backdrop);
    });
}

BufferResult DrawPlaneArea(const std::string& path, const SaveStateImage& image, const PlaneLayout& plane)
{
    return WithCanvas(path, "r+b", [&](CanvasStream& canvas) {
        for (int32_t priority = 0; priority < 2; ++priority) {
            // Plane B takes the second H-scroll word and VSRAM word 1.
            DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                           plane.PlaneBNametable, image.Cram, plane.HScrollTable + 2, image.Vsram, 2);
            DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                           plane.PlaneANametable, image.Cram, plane.HScrollTable, image.Vsram, 0);
        }
    });
}
