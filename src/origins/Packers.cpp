#include "origins/Packers.h"

#include <algorithm>
#include <array>

namespace origins {

namespace {

// Bytes in, in order; reading past the end marks the stream broken.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> in) : in_(in) {}
    uint8_t Next()
    {
        if (at_ >= in_.size()) {
            broken_ = true;
            return 0;
        }
        return in_[at_++];
    }
    uint16_t NextBig() { return static_cast<uint16_t>(Next() << 8 | Next()); }
    uint16_t NextLittle() { return static_cast<uint16_t>(Next() | Next() << 8); }
    bool AtEnd() const { return at_ >= in_.size(); }
    bool Broken() const { return broken_; }

private:
    std::span<const uint8_t> in_;
    size_t at_ = 0;
    bool broken_ = false;
};

// Bits in, most significant first.
class Bits {
public:
    explicit Bits(Bytes& bytes) : bytes_(bytes) {}
    uint32_t Take(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | Bit();
        return value;
    }
    uint32_t Bit()
    {
        if (left_ == 0) {
            byte_ = bytes_.Next();
            left_ = 8;
        }
        --left_;
        return byte_ >> left_ & 1;
    }

private:
    Bytes& bytes_;
    uint8_t byte_ = 0;
    int left_ = 0;
};

// Bytes out, up to a limit; a back reference must stay inside them.
class Out {
public:
    Out(std::vector<uint8_t>& out, size_t limit) : out_(out), base_(out.size()), limit_(limit) {}
    bool Full() const { return out_.size() - base_ >= limit_; }
    void Put(uint8_t byte)
    {
        if (!Full())
            out_.push_back(byte);
    }
    // count bytes copied from distance bytes back, one at a time (they may overlap).
    bool Copy(size_t distance, size_t count)
    {
        if (distance == 0 || distance > out_.size() - base_)
            return false;
        for (size_t i = 0; i < count && !Full(); ++i)
            out_.push_back(out_[out_.size() - distance]);
        return true;
    }
    void PutBig(uint16_t word)
    {
        Put(static_cast<uint8_t>(word >> 8));
        Put(static_cast<uint8_t>(word));
    }

private:
    std::vector<uint8_t>& out_;
    size_t base_, limit_;
};

// Nemesis: a code table of (nybble, repeat count) by bit code of 1-8 bits,
// then the codes. Code 111111 is inline: 3 bits count - 1, 4 bits nybble.
struct NemesisCode {
    uint8_t Length = 0, Nybble = 0, Repeat = 0;
};

bool ReadNemesisTable(Bytes& in, std::array<NemesisCode, 256>& table)
{
    uint8_t byte = in.Next();
    uint8_t nybble = byte & 0x0F;
    while (byte != 0xFF && !in.Broken()) {
        byte = in.Next();
        if (byte >= 0x80) {  // a new nybble for the codes that follow, or the end
            nybble = byte & 0x0F;
            continue;
        }
        // 0RRR LLLL: repeat count - 1, code length; then the code, right-aligned.
        const int length = byte & 0x0F;
        const uint8_t code = in.Next();
        if (length == 0 || length > 8)
            return false;
        const int spare = 8 - length;
        const uint32_t first = (code & ((1u << length) - 1)) << spare;
        for (uint32_t i = 0; i < (1u << spare); ++i)
            table[first + i] = {static_cast<uint8_t>(length), nybble, static_cast<uint8_t>((byte >> 4 & 7) + 1)};
    }
    return !in.Broken();
}

}  // namespace

const char* Name(Packer packer)
{
    switch (packer) {
    case Packer::Nemesis: return "nemesis";
    case Packer::Kosinski: return "kosinski";
    case Packer::Enigma: return "enigma";
    case Packer::Lz4w: return "lz4w";
    case Packer::Aplib: return "aplib";
    case Packer::Rle: return "rle";
    case Packer::Unknown: return "unknown";
    }
    return "unknown";
}

bool UnpackNemesis(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    // Header word: bit 15 XOR mode (each row XORed with the one before), bits 0-14 patterns.
    const uint16_t header = bytes.NextBig();
    const bool xorRows = header & 0x8000;
    const uint32_t rows = (header & 0x7FFFu) * 8;
    std::array<NemesisCode, 256> table{};
    if (!ReadNemesisTable(bytes, table))
        return false;
    Out sink(out, limit);
    Bits bits(bytes);
    uint32_t row = 0, previous = 0, done = 0;
    int nybbles = 0;
    while (done < rows && !sink.Full()) {
        // Codes are matched on their leading bits, one bit at a time.
        uint32_t code = 0;
        int length = 0;
        NemesisCode found;
        uint8_t nybble = 0, repeat = 0;
        while (true) {
            code = code << 1 | bits.Bit();
            ++length;
            if (bytes.Broken())
                return false;
            if (length == 6 && code == 0x3F) {
                repeat = static_cast<uint8_t>(bits.Take(3) + 1);
                nybble = static_cast<uint8_t>(bits.Take(4));
                break;
            }
            found = table[code << (8 - length)];
            if (found.Length == length) {
                nybble = found.Nybble;
                repeat = found.Repeat;
                break;
            }
            if (length == 8)
                return false;  // no code matches
        }
        if (bytes.Broken())
            return false;
        for (int i = 0; i < repeat && done < rows; ++i) {
            row = row << 4 | nybble;
            if (++nybbles < 8)
                continue;
            if (xorRows)
                row ^= previous;
            previous = row;
            sink.PutBig(static_cast<uint16_t>(row >> 16));
            sink.PutBig(static_cast<uint16_t>(row));
            row = 0;
            nybbles = 0;
            ++done;
        }
    }
    return true;
}

