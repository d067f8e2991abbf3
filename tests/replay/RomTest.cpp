#include "replay/Rom.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace replay;

TEST(Rom, SumAddsTheBigEndianWordsFrom0x200)
{
    const struct {
        std::vector<uint8_t> Tail;  // the bytes from 0x200
        uint16_t Sum;
    } cases[] = {
        {{}, 0},
        {{0x12, 0x34}, 0x1234},
        {{0x12, 0x34, 0x01, 0x01}, 0x1335},
        {{0xFF, 0xFF, 0x00, 0x02}, 0x0001},  // carries out of 16 bits are lost
        {{0x00, 0x01, 0x80}, 0x8001},        // an odd last byte is a word's high byte
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> rom(0x200 + c.Tail.size(), 0xAA);
        std::copy(c.Tail.begin(), c.Tail.end(), rom.begin() + 0x200);
        EXPECT_EQ(RomSum(rom), c.Sum) << c.Tail.size();
    }
}

TEST(Rom, HeaderFields)
{
    std::vector<uint8_t> rom(0x400, 0);
    const auto put = [&rom](size_t at, const char* text) { std::memcpy(rom.data() + at, text, std::strlen(text)); };
    put(0x100, "SEGA GENESIS    ");
    put(0x120, "MY   GAME                                       ");
    put(0x150, "MY GAME ABROAD");
    put(0x1F0, "JU ");
    rom[0x18E] = 0x00, rom[0x18F] = 0x07;
    rom[0x200] = 0x00, rom[0x201] = 0x07;
    const RomHeader h = ReadRomHeader(rom);
    EXPECT_TRUE(h.Sega);
    EXPECT_EQ(h.Console, "SEGA GENESIS");
    EXPECT_EQ(h.DomesticName, "MY GAME");
    EXPECT_EQ(h.OverseasName, "MY GAME ABROAD");
    EXPECT_EQ(h.Regions, "JU");
    EXPECT_EQ(h.Checksum, 7);
    EXPECT_TRUE(h.ChecksumHolds());
    // A ROM too short for a header has none.
    const RomHeader none = ReadRomHeader(std::vector<uint8_t>(0x40, 0xFF));
    EXPECT_FALSE(none.Sega);
    EXPECT_EQ(none.Console, "");
    EXPECT_EQ(none.Checksum, 0);
}
