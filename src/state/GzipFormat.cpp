// Any state compressed whole with gzip (RFC 1952): Mednafen's states, the
// standalone PicoDrive's ".gz" states, a user's own gzip of a state. One
// member is inflated, at most StateFileLimit bytes; what follows it is not
// read.
#include "state/FormatParts.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace formats {
namespace {

constexpr int GzipWindowBits = 15 + 16;  // 32 KiB window, gzip header and trailer

std::string Describe(const z_stream& stream, int status)
{
    return stream.msg ? stream.msg : "zlib status " + std::to_string(status);
}

// Deflate's densest coding: a 258-byte match in about two bits, 1032 to 1.
constexpr size_t DeflateMostRatio = 1032;
// Room for the first inflate call: a broken header or stream is mostly found
// within it, before the room the trailer asks for is taken.
constexpr size_t FirstRoom = 0x10000;

// The size the trailer gives (modulo 4 GiB), as a guess of the room needed,
// no more than the compressed bytes could inflate to.
size_t SizeHint(Bytes bytes)
{
    const size_t stated = bytes.size() >= 18 ? Le32(bytes.data() + bytes.size() - 4) : 0;
    return std::clamp<size_t>(std::min(stated, bytes.size() * DeflateMostRatio), 4096, StateFileLimit);
}

// The room after SIZE bytes are full: the trailer's guess once, then twice as much.
size_t NextRoom(size_t size, size_t hint)
{
    if (size < std::min(hint, FirstRoom))
        return std::min(hint, FirstRoom);
    return std::min(size < hint ? hint : size * 2, StateFileLimit);
}

}  // namespace

bool IsGzip(Bytes bytes) { return bytes.size() >= 3 && bytes[0] == 0x1F && bytes[1] == 0x8B && bytes[2] == 8; }

bool InflateGzip(Bytes bytes, std::vector<uint8_t>& content, std::string& error)
{
    z_stream stream{};
    if (inflateInit2(&stream, GzipWindowBits) != Z_OK) {
        error = "gzip file: zlib could not start inflating";
        return false;
    }
    // The room content already has is used as it stands: its old bytes are
    // overwritten, and a caller keeping one vector takes no new memory.
    const size_t hint = SizeHint(bytes);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    size_t produced = 0;
    while (status == Z_OK) {
        if (produced == content.size()) {
            if (content.size() >= StateFileLimit)
                break;
            content.resize(NextRoom(content.size(), hint));
        }
        stream.next_out = content.data() + produced;
        stream.avail_out = static_cast<uInt>(content.size() - produced);
        status = inflate(&stream, Z_NO_FLUSH);
        produced = content.size() - stream.avail_out;
    }
    const size_t consumed = bytes.size() - stream.avail_in;
    if (status == Z_STREAM_END)
        content.erase(content.begin() + static_cast<std::ptrdiff_t>(produced), content.end());
    else if (status == Z_OK)
        error = "gzip file inflates to more than " + std::to_string(StateFileLimit >> 20) +
                " MiB, more than any save state";
    else if (status == Z_BUF_ERROR)
        error = "gzip file cut short at byte " + std::to_string(bytes.size()) + " (its compressed data goes on)";
    else
        error = "gzip file broken near byte " + std::to_string(consumed) + ": " + Describe(stream, status);
    inflateEnd(&stream);
    return status == Z_STREAM_END;
}

}  // namespace formats
