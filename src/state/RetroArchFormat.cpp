// RetroArch's wrapping of a core's state (content state serialisation):
//  - "RASTATE" and a version byte, then blocks of a 4-byte tag, a 32-bit
//    little-endian size and the payload, each block starting on an 8-byte
//    boundary; "MEM " holds the core's own state, "END " closes the list.
//  - "#RZIPv1#", a 32-bit chunk size and a 64-bit total size (little-endian),
//    then chunks of a 32-bit compressed size and a zlib stream; the whole
//    inflates to a RASTATE or to the core's state itself.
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

bool Unzip(Bytes bytes, std::vector<uint8_t>& whole, std::string& error)
{
    if (!Reaches(bytes, RzipHeader, Name, "its RZIP header", error))
        return false;
    const size_t chunk = Le32(bytes.data() + 8);
    const uint64_t total = Le64(bytes.data() + 12);
    if (chunk == 0 || total == 0 || total > StateFileLimit || chunk > StateFileLimit) {
        error = std::string(Name) + " claims chunks of " + std::to_string(chunk) + " bytes and " +
                std::to_string(total) + " bytes in all; a state is at most " + std::to_string(StateFileLimit);
        return false;
    }
    // The buffer grows with what the chunks give, not with what the header claims.
    whole.clear();
    size_t at = RzipHeader, written = 0;
    for (int index = 1; written < total; ++index) {
        const std::string chunkName = "compressed chunk " + std::to_string(index);
        if (!Reaches(bytes, at + 4, Name, chunkName, error))
            return false;
        const size_t size = Le32(bytes.data() + at);
        at += 4;
        if (!Reaches(bytes, at + size, Name, chunkName, error))
            return false;
        const size_t room = std::min<size_t>(chunk, static_cast<size_t>(total) - written);
        size_t produced = 0;
        whole.resize(written + room);
        if (size == 0 || !Inflate(bytes.subspan(at, size), whole.data() + written, room, produced) || produced == 0) {
            error = std::string(Name) + ": " + chunkName + " (at byte " + std::to_string(at) +
                    ") does not inflate to at most " + std::to_string(room) + " bytes";
            return false;
        }
        written += produced;
        whole.resize(written);
        at += size;
    }
    return true;
}

// The core state inside a RASTATE: the "MEM " block.
bool FindMemory(Bytes bytes, std::string_view what, Bytes& memory, std::string& error)
{
    if (!Reaches(bytes, 8, what, "its header", error))
        return false;
    if (bytes[7] != 1) {
        error = std::string(what) + " is RASTATE version " + std::to_string(bytes[7]) + "; this tool reads version 1";
        return false;
    }
    for (size_t at = 8; at < bytes.size();) {
        if (!Reaches(bytes, at + BlockHeader, what, "a block header", error))
            return false;
        const std::string tag(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        const size_t size = Le32(bytes.data() + at + 4);
        if (!Reaches(bytes, at + BlockHeader + size, what, "block \"" + tag + "\"", error))
            return false;
        if (tag == "MEM ") {
            memory = bytes.subspan(at + BlockHeader, size);
            return true;
        }
        if (tag == "END ") {
            error = std::string(what) + " has no MEM block";
            return false;
        }
        at = (at + BlockHeader + size + 7) & ~size_t{7};
    }
    error = std::string(what) + " cut short at byte " + std::to_string(bytes.size()) +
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
    else {
        std::string start;
        for (size_t i = 0; i < std::min<size_t>(core.size(), 8); ++i)
            start += (core[i] >= 0x20 && core[i] < 0x7F) ? static_cast<char>(core[i]) : '.';
        error = "the " + what + " is of a core this tool cannot read (it starts \"" + start + "\")";
        return false;
    }
    if (!loaded)
        return false;
    out.Info.Format = StateFormat::RetroArch;
    out.Info.FormatName = "RetroArch (" + out.Info.FormatName + ")";
    out.Info.Details = wrapping + (out.Info.Details.empty() ? "" : "; " + out.Info.Details);
    return true;
}

}  // namespace

bool IsRetroArch(Bytes bytes) { return StartsWith(bytes, RastateMagic) || StartsWith(bytes, RzipMagic); }

bool LoadRetroArch(Bytes bytes, LoadedState& out, std::string& error)
{
    std::vector<uint8_t> inflated;
    Bytes content = bytes;
    std::string wrapping;
    if (StartsWith(bytes, RzipMagic)) {
        if (!Unzip(bytes, inflated, error))
            return false;
        content = inflated;
        wrapping = "RZIP compressed, " + std::to_string(inflated.size()) + " bytes inflated";
    }
    Bytes core = content;
    if (StartsWith(content, RastateMagic)) {
        const std::string what = inflated.empty() ? std::string(Name) : "RASTATE inflated from the " + std::string(Name);
        if (!FindMemory(content, what, core, error))
            return false;
        wrapping = "RASTATE 1" + (wrapping.empty() ? "" : ", " + wrapping);
    }
    if (!LoadCore(core, wrapping, out, error))
        return false;
    out.FileSize = bytes.size();
    return true;
}

}  // namespace formats
