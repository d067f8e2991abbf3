/*
 * Implements the canvas stream's two file backends and its write-back block cache. Writes land in
 * fixed blocks carved from one allocation; Load returns the block already holding a range, or
 * evicts the least recently used block, writing it back if dirty, and reads the new range from the
 * file. PutPixel and FillPixels write straight into Current while a whole pixel fits there;
 * otherwise they fall back on PutByte, which loads blocks as needed. Any failed read, write or
 * flush sets a sticky Failed flag, which Close reports.
 */
#include "planearea/CanvasStream.h"

#include <algorithm>
#include <cstring>

namespace planearea {

StdioCanvasFile::StdioCanvasFile(std::FILE* stream) : Stream(stream)
{
    std::setvbuf(Stream, nullptr, _IONBF, 0);  // the canvas stream buffers
}

int64_t StdioCanvasFile::ReadAt(int64_t offset, std::span<uint8_t> buffer)
{
    if (fseeko(Stream, offset, SEEK_SET) != 0)
        return -1;
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), Stream);
    // A short count alone means end of file; only a stream error turns it into -1.
    if (got < buffer.size() && std::ferror(Stream))
        return -1;
    // Drops the end-of-file flag a short read leaves, so it does not linger on the borrowed
    // stream.
    std::clearerr(Stream);
    return static_cast<int64_t>(got);
}

bool StdioCanvasFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes)
{
    return fseeko(Stream, offset, SEEK_SET) == 0 && std::fwrite(bytes.data(), 1, bytes.size(), Stream) == bytes.size();
}

bool StdioCanvasFile::Flush() { return std::fflush(Stream) == 0; }

int64_t MemoryCanvasFile::ReadAt(int64_t offset, std::span<uint8_t> buffer)
{
    if (offset < 0)
        return -1;
    // Reading at or past the end yields 0 bytes, as a real file would.
    if (offset >= static_cast<int64_t>(Bytes.size()))
        return 0;
    const size_t count = std::min(buffer.size(), Bytes.size() - static_cast<size_t>(offset));
    std::memcpy(buffer.data(), Bytes.data() + offset, count);
    return static_cast<int64_t>(count);
}

bool MemoryCanvasFile::WriteAt(int64_t offset, std::span<const uint8_t> bytes)
{
    if (offset < 0)
        return false;
    const size_t end = static_cast<size_t>(offset) + bytes.size();
    // Writing past the end grows the vector; resize zero-fills any gap between the old end and
    // offset.
    if (end > Bytes.size())
        Bytes.resize(end);
    std::memcpy(Bytes.data() + offset, bytes.data(), bytes.size());
    return true;
}

CanvasStream::CanvasStream(CanvasFile& file)
    : File(file), Storage(new uint8_t[static_cast<size_t>(BlockCount) * BlockBytes])
{
    // Each block gets its own BlockBytes slice of the single Storage allocation; every block
    // starts free, with Base -1.
    for (int32_t i = 0; i < BlockCount; ++i)
        Blocks[i].Data = Storage.get() + static_cast<size_t>(i) * BlockBytes;
    // Current must point at a real block before any load; CurrentBase stays NoBlock, so the fast
    // paths never use it yet.
    Current = &Blocks[0];
}

CanvasStream::~CanvasStream()
{
    // A failure found here goes unreported, so callers that care call Close themselves.
    if (Open)
        Close();
}

void CanvasStream::WriteBack(Block& block)
{
    // Only a dirty block that has a base is written, and only its first Used bytes, so the zero
    // padding past them never extends the file; the block is freed even when the write fails.
    if (block.Base >= 0 && block.Dirty && !File.WriteAt(block.Base, {block.Data, block.Used}))
        Failed = true;
    block.Base = -1;
    block.Used = 0;
    block.Dirty = false;
}

CanvasStream::Block& CanvasStream::Load(int64_t base)
{
    // Least-recently-used choice: a hit refreshes LastUse; otherwise the block with the smallest
    // LastUse, the first one on ties, is replaced.
    Block* victim = &Blocks[0];
    for (Block& block : Blocks) {
        if (block.Base == base) {
            block.LastUse = ++Clock;
            return block;
        }
        if (block.LastUse < victim->LastUse)
            victim = &block;
    }
    WriteBack(*victim);
    Open = true;
    const int64_t got = File.ReadAt(base, {victim->Data, static_cast<size_t>(BlockBytes)});
    if (got < 0)
        Failed = true;
    victim->Base = base;
    victim->Used = static_cast<uint32_t>(std::max<int64_t>(got, 0));
    // Bytes past what the file held read as zero, so a block lying wholly beyond the file's end is
    // all zeros with Used 0 until written.
    std::memset(victim->Data + victim->Used, 0, BlockBytes - victim->Used);
    victim->LastUse = ++Clock;
    return *victim;
}

void CanvasStream::PutByte(uint8_t value)
{
    if (Position < 0) {
        ++Position;  // no byte belongs before the start of the file
        return;
    }
    // Blocks align to BlockBytes: position 70000 gives base 65536 and offset 4464 within it.
    const int64_t base = Position - Position % BlockBytes;
    if (base != CurrentBase) {
        Current = &Load(base);
        CurrentBase = base;
    }
    const uint32_t at = static_cast<uint32_t>(Position - base);
    Open = true;
    Current->Data[at] = value;
    Current->Used = std::max(Current->Used, at + 1);
    Current->Dirty = true;
    ++Position;
}

void CanvasStream::FillPixels(uint8_t blue, uint8_t green, uint8_t red, int32_t count)
{
    // Pixel by pixel up to a block boundary, then whole runs inside a block.
    while (count > 0) {
        const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(Position) - CurrentBase);
        // at is unsigned, so a position below CurrentBase, a negative one or the NoBlock base
        // wraps to a huge value and takes this slow path; so does a pixel crossing the block end,
        // as at 65534, where the last byte belongs to the next block.
        if (at > BlockBytes - 3u) {
            PutPixel(blue, green, red);
            --count;
            continue;
        }
        // Whole pixels left in the block: at 65530 gives (65536 - 65530) / 3 = 2, after which the
        // loop reaches the boundary case.
        const int32_t run = std::min<int32_t>(count, static_cast<int32_t>((BlockBytes - at) / 3));
        uint8_t* p = Current->Data + at;
        const uint32_t end = static_cast<uint32_t>(at) + 3 * static_cast<uint32_t>(run);
        Current->Used = std::max(Current->Used, end);
        Current->Dirty = true;
        Position += 3 * run;
        for (int32_t i = 0; i < run; ++i, p += 3) {
            p[0] = blue;
            p[1] = green;
            p[2] = red;
        }
        count -= run;
    }
}

bool CanvasStream::Close()
{
    // Every block is written back if dirty and freed, so the next touch reads it from the file
    // again.
    for (Block& block : Blocks)
        WriteBack(block);
    if (!File.Flush())
        Failed = true;
    Current = &Blocks[0];
    CurrentBase = NoBlock;  // the next write loads its block afresh
    Open = false;
    return !Failed;
}

}  // namespace planearea
