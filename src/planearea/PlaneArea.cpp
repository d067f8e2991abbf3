#include "planearea/PlaneArea.h"

#include "planearea/CanvasStream.h"
#include "planearea/PlaneBuffer.h"
#include "planearea/PlaneDrawing.h"

namespace planearea {

namespace {

// Opens the store, runs draw over a canvas stream on it, then writes back
// and closes; any failed read, write or close is a WriteFailed.
template <typename Draw> BufferResult WithCanvas(BufferStore& store, bool fresh, Draw draw)
{
    CanvasFile* file = store.Open(fresh);
    if (!file)
        return BufferResult::CannotOpen;
    bool written = false;
    {
        CanvasStream canvas(*file);
        draw(canvas);
        written = canvas.Close();
    }
    return store.Close() && written ? BufferResult::Written : BufferResult::WriteFailed;
}

}  // namespace

CanvasFile* FileBufferStore::Open(bool fresh)
{
    // "w+b": created or emptied, as "wb", and readable for the canvas cache.
    File.reset(std::fopen(Path.c_str(), fresh ? "w+b" : "r+b"));
    if (!File)
        return nullptr;
    return &Canvas.emplace(File.get());
}

bool FileBufferStore::Close()
{
    Canvas.reset();
    return formats::CloseFile(File);
}

CanvasFile* MemoryBufferStore::Open(bool fresh)
{
    if (fresh)
        Memory.Bytes.clear();
    return &Memory;
}

BufferResult CreatePlaneBuffer(BufferStore& store, int32_t sizeCode, int32_t backdrop)
{
    return WithCanvas(store, true, [&](CanvasStream& canvas) {
        WritePlaneBufferHeader(canvas, sizeCode);
        ClearPlaneBuffer(canvas, CanvasSizeOf(sizeCode).PixelSize, backdrop);
    });
}

BufferResult CreatePlaneBuffer(const std::string& path, int32_t sizeCode, int32_t backdrop)
{
    FileBufferStore store(path);
    return CreatePlaneBuffer(store, sizeCode, backdrop);
}

BufferResult DrawPlaneArea(BufferStore& store, const SaveStateImage& image, const PlaneLayout& plane)
{
    return WithCanvas(store, false, [&](CanvasStream& canvas) {
        for (int32_t priority = 0; priority < 2; ++priority) {
            // Plane B takes the second H-scroll word and VSRAM word 1.
            DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                           plane.PlaneBNametable, image.Cram, plane.HScrollTable + 2, image.Vsram, 2);
            DrawPlaneTiles(priority, plane.Width, plane.Height, plane.SizeCode, image.Vram, canvas,
                           plane.PlaneANametable, image.Cram, plane.HScrollTable, image.Vsram, 0);
        }
    });
}

BufferResult DrawPlaneArea(const std::string& path, const SaveStateImage& image, const PlaneLayout& plane)
{
    FileBufferStore store(path);
    return DrawPlaneArea(store, image, plane);
}

}  // namespace planearea
