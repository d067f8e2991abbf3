#include "machine/Timing.h"

#include <gtest/gtest.h>

using namespace machine;

TEST(Timing, VCounterTables)
{
    struct Case {
        bool Pal, V30;
        int Line, Value;
    } cases[] = {
        {false, false, 0, 0x00},    {false, false, 0xEA, 0xEA},  {false, false, 0xEB, 0x1E5},
        {false, false, 261, 0x1FF}, {true, false, 0x102, 0x102}, {true, false, 0x103, 0x1CA},
        {true, false, 312, 0x1FF},  {true, true, 0x10A, 0x10A},  {true, true, 0x10B, 0x1D2},
        {false, true, 256, 0x00},   {false, true, 261, 0x05},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCounter9(c.Line, c.Pal, c.V30), c.Value) << c.Pal << c.V30 << " line " << c.Line;
    // Mode 4's 192-line frame, V30 or not.
    const Case mode4[] = {{false, false, 0xDA, 0xDA}, {false, false, 0xDB, 0x1D5}, {false, true, 261, 0x1FF},
                          {true, false, 0xF2, 0xF2},  {true, false, 0xF3, 0x1BA},  {true, true, 312, 0x1FF}};
    for (const Case& c : mode4)
        EXPECT_EQ(VCounter9(c.Line, c.Pal, c.V30, true), c.Value) << c.Pal << " Mode 4 line " << c.Line;
    // Interlace mode 2: doubled, bit 8 in bit 0.
    EXPECT_EQ(VCounterByte(0x81, false, false, 3), 0x02);
    EXPECT_EQ(VCounterByte(0xEB, false, false, 3), (0x1E5 << 1 | 1) & 0xFF);
}

TEST(Timing, HCounterSkipsFromTheJumpPoint)
{
    // Over one line the counter takes every value once, except the skipped run.
    for (bool h40 : {false, true}) {
        bool seen[256] = {};
        for (int clock = 0; clock < ClocksPerLine; ++clock)
            seen[HCounterByte(clock, h40)] = true;
        const int last = h40 ? 0xB6 : 0x93, jumpTo = h40 ? 0xE4 : 0xE9;
        for (int v = 0; v < 256; ++v)
            EXPECT_EQ(seen[v], v <= last || v >= jumpTo) << h40 << " " << v;
    }
    EXPECT_EQ(HCounterByte(0, true), 0xA6);
}

TEST(Timing, RatesAndLines)
{
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::MemoryToVram), true, true), 102);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::MemoryToVsram), false, true), 18);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::Fill), false, false), 16);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::Copy), true, false), 83);
}