bool UnpackKosinski(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    Out sink(out, limit);
    // Descriptor bits, low first, 16 to a little-endian word; the next word
    // is read as soon as the last bit of one is taken.
    uint16_t field = bytes.NextLittle();
    int left = 16;
    auto bit = [&] {
        const int b = field & 1;
        field >>= 1;
        if (--left == 0) {
            field = bytes.NextLittle();
            left = 16;
        }
        return b;
    };
    while (!bytes.Broken() && !sink.Full()) {
        if (bit()) {  // 1: a literal byte
            sink.Put(bytes.Next());
            continue;
        }
        size_t distance = 0, count = 0;
        if (!bit()) {  // 00NN: count NN + 2, distance 256 - byte
            count = static_cast<size_t>(bit() << 1);
            count = (count | static_cast<size_t>(bit())) + 2;
            distance = 0x100 - bytes.Next();
        } else {  // 01: two bytes, low then high: HHHHHCCC LLLLLLLL as a 13-bit distance
            const uint8_t low = bytes.Next(), high = bytes.Next();
            distance = 0x2000 - ((high & 0xF8u) << 5 | low);
            if (high & 7) {
                count = (high & 7u) + 2;
            } else {
                const uint8_t extra = bytes.Next();
                if (extra == 0)
                    return !bytes.Broken();  // the end mark
                if (extra == 1)
                    continue;  // a no-op between modules
                count = extra + 1u;
            }
        }
        if (bytes.Broken() || !sink.Copy(distance, count))
            return false;
    }
    return !bytes.Broken();
}

bool UnpackEnigma(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    // Header: tile index bits, the PCCVH fields present inline, the
    // incrementing word's start, the common word.
    const int indexBits = bytes.Next();
    const uint8_t fields = bytes.Next();
    uint16_t incrementing = bytes.NextBig();
    const uint16_t common = bytes.NextBig();
    if (bytes.Broken() || indexBits > 16)
        return false;
    Out sink(out, limit);
    Bits bits(bytes);
    auto inline_ = [&] {
        uint32_t value = 0;
        for (int f = 4; f >= 0; --f)  // priority, palette high, palette low, V flip, H flip
            if (fields >> f & 1)
                value |= bits.Bit() << (11 + f);
        return static_cast<uint16_t>(value | bits.Take(indexBits));
    };
    while (!bytes.Broken() && !sink.Full()) {
        const uint32_t mode = bits.Bit() ? 4 + bits.Take(2) : bits.Bit();
        const uint32_t count = bits.Take(4) + 1;
        if (bytes.Broken())
            return false;
        switch (mode) {
        case 0:  // the incrementing word, stepped after each
            for (uint32_t i = 0; i < count; ++i)
                sink.PutBig(incrementing++);
            break;
        case 1:  // the common word
            for (uint32_t i = 0; i < count; ++i)
                sink.PutBig(common);
            break;
        case 7:  // count values inline; count 16 is the end mark
            if (count == 16)
                return true;
            for (uint32_t i = 0; i < count; ++i)
                sink.PutBig(inline_());
            break;
        default: {  // 100 one value repeated, 101 stepped up, 110 stepped down
            uint16_t value = inline_();
            for (uint32_t i = 0; i < count; ++i) {
                sink.PutBig(value);
                value = static_cast<uint16_t>(mode == 5 ? value + 1 : mode == 6 ? value - 1 : value);
            }
        }
        }
    }
    return !bytes.Broken();
}

bool UnpackLz4w(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    Out sink(out, limit);
    while (!sink.Full()) {
        // A segment word: LLLL MMMM OOOOOOOO, literal words, match length, offset.
        const uint16_t segment = bytes.NextBig();
        if (bytes.Broken())
            return false;
        if (segment == 0) {
            // The end; the word after it carries an odd last byte when its bit 15 is set.
            if (!bytes.AtEnd()) {
                const uint16_t last = bytes.NextBig();
                if (bytes.Broken())
                    return false;
                if (last & 0x8000)
                    sink.Put(static_cast<uint8_t>(last));
            }
            return true;
        }
        for (int i = 0; i < 2 * (segment >> 12); ++i)
            sink.Put(bytes.Next());
        size_t words = segment >> 8 & 0x0F, offset = segment & 0xFF;
        if (words) {
            ++words;  // 2-16 words from 1-256 words back
            ++offset;
        } else if (offset) {
            // A long match: offset + 2 words; the next word negated (bit 15:
            // a source before this stream, which a decoder of it alone lacks).
            words = offset + 2;
            const uint16_t far = bytes.NextBig();
            if (far & 0x8000)
                return false;
            offset = ((0x10000u - far) & 0x7FFF) + 1;
        }
        if (bytes.Broken() || (words && !sink.Copy(2 * offset, 2 * words)))
            return false;
    }
    return true;
}

