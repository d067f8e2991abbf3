// RetroArch's wrapping of a core's state (content state serialisation):
//  - "RASTATE" and a version byte, then blocks of a 4-byte tag, a 32-bit
//    little-endian size and the payload, each block starting on an 8-byte
//    boundary; "MEM " holds the core's own state, "END " closes the list.
//  - "#RZIPv1#", a 32-bit chunk size and a 64-bit total size (little-endian),
//    then chunks of a 32-bit compressed size and a zlib stream of at most one
//    chunk size; the whole inflates to a RASTATE or to the core's state itself.
// Cores serialise into large fixed buffers (Genesis Plus GX: 2 MiB, mostly
// zeros) of which the VDP needs the first part, so RZIP chunks are inflated
// only as far as the core's loader needs; the chain of chunks is checked whole.
#include "state/FormatParts.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

namespace formats {
namespace {

constexpr std::string_view RastateMagic = "RASTATE";
constexpr std::string_view RzipMagic = "#RZIPv\x01#";
constexpr size_t RzipHeader = 20, BlockHeader = 8;
constexpr std::string_view Name = "RetroArch state";

bool Inflate(Bytes in, uint8_t* out, size_t capacity, size_t& produced)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)  // zlib or gzip header
        return false;
    stream.next_in = const_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(capacity);
    const int status = inflate(&stream, Z_FINISH);
    produced = capacity - stream.avail_out;
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

// The chunks of an RZIP file, inflated in order on demand.
class Rzip {
public:
    // Checks the header and that the file holds every chunk the total needs.
    bool Open(Bytes file, std::string& error)
    {
        File = file;
        if (!Reaches(file, RzipHeader, Name, "its RZIP header", error))
            return false;
        Chunk = Le32(file.data() + 8);
        Total = Le64(file.data() + 12);
        if (Chunk == 0 || Total == 0 || Total > StateFileLimit || Chunk > StateFileLimit) {
            error = std::string(Name) + " claims chunks of " + std::to_string(Chunk) + " bytes and " +
                    std::to_string(Total) + " bytes in all; a state is at most " + std::to_string(StateFileLimit);
            return false;
        }
        NextAt = RzipHeader;
        size_t at = RzipHeader;
        for (uint64_t held = 0, index = 1; held < Total; held += Chunk, ++index) {
            if (at + 4 > file.size())
                return Reaches(file, at + 4, Name, "compressed chunk " + std::to_string(index), error);
            const size_t end = at + 4 + Le32(file.data() + at);
            if (end > file.size())
                return Reaches(file, end, Name, "compressed chunk " + std::to_string(index), error);
            at = end;
        }
        return true;
    }

    bool Finished() const { return Content.size() == TotalSize(); }
    size_t TotalSize() const { return static_cast<size_t>(Total); }
    Bytes Inflated() const { return Content; }

