// The packing formats' decoders over small hand-made streams, and the guess
// that names the format a range was stored in.
#include "origins/Packers.h"

#include <gtest/gtest.h>

#include <string>

using namespace origins;

namespace {

using ByteList = std::vector<uint8_t>;

// "0110 1..." to bytes, most significant bit first, the last byte padded
// with zeros; spaces are ignored.
ByteList FromBits(const std::string& text)
{
    ByteList bytes;
    int n = 0;
    for (const char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (n % 8 == 0)
            bytes.push_back(0);
        if (c == '1')
            bytes.back() |= static_cast<uint8_t>(0x80 >> (n % 8));
        ++n;
    }
    return bytes;
}

ByteList Join(ByteList a, const ByteList& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

ByteList Repeat(uint8_t byte, size_t n) { return ByteList(n, byte); }

ByteList Words(std::initializer_list<uint16_t> words)
{
    ByteList bytes;
    for (const uint16_t w : words) {
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w));
    }
    return bytes;
}

// One pattern: nybble 0 as code 0 (8 a run), nybble 1 as code 10 (8 a
// run), then rows: 0, 10, an inline run of eight 2s (111111 111 0010), five 0s.
const ByteList NemesisTable = {0x80, 0x71, 0x00, 0x81, 0x72, 0x02, 0xFF};
const ByteList NemesisCodes = FromBits("0 10 111111 111 0010 00000");

// Kosinski: literal A, literal B, inline copy of 4 from 2 back (00 then
// count bits 10, byte 0xFE), literal C, then a full copy whose count byte 0
// ends the stream. Descriptor bits, low first: 1 1 0 0 1 0 1 0 1.
const ByteList Kosinski = {0x53, 0x01, 'A', 'B', 0xFE, 'C', 0x00, 0x00, 0x00};

// 16 literals: the second descriptor word is read as soon as the first's
// last bit is taken, before that literal's byte.
ByteList KosinskiReload()
{
    ByteList s = {0xFF, 0xFF};
    for (uint8_t i = 1; i <= 15; ++i)
        s.push_back(i);
    return Join(s, {0x02, 0x00, 16, 0x00, 0x00, 0x00});  // then 0 1: the end
}

// Enigma: 8 index bits, V and H flip inline, incrementing word 0x0100,
// common word 0x0000.
const ByteList EnigmaStream = Join({0x08, 0x03, 0x01, 0x00, 0x00, 0x00},
                                   FromBits("00 0010"                           // 3 incrementing
                                            "01 0001"                           // 2 common
                                            "101 0010 10 00100000"              // 3 up from 0x1020
                                            "110 0001 01 00000101"              // 2 down from 0x0805
                                            "111 0001 00 11111111 11 00000001"  // 2 inline
                                            "100 0000 00 00000111"              // 1 repeated
                                            "111 1111"));                       // the end
const ByteList EnigmaOut =
    Words({0x0100, 0x0101, 0x0102, 0x0000, 0x0000, 0x1020, 0x1021, 0x1022, 0x0805, 0x0804, 0x00FF, 0x1801, 0x0007});

// LZ4W: 2 literal words and 2 words from 2 back; a long match of 3 + 2
// words from 3 back (0x8000 - 2); the end, and an odd last byte 0xEE.
const ByteList Lz4w = {0x21, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x03, 0x7F, 0xFE, 0x00, 0x00, 0x80, 0xEE};
const ByteList Lz4wOut = Join(Words({0xAABB, 0xCCDD, 0xAABB, 0xCCDD, 0xCCDD, 0xAABB, 0xCCDD, 0xCCDD, 0xAABB}), {0xEE});

// aPLib: literal a; 0 literal b; 110 byte 0x05 (3 from 2 back); 111 0000 a
// zero; 111 0001 (1 from 1 back); 10 gamma 3, byte 5, gamma 2 (4 from 5
// back); 0 literal z; 10 gamma 2 (the last offset) gamma 2; 110 byte 0 ends.
// Tag bytes come in where the bits run out: 6E 1C 68 41 80.
const ByteList Aplib = {'a', 0x6E, 'b', 0x05, 0x1C, 0x68, 0x05, 0x41, 'z', 0x80, 0x00};
const ByteList AplibOut = {'a', 'b', 'a', 'b', 'a', 0, 0, 'a', 'b', 'a', 0, 'z', 'a', 'b'};

}  // namespace

TEST(PackersTest, DecodersUnpackHandMadeStreams)
{
    const ByteList nemesisOut = Join(Join(Repeat(0, 4), Repeat(0x11, 4)), Join(Repeat(0x22, 4), Repeat(0, 20)));
    // XOR mode: each row XORed with the row before it as written.
    const ByteList nemesisXorOut = Join(Join(Repeat(0, 4), Repeat(0x11, 4)), Repeat(0x33, 24));
    ByteList reload;
    for (uint8_t i = 1; i <= 16; ++i)
        reload.push_back(i);
    const struct {
        const char* Name;
        Packer Format;
        ByteList In, Out;
    } cases[] = {
        {"nemesis", Packer::Nemesis, Join(Join({0x00, 0x01}, NemesisTable), NemesisCodes), nemesisOut},
        {"nemesis xor", Packer::Nemesis, Join(Join({0x80, 0x01}, NemesisTable), NemesisCodes), nemesisXorOut},
        {"kosinski", Packer::Kosinski, Kosinski, {'A', 'B', 'A', 'B', 'A', 'B', 'C'}},
        {"kosinski reload", Packer::Kosinski, KosinskiReload(), reload},
        {"enigma", Packer::Enigma, EnigmaStream, EnigmaOut},
        {"lz4w", Packer::Lz4w, Lz4w, Lz4wOut},
        {"aplib", Packer::Aplib, Aplib, AplibOut},
        {"rle",
         Packer::Rle,
         {0x02, 'A', 'B', 'C', 0xFD, 'D', 0x80, 0x00, 'E'},
         {'A', 'B', 'C', 'D', 'D', 'D', 'D', 'E'}},
    };
    for (const auto& c : cases) {
        ByteList out = {0x99};  // what out held before stays in front
        EXPECT_TRUE(Unpack(c.Format, c.In, 0x10000, out)) << c.Name;
        EXPECT_EQ(out, Join({0x99}, c.Out)) << c.Name;
        // Stopped at a limit: the first bytes only.
        ByteList few;
        Unpack(c.Format, c.In, 5, few);
        EXPECT_EQ(few, ByteList(c.Out.begin(), c.Out.begin() + 5)) << c.Name;
    }
}