bool UnpackAplib(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    Out sink(out, limit);
    Bits bits(bytes);
    auto gamma = [&] {
        uint32_t value = 1;
        do {
            value = value << 1 | bits.Bit();
            if (value > 0x1000000)
                return 0u;  // longer than any stream a console holds
        } while (bits.Bit() && !bytes.Broken());
        return value;
    };
    sink.Put(bytes.Next());  // the first byte is a literal
    uint32_t last = 0;
    bool afterMatch = false;  // the last item was a match: offset 2 is then no repeat
    while (!bytes.Broken() && !sink.Full()) {
        if (!bits.Bit()) {  // 0: a literal
            sink.Put(bytes.Next());
            afterMatch = false;
            continue;
        }
        if (!bits.Bit()) {  // 10: gamma offset high part, byte low part, gamma length
            uint32_t high = gamma();
            if (high < 2)
                return false;
            uint32_t length = 0;
            if (!afterMatch && high == 2) {
                length = gamma();  // the last offset again
            } else {
                high -= afterMatch ? 2 : 3;
                last = high << 8 | bytes.Next();
                length = gamma();
                length += (last >= 32000) + (last >= 1280) + (last < 128 ? 2 : 0);
            }
            if (bytes.Broken() || length == 0 || !sink.Copy(last, length))
                return false;
            afterMatch = true;
        } else if (!bits.Bit()) {  // 110: a byte, 7 bits offset and 1 bit length 2-3; offset 0 ends
            const uint8_t byte = bytes.Next();
            if (bytes.Broken())
                return false;
            if ((byte >> 1) == 0)
                return true;
            last = byte >> 1;
            if (!sink.Copy(last, 2u + (byte & 1)))
                return false;
            afterMatch = true;
        } else {  // 111: 4 bits offset of one byte; 0 writes a zero
            const uint32_t offset = bits.Take(4);
            if (offset == 0)
                sink.Put(0);
            else if (!sink.Copy(offset, 1))
                return false;
            afterMatch = false;
        }
    }
    return !bytes.Broken();
}

bool UnpackRle(std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    Bytes bytes(in);
    Out sink(out, limit);
    while (!bytes.AtEnd() && !sink.Full()) {
        // 0-127: that many + 1 literals; 129-255: the next byte 257 - n times; 128: nothing.
        const uint8_t n = bytes.Next();
        if (n < 0x80) {
            for (int i = 0; i <= n; ++i)
                sink.Put(bytes.Next());
        } else if (n > 0x80) {
            const uint8_t byte = bytes.Next();
            for (int i = 0; i < 257 - n; ++i)
                sink.Put(byte);
        }
        if (bytes.Broken())
            return false;
    }
    return true;
}

bool Unpack(Packer packer, std::span<const uint8_t> in, size_t limit, std::vector<uint8_t>& out)
{
    switch (packer) {
    case Packer::Nemesis: return UnpackNemesis(in, limit, out);
    case Packer::Kosinski: return UnpackKosinski(in, limit, out);
    case Packer::Enigma: return UnpackEnigma(in, limit, out);
    case Packer::Lz4w: return UnpackLz4w(in, limit, out);
    case Packer::Aplib: return UnpackAplib(in, limit, out);
    case Packer::Rle: return UnpackRle(in, limit, out);
    case Packer::Unknown: break;
    }
    return false;
}

namespace {

bool HoldsEvery(const std::vector<uint8_t>& bytes, const Landed& landed)
{
    for (const std::vector<uint8_t>& piece : landed.Pieces) {
        bool found = false;
        for (size_t at = 0; !found && at + piece.size() <= bytes.size(); at += landed.Align)
            found = std::equal(piece.begin(), piece.end(), bytes.begin() + static_cast<long>(at));
        if (!found)
            return false;
    }
    return true;
}

}  // namespace

Packer GuessPacker(std::span<const uint8_t> rom, uint32_t start, const Landed& landed, uint32_t lookBack)
{
    if (landed.Pieces.empty() || landed.Align == 0 || start >= rom.size())
        return Packer::Unknown;
    // What landed is most of what a stream unpacks to: four times as much,
    // and never more than work RAM holds (what a game unpacks in one go).
    size_t landedBytes = 0;
    for (const std::vector<uint8_t>& piece : landed.Pieces)
        landedBytes += piece.size();
    const size_t limit = std::min<size_t>(0x10000, 4 * landedBytes + 0x1000);
    std::vector<uint8_t> bytes;
    for (const Packer packer : GuessOrder)
        for (uint32_t back = 0; back <= lookBack && back <= start; ++back) {
            bytes.clear();
            Unpack(packer, rom.subspan(start - back), limit, bytes);
            if (HoldsEvery(bytes, landed))
                return packer;
        }
    return Packer::Unknown;
}

}  // namespace origins
