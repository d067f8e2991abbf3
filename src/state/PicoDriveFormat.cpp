// PicoDrive states (pico/state.c, state_save / state_load): "PicoSEXT" (older
// writers "PicoSMCD") and a 32-bit version in host order, then chunks of a
// 1-byte id, a 4-byte host-order signed length and that many bytes, in any
// order; id 0 with length 0 ends the stream. The libretro core hands out a
// buffer longer than the stream: whatever follows the end chunk is not read.
// The chunks a Mega Drive picture needs, every word in host order:
//   3  VRAM   32,768 words (VDP byte a at offset a ^ 1 on a little-endian host)
//   5  CRAM   64 words in the bus form 0000BBB0GGG0RRR0
//   6  VSRAM  64 words, entries 0-39 on the chip
//   7  MISC   scan line at +4 (u16)
//   8  VIDEO  the registers reg[0x20] first, 0-23 the chip's
//   58 VDP    the FIFO state (its size the build's), then the sprite cache:
//             80 entries of 4 bytes, words 0 and 1 of each (Y, size and link)
#include "state/FormatParts.h"

#include <array>

namespace formats {
namespace {

constexpr size_t HeaderSize = 12, ChunkHeader = 5;
constexpr int32_t LongestChunk = 512 * 1024;  // state_load refuses longer ones
constexpr uint8_t EndChunk = 0, VramChunk = 3, CramChunk = 5, VsramChunk = 6, MiscChunk = 7, VideoChunk = 8;
constexpr uint8_t VdpChunk = 58;
constexpr size_t SpriteCacheEntries = 80, SpriteCacheSize = 4 * SpriteCacheEntries;

struct Chunk {
    uint8_t Id = 0;
    size_t Need = 0;  // the length a valid chunk has at least
    const char* Name = "";
    Bytes Data;
    bool Found = false;
};

// Host order: the version 0x0191 reads 91 01 00 00 from a little-endian host.
struct HostOrder {
    bool Big = false;
    uint16_t U16(const uint8_t* p) const { return Big ? Be16(p) : Le16(p); }
    uint32_t U32(const uint8_t* p) const { return Big ? Be32(p) : Le32(p); }
};

bool ReadChunks(Bytes bytes, std::string_view what, HostOrder order, std::span<Chunk> wanted, std::string& error)
{
    for (size_t at = HeaderSize; at < bytes.size();) {
        if (!Reaches(bytes, at + ChunkHeader, what, "a chunk header", error))
            return false;
        const uint8_t id = bytes[at];
        const auto length = static_cast<int32_t>(order.U32(bytes.data() + at + 1));
        if (id == EndChunk && length == 0)
            return true;
        if (length < 0 || length > LongestChunk) {
            error = std::string(what) + " has a chunk (id " + std::to_string(id) + ", at byte " + std::to_string(at) +
                    ") of length " + std::to_string(length) + "; chunks hold 0 to " + std::to_string(LongestChunk) +
                    " bytes";
            return false;
        }
        const size_t start = at + ChunkHeader, end = start + static_cast<size_t>(length);
        if (!Reaches(bytes, end, what, "chunk " + std::to_string(id), error))
            return false;
        for (Chunk& chunk : wanted)
            if (chunk.Id == id) {
                chunk.Data = bytes.subspan(start, end - start);
                chunk.Found = true;
            }
        at = end;
    }
    return true;  // the stream may end without an end chunk
}

bool CheckChunks(std::span<const Chunk> chunks, std::string_view what, std::string& error)
{
    for (const Chunk& chunk : chunks) {
        if (chunk.Need == 0)
            continue;
        if (!chunk.Found) {
            error = std::string(what) + " has no " + chunk.Name + " chunk (id " + std::to_string(chunk.Id) +
                    "): not a Mega Drive state";
            return false;
        }
        if (chunk.Data.size() < chunk.Need) {
            error = std::string(what) + " " + chunk.Name + " chunk holds " + std::to_string(chunk.Data.size()) +
                    " bytes; it should hold " + std::to_string(chunk.Need);
            return false;
        }
    }
    return true;
}

void Decode(const std::array<Chunk, 6>& c, HostOrder order, ChipMemories& chip)
{
    // Host-order words: on a little-endian host the chip's high byte comes second.
    const size_t swap = order.Big ? 0 : 1;
    for (size_t a = 0; a < chip.Vram.size(); ++a)
        chip.Vram[a] = c[0].Data[a ^ swap];
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = order.U16(c[1].Data.data() + 2 * i);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = order.U16(c[2].Data.data() + 2 * i);
    for (size_t i = 0; i < chip.Registers.size(); ++i)
        chip.Registers[i] = c[3].Data[i];
    // The cache ends the VDP chunk, whatever the size of the FIFO state before it.
    const Bytes vdp = c[5].Data;
    if (vdp.size() >= SpriteCacheSize) {
        TakeSpriteCache(vdp.last(SpriteCacheSize), SpriteCacheEntries, 4, swap, chip.SpriteCache);
        chip.HasSpriteCache = true;
    }
}

}  // namespace

bool IsPicoDrive(Bytes bytes) { return StartsWith(bytes, "PicoSEXT") || StartsWith(bytes, "PicoSMCD"); }

bool LoadPicoDrive(Bytes bytes, std::string_view what, LoadedState& out, std::string& error)
{
    if (!Reaches(bytes, HeaderSize, what, "its header", error))
        return false;
    // The version's two high bytes are zero in either order.
    const HostOrder order{bytes[8] == 0 && bytes[9] == 0 && (bytes[10] | bytes[11]) != 0};
    std::array<Chunk, 6> chunks{{{VramChunk, 0x10000, "VRAM", {}, false},
                                 {CramChunk, 128, "CRAM", {}, false},
                                 {VsramChunk, 80, "VSRAM", {}, false},
                                 {VideoChunk, 24, "VIDEO", {}, false},
                                 {MiscChunk, 0, "MISC", {}, false},
                                 {VdpChunk, 0, "VDP", {}, false}}};
    if (!ReadChunks(bytes, what, order, chunks, error) || !CheckChunks(chunks, what, error))
        return false;
    Decode(chunks, order, out.Chip);
    SetWhole(out, bytes.size());
    StateInfo& info = out.Info;
    info.Format = StateFormat::PicoDrive;
    info.FormatName = PicoDriveName;
    info.Version = std::string(bytes.begin(), bytes.begin() + 8) + " " + Hex(order.U32(bytes.data() + 8), 4);
    info.Details = order.Big ? "written by a big-endian host" : "";
    const Chunk& misc = chunks[4];
    info.Moment = misc.Data.size() >= 6
                      ? "scan line " + std::to_string(order.U16(misc.Data.data() + 4)) + " (its MISC chunk)"
                      : "not recorded (no MISC chunk)";
    return true;
}

}  // namespace formats
