/*
 * Checks the VDP timing helpers against fixed tables: the 9-bit V counter line by line for NTSC
 * and PAL, V30 and Mode 4 frames, the H counter byte at master clocks of one line in H32 and H40,
 * and how many DMA units fit in a line for each transfer kind. Each row pairs its inputs with the
 * value expected, so any change to the counters' tables or jump points must keep these numbers.
 * The V counter rows pin where it jumps back to a high value near the frame's end, and the H
 * counter rows pin the skipped run and the longer counts.
 */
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
    // In interlace mode 2 (last argument 3), 0x1E5 is shifted left with bit 8 moved into bit 0,
    // giving 0x3CB. Only its low byte, 0xCB, is read.
    EXPECT_EQ(VCounterByte(0xEB, false, false, 3), (0x1E5 << 1 | 1) & 0xFF);
}

TEST(Timing, HCounterSkipsFromTheJumpPoint)
{
    // Over one line the counter takes every value once, except the skipped run.
    for (bool h40 : {false, true}) {
        // Marks each byte the counter reads over ClocksPerLine clocks. Values from last+1 up to
        // jumpTo-1 must never be seen.
        bool seen[256] = {};
        for (int clock = 0; clock < ClocksPerLine; ++clock)
            seen[HCounterByte(clock, h40)] = true;
        // H40 jumps from 0xB6 to 0xE4, and H32 from 0x93 to 0xE9.
        const int last = h40 ? 0xB6 : 0x93, jumpTo = h40 ? 0xE4 : 0xE9;
        for (int v = 0; v < 256; ++v)
            EXPECT_EQ(seen[v], v <= last || v >= jumpTo) << h40 << " " << v;
    }
}

// H32 counts every 20 master clocks from 0x85; H40 every 16 from 0xA5, with
// the jump mid-count and the horizontal sync's longer counts (0xE6-0xF7).
TEST(Timing, HCounterAtClocksOfTheLine)
{
    // In H40, clock 272 reads 0xB6 and clock 280 already reads 0xE4. Clocks 304 to 320 all read
    // 0xE6, one of the sync's longer counts, and clock 3419 ends the line on 0xA4.
    const struct {
        bool H40;
        int Clock;
        int Count;
    } cases[] = {{false, 0, 0x85},   {false, 19, 0x85},  {false, 20, 0x86},  {false, 3419, 0x84}, {true, 0, 0xA5},
                 {true, 271, 0xB5},  {true, 272, 0xB6},  {true, 280, 0xE4},  {true, 288, 0xE5},   {true, 304, 0xE6},
                 {true, 320, 0xE6},  {true, 321, 0xE7},  {true, 651, 0xF7},  {true, 652, 0xF8},   {true, 3419, 0xA4}};
    for (const auto& c : cases)
        EXPECT_EQ(HCounterByte(c.Clock, c.H40), c.Count) << c.H40 << " " << c.Clock;
}

TEST(Timing, RatesAndLines)
{
    // Each DMA kind's rate is turned into units per line under the two flags passed. A
    // memory-to-VRAM transfer with both flags set gives 102.
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::MemoryToVram), true, true), 102);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::MemoryToVsram), false, true), 18);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::Fill), false, false), 16);
    EXPECT_EQ(UnitsPerLine(RateOf(DmaKind::Copy), true, false), 83);
}
