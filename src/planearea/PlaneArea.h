// The plane area buffer as a whole: created with its backdrop, then drawn
// with the four passes, into a file or a block of memory.
#pragma once

#include "planearea/CanvasStream.h"
#include "planearea/SaveState.h"
#include "state/FileHandle.h"

#include <cstdint>
#include <optional>
#include <string>

namespace planearea {

struct PlaneLayout {
    int32_t Width = 0, Height = 0, SizeCode = 0;
    int32_t HScrollTable = 0, PlaneBNametable = 0, PlaneANametable = 0;
};

enum class BufferResult { Written, CannotOpen, WriteFailed };

// Where the buffer's bytes live. Each stage opens it, draws through a canvas
// stream, and closes it.
class BufferStore {
public:
    virtual ~BufferStore() = default;
    // The bytes, emptied first when fresh; null when they cannot be opened.
    virtual CanvasFile* Open(bool fresh) = 0;
    // Ends the stage; false when closing failed (its last write did).
    virtual bool Close() = 0;
};

// A file by path: created or emptied ("w+b") when fresh, else updated ("r+b").
class FileBufferStore final : public BufferStore {
public:
    explicit FileBufferStore(std::string path) : Path(std::move(path)) {}
    CanvasFile* Open(bool fresh) override;
    bool Close() override;

private:
    std::string Path;
    formats::FileHandle File;
    std::optional<StdioCanvasFile> Canvas;
};

// A block of memory.
class MemoryBufferStore final : public BufferStore {
public:
    MemoryCanvasFile Memory;
    CanvasFile* Open(bool fresh) override;
    bool Close() override { return true; }
};

// Creates (or empties) the buffer: header for sizeCode, every pixel backdrop.
BufferResult CreatePlaneBuffer(BufferStore& store, int32_t sizeCode, int32_t backdrop);
BufferResult CreatePlaneBuffer(const std::string& path, int32_t sizeCode, int32_t backdrop);

// Reopens the buffer for update and draws B low, A low, B high, A high.
BufferResult DrawPlaneArea(BufferStore& store, const SaveStateImage& image, const PlaneLayout& plane);
BufferResult DrawPlaneArea(const std::string& path, const SaveStateImage& image, const PlaneLayout& plane);

}  // namespace planearea