    bool InflateNext(std::string& error)
    {
        const size_t size = Le32(File.data() + NextAt), at = NextAt + 4;
        NextAt = at + size;
        ++Index;
        // Every chunk but the last inflates to the whole chunk size.
        const size_t written = Content.size(), room = std::min<size_t>(Chunk, TotalSize() - written);
        Content.resize(written + room);
        size_t produced = 0;
        if (!Inflate(File.subspan(at, size), Content.data() + written, room, produced) || produced != room) {
            error = std::string(Name) + ": compressed chunk " + std::to_string(Index) + " (at byte " +
                    std::to_string(at) + ") does not inflate to its " + std::to_string(room) + " bytes";
            return false;
        }
        return true;
    }

private:
    Bytes File;
    size_t Chunk = 0;
    uint64_t Total = 0;
    size_t NextAt = 0;  // the next chunk's size field
    size_t Index = 0;   // chunks inflated
    std::vector<uint8_t> Content;
};

// The core state inside a RASTATE: the "MEM " block. With declaredSize above
// bytes.size() only a prefix is at hand, and the block may run past it.
bool FindMemory(Bytes bytes, size_t declaredSize, std::string_view what, Bytes& memory, std::string& error)
{
    if (!Reaches(bytes, 8, what, "its header", error))
        return false;
    if (bytes[7] != 1) {
        error = std::string(what) + " is RASTATE version " + std::to_string(bytes[7]) + "; this tool reads version 1";
        return false;
    }
    for (size_t at = 8; at < declaredSize;) {
        if (at + BlockHeader > bytes.size())
            return Reaches(bytes, at + BlockHeader, what, "a block header", error);
        const std::string_view tag(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const size_t size = Le32(bytes.data() + at + 4);
        const size_t start = at + BlockHeader;
        if (start + size > declaredSize)
            return Reaches(declaredSize, start + size, what, "block \"" + std::string(tag) + "\"", error);
        if (tag == "MEM ") {
            memory = bytes.subspan(start, std::min(size, bytes.size() - start));
            return true;
        }
        if (tag == "END ") {
            error = std::string(what) + " has no MEM block";
            return false;
        }
        at = (start + size + 7) & ~size_t{7};
    }
    error = std::string(what) + " cut short at byte " + std::to_string(declaredSize) +
            " (its blocks end before a MEM or END block)";
    return false;
}

bool LoadCore(Bytes core, const std::string& wrapping, LoadedState& out, std::string& error)
{
    const std::string what = "core state inside the " + std::string(Name);
    bool loaded = false;
    if (StartsWith(core, GenesisPlusGxMagic))
        loaded = LoadGenesisPlusGx(core, "Genesis Plus GX " + what, out, error);
    else if (StartsWith(core, BlastEmMagic))
        loaded = LoadBlastEm(core, "BlastEm " + what, out, error);
    else if (IsPicoDrive(core))
        loaded = LoadPicoDrive(core, "PicoDrive " + what, out, error);
    else {
        error = "the " + what + " is of a core this tool cannot read (it starts \"" + Printable(core, 8) + "\")";
        return false;
    }
    if (!loaded)
        return false;
    if (out.KeepInner)
        out.Inner.assign(core.begin(), core.end());
    out.InnerFormat = out.Info.Format;
    out.Info.Format = StateFormat::RetroArch;
    out.Info.FormatName = std::string(RetroArchName) + " (" + out.Info.FormatName + ")";
    out.Info.Details = wrapping + (out.Info.Details.empty() ? "" : "; " + out.Info.Details);
    return true;
}

// content is the RASTATE or core state, or the first declaredSize bytes of it.
bool LoadContent(Bytes content, size_t declaredSize, bool inflated, std::string wrapping, LoadedState& out,
                 std::string& error)
{
    Bytes core = content;
    if (StartsWith(content, RastateMagic)) {
        const std::string what = inflated ? "RASTATE inflated from the " + std::string(Name) : std::string(Name);
        if (!FindMemory(content, declaredSize, what, core, error))
            return false;
        wrapping = "RASTATE 1" + (wrapping.empty() ? "" : ", " + wrapping);
    }
    return LoadCore(core, wrapping, out, error);
}

}  // namespace

bool IsRetroArch(Bytes bytes) { return StartsWith(bytes, RastateMagic) || StartsWith(bytes, RzipMagic); }

bool LoadRetroArch(Bytes bytes, LoadedState& out, std::string& error)
{
    if (!StartsWith(bytes, RzipMagic)) {
        if (!LoadContent(bytes, bytes.size(), false, "", out, error))
            return false;
        out.FileSize = bytes.size();
        return true;
    }
    Rzip rzip;
    if (!rzip.Open(bytes, error))
        return false;
    const std::string wrapping = "RZIP compressed, " + std::to_string(rzip.TotalSize()) + " bytes inflated";
    // Each chunk more, until the loader has what it needs; its error stands
    // once every chunk is inflated.
    while (!LoadContent(rzip.Inflated(), rzip.TotalSize(), true, wrapping, out, error)) {
        if (rzip.Finished() || !rzip.InflateNext(error))
            return false;
    }
    // The core's whole state for its 68000 part, which lies past the VDP's:
    // the chunks after the ones the chip needed, when they inflate.
    std::string later;
    bool whole = rzip.Finished();
    while (out.KeepInner && !whole && rzip.InflateNext(later))
        whole = rzip.Finished();
    if (out.KeepInner && whole && !LoadContent(rzip.Inflated(), rzip.TotalSize(), true, wrapping, out, error))
        return false;
    // The tries that fell short of the chip's bytes leave no error behind.
    error.clear();
    out.FileSize = bytes.size();
    return true;
}

}  // namespace formats