TEST(PackersTest, MalformedStreamsAreRefused)
{
    const struct {
        const char* Name;
        Packer Format;
        ByteList In;
    } cases[] = {
        {"nemesis cut in its table", Packer::Nemesis, {0x00, 0x01, 0x80, 0x71}},
        {"nemesis code length 9", Packer::Nemesis, {0x00, 0x01, 0x80, 0x09, 0x00, 0xFF, 0x00}},
        {"nemesis code not in the table", Packer::Nemesis, Join(Join({0x00, 0x01}, {0x80, 0x71, 0x00, 0xFF}), {0xF0})},
        {"nemesis cut in its codes", Packer::Nemesis, Join(Join({0x00, 0x02}, NemesisTable), NemesisCodes)},
        {"kosinski without its end", Packer::Kosinski, {0xFF, 0xFF, 'A', 'B'}},
        {"kosinski copy before the start", Packer::Kosinski, {0x01, 0x00, 'A', 0x00, 0x00, 0x00, 0xFE}},
        {"enigma without its end", Packer::Enigma, Join({0x08, 0x00, 0, 0, 0, 0}, FromBits("00 0001"))},
        {"enigma index of 17 bits", Packer::Enigma, {17, 0x00, 0, 0, 0, 0, 0xFF, 0xFF}},
        {"lz4w match before the start", Packer::Lz4w, {0x01, 0x00, 0x00, 0x00}},
        {"lz4w source before this stream", Packer::Lz4w, {0x10, 0x01, 0xAA, 0xBB, 0x80, 0x01}},
        {"lz4w without its end", Packer::Lz4w, {0x10, 0x00, 0xAA, 0xBB}},
        {"aplib copy before the start", Packer::Aplib, {'a', 0xC0, 0x09}},
        {"aplib without its end", Packer::Aplib, {'a', 0x00, 'b'}},
        {"rle cut in a literal run", Packer::Rle, {0x05, 'A', 'B'}},
        {"rle run without its byte", Packer::Rle, {0xFD}},
        {"nothing at all", Packer::Kosinski, {}},
    };
    for (const auto& c : cases) {
        ByteList out;
        EXPECT_FALSE(Unpack(c.Format, c.In, 0x10000, out)) << c.Name;
    }
}

TEST(PackersTest, GuessNamesTheFormatThatGivesWhatLanded)
{
    // A Kosinski stream of two patterns behind unrelated bytes; the range
    // the unpacked bytes name starts at their first literal, past the descriptor.
    ByteList art;
    for (int i = 0; i < 64; ++i)
        art.push_back(static_cast<uint8_t>(i * 7 + 1));
    // 64 literals: four descriptor words of ones, each read as the one
    // before runs out; the fifth holds 0 1, the end.
    ByteList stream = {0xFF, 0xFF};
    for (int i = 0; i < 64; ++i) {
        stream.push_back(art[static_cast<size_t>(i)]);
        if (i % 16 == 14)
            stream = Join(stream, i == 62 ? ByteList{0x02, 0x00} : ByteList{0xFF, 0xFF});
    }
    stream.insert(stream.end(), {0x00, 0x00, 0x00});
    ByteList rom = Join(Repeat(0x5A, 0x200), stream);
    rom.resize(0x400, 0x5A);
    {
        ByteList check;
        ASSERT_TRUE(UnpackKosinski({rom.data() + 0x200, rom.size() - 0x200}, 0x10000, check));
        ASSERT_EQ(check, art);
    }
    const Landed patterns{{ByteList(art.begin(), art.begin() + 32), ByteList(art.begin() + 32, art.end())}, 32};
    EXPECT_EQ(GuessPacker(rom, 0x202, patterns), Packer::Kosinski);
    EXPECT_EQ(GuessPacker(rom, 0x202, patterns, 1), Packer::Unknown);  // the stream starts further back

    // Enigma for a map: runs of entries at even offsets.
    const ByteList maps = Join(Repeat(0, 0x40), EnigmaStream);
    const Landed row{{ByteList(EnigmaOut.begin() + 10, EnigmaOut.begin() + 16)}, 2};
    EXPECT_EQ(GuessPacker(maps, 0x46, row), Packer::Enigma);

    // What no decoder gives, and ranges the ROM does not hold.
    const Landed odd{{Repeat(0xC3, 31)}, 32};
    EXPECT_EQ(GuessPacker(rom, 0x202, odd), Packer::Unknown);
    EXPECT_EQ(GuessPacker(rom, 0x5000, patterns), Packer::Unknown);
    EXPECT_EQ(GuessPacker(rom, 0x202, Landed{}), Packer::Unknown);
}
