// The canvas stream: a signed drawing position over a file of bytes, held in
// a small write-back cache of fixed blocks.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

namespace planearea {

// Random-access bytes under a canvas stream.
class CanvasFile {
public:
    virtual ~CanvasFile() = default;
    // Reads up to buffer.size() bytes at offset: the count read (short at the
    // end of the file), or -1 on an error.
    virtual int64_t ReadAt(int64_t offset, std::span<uint8_t> buffer) = 0;
    virtual bool WriteAt(int64_t offset, std::span<const uint8_t> bytes) = 0;
    virtual bool Flush() = 0;
};

// A stdio stream, borrowed: the caller opens and closes it.
class StdioCanvasFile final : public CanvasFile {
public:
    explicit StdioCanvasFile(std::FILE* stream);
    int64_t ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
    bool WriteAt(int64_t offset, std::span<const uint8_t> bytes) override;
    bool Flush() override;

private:
    std::FILE* Stream;
};

// A file held in memory, for tests.
class MemoryCanvasFile final : public CanvasFile {
public:
    std::vector<uint8_t> Bytes;
    int64_t ReadAt(int64_t offset, std::span<uint8_t> buffer) override;
    bool WriteAt(int64_t offset, std::span<const uint8_t> bytes) override;
    bool Flush() override { return true; }
};

// The drawing position is a signed byte offset: it may stand before the
// start of the file or past its end. Writes land only at positions >= 0.
// At most BlockCount * BlockBytes (256 KiB) of the file are held at once: a
// block is read on its first touch and written back on eviction and Close.
class CanvasStream {
public:
    static constexpr int32_t BlockBytes = 64 * 1024;
    static constexpr int32_t BlockCount = 4;

    explicit CanvasStream(CanvasFile& file);
    ~CanvasStream();  // writes back what is left; Close reports failures
    CanvasStream(const CanvasStream&) = delete;
    CanvasStream& operator=(const CanvasStream&) = delete;

    void Seek(int32_t position) { Position = position; }
    void Move(int32_t delta) { Position += delta; }
    int32_t Tell() const { return Position; }

    // Writes at the drawing position, which then moves on past the bytes.
    void PutByte(uint8_t value);
    void PutPixel(uint8_t blue, uint8_t green, uint8_t red)
    {
        const int32_t position = Position;
        const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(position) - CurrentBase);
        if (at <= BlockBytes - 3u) {
            // Bookkeeping first: the byte stores may alias anything after them.
            Block* block = Current;
            uint8_t* p = block->Data + at;
            Position = position + 3;
            block->Dirty = true;
            if (at + 3 > block->Used)
                block->Used = static_cast<uint32_t>(at + 3);
            p[0] = blue;
            p[1] = green;
            p[2] = red;
            return;
        }
        PutByte(blue);
        PutByte(green);
        PutByte(red);
    }

    // count pixels of one colour from the drawing position on, which moves
    // on by 3 * count.
    void FillPixels(uint8_t blue, uint8_t green, uint8_t red, int32_t count);

    // Writes every held block back and flushes the file; false when any
    // read, write or flush of the stream's life failed.
    bool Close();
    bool Good() const { return !Failed; }

private:
    struct Block {
        int64_t Base = -1;   // file offset of the block's first byte, -1 when free
        uint32_t Used = 0;   // bytes from Base that hold file content or writes
        bool Dirty = false;  // written since it was read
        uint64_t LastUse = 0;
        uint8_t* Data = nullptr;
    };

    Block& Load(int64_t base);
    void WriteBack(Block& block);

    CanvasFile& File;
    std::unique_ptr<uint8_t[]> Storage;
    std::array<Block, BlockCount> Blocks{};
    // No block base is this far below 0, so the fast path never takes it.
    static constexpr int64_t NoBlock = -(int64_t{1} << 40);
    Block* Current;
    int64_t CurrentBase = NoBlock;
    uint64_t Clock = 0;
    int32_t Position = 0;
    bool Failed = false;
    bool Open = false;  // blocks may hold bytes not yet written back
};

}  // namespace planearea
