// The public packing formats Mega Drive games store art and maps in, as
// decoders over ROM bytes, and the guess that names the one a range of
// unpacked bytes was stored in. Pure functions: no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace origins {

enum class Packer : uint8_t {
    Nemesis,   // Sega's Huffman-like pattern packer: nybble codes, optional XOR rows
    Kosinski,  // LZSS with 16-bit little-endian descriptor fields
    Enigma,    // nametable entries: inline fields, counted runs of words
    Lz4w,      // SGDK's word LZ: 4-bit literal and match lengths, word offsets
    Aplib,     // LZ with gamma-coded lengths and tag bits
    Rle,       // PackBits: a count byte, then literals or one repeated byte
    Unknown,
};
const char* Name(Packer packer);

// Each decoder reads a stream from in[0] and appends what it unpacks to out
// until the stream's end mark, or until out holds limit bytes. false when
// the stream is malformed: it runs past in's end, refers back before out's
// start, or holds a code the format has no meaning for (out then keeps what
// was unpacked so far).
bool UnpackNemesis(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);
bool UnpackKosinski(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);
bool UnpackEnigma(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);
bool UnpackLz4w(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);
bool UnpackAplib(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);
// PackBits has no end mark: it stops at in's end or at limit.
bool UnpackRle(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);

bool Unpack(Packer packer, std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out);

// The formats a guess tries, most telling first.
constexpr Packer GuessOrder[] = {Packer::Nemesis, Packer::Kosinski, Packer::Enigma,
                                 Packer::Lz4w,    Packer::Aplib,    Packer::Rle};

// What landed in the chip from one range of ROM bytes: pieces (whole
// patterns, runs of nametable entries), each expected in the unpacked bytes
// at an offset that is a multiple of align.
struct Landed {
    std::vector<std::vector<uint8_t>> Pieces;
    size_t Align = 1;
};

// The first format whose decoder, started at rom[start] or up to lookBack
// bytes before it (headers and code tables seldom flow into the values),
// unpacks bytes holding every piece within four times their size (plus 4 KiB,
// at most 64 KiB); Unknown when none does.
constexpr uint32_t DefaultLookBack = 16;
Packer GuessPacker(std::span<const uint8_t> rom, uint32_t start, const Landed& landed,
                   uint32_t lookBack = DefaultLookBack);

}  // namespace origins
