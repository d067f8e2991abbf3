#include "PortsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using machine::ClocksPerLine;
using machine::DmaKind;

TEST(Dma, MemoryToVramCopiesWordsAndHoldsTheBusForTheTransfer)
{
    PortsFixture f;
    for (uint32_t i = 0; i < 16; ++i)
        f.Memory[0x400 + i] = static_cast<uint16_t>(0x1100 + i);
    f.AtLine(230, 0);  // V-blank: 102 VRAM words a line in H40
    f.DmaRegisters(16, 0x800 >> 1, 0);
    f.Command(0x21, 0x4000);
    EXPECT_EQ(f.Log.Entries().back().Kind, machine::ChangeKind::Dma);
    EXPECT_EQ(f.Log.Entries().back().Source, 0x800u);
    EXPECT_EQ(f.Log.Entries().back().Length, 16u);
    // 16 words at 102 a line: the last word's share rounds down.
    const int64_t hold = f.Ports.TakeBusHold();
    EXPECT_EQ(hold, 16 * ClocksPerLine / 102);
    f.Ports.RunDma(hold);
    EXPECT_FALSE(f.Ports.DmaBusy());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(f.Chip.VramWord(0x4000 + 2 * i), 0x1100 + i);

    // The length counts down to 0, the source on.
    EXPECT_EQ(f.Chip.Regs.DmaLength, 0);
    EXPECT_EQ(f.Chip.Regs.Raw[21], ((0x800 >> 1) + 16) & 0xFF);
}

TEST(Dma, MemoryRateDependsOnTargetBlankAndWidth)
{
    // VRAM takes a byte an access slot, CRAM and VSRAM a word; in blank a
    // CRAM or VSRAM transfer also loses the refresh slots. The frame's last
    // line (261) readies the display: it runs at the display's rate.
    struct Case {
        int Line;
        bool H40;
        int Code;  // 0x21 VRAM, 0x23 CRAM, 0x25 VSRAM
        int WordsPerLine;
    } cases[] = {{100, true, 0x21, 9},  {100, false, 0x21, 8},  {240, true, 0x21, 102}, {240, false, 0x21, 83},
                 {100, true, 0x23, 18}, {100, false, 0x25, 16}, {240, true, 0x23, 198}, {240, false, 0x25, 161},
                 {261, true, 0x21, 9},  {224, true, 0x21, 102}};
    for (const Case& c : cases) {
        PortsFixture f;
        f.Register(12, c.H40 ? 0x81 : 0x00);
        f.AtLine(c.Line, 0);
        f.DmaRegisters(4, 0, 0);
        f.Command(c.Code, 0);
        EXPECT_EQ(f.Ports.TakeBusHold(), 4 * ClocksPerLine / c.WordsPerLine) << c.Line << " " << c.Code;
    }
    // Crossing from display into blank: the rest goes at the blank rate.
    PortsFixture f;
    f.AtLine(223, 0);
    f.DmaRegisters(100, 0, 0);  // 9 words in line 223, the rest in 224
    f.Command(0x21, 0);
    EXPECT_EQ(f.Ports.TakeBusHold(), ClocksPerLine + 91 * ClocksPerLine / 102);
}

TEST(Dma, TransferRunsLineByLineInDisplay)
{
    PortsFixture f;
    for (uint32_t i = 0; i < 64; ++i)
        f.Memory[i] = 0xFFFF;
    f.AtLine(10, 0);
    f.DmaRegisters(64, 0, 0);
    f.Command(0x21, 0x0000);
    // A line's 18 bytes, 9 words, are written as its stretch begins: the
    // first line's at once, the next line's as it starts.
    f.Ports.RunDma(ClocksPerLine - 1);
    EXPECT_EQ(f.Chip.VramWord(2 * 8), 0xFFFF);
    EXPECT_EQ(f.Chip.VramWord(2 * 9), 0x0000);
    f.Ports.RunDma(ClocksPerLine);
    EXPECT_EQ(f.Chip.VramWord(2 * 17), 0xFFFF);
    EXPECT_EQ(f.Chip.VramWord(2 * 18), 0x0000);
    EXPECT_TRUE(f.Ports.DmaBusy());
    // Into the H-scroll table (reg 13 = 0): the DMA's entry stands for its words.
    for (const machine::Change& c : f.Log.Entries())
        EXPECT_NE(c.Kind, machine::ChangeKind::HScroll);
}

// Each line of the display is a stretch of its own, the vertical blank one
// stretch: a stretch loses what it leaves short of a whole unit. A stretch
// with room for a unit more than is left ends the transfer at the clock the
// last unit's share rounds down to; with room for just those left, at the
// stretch's end.
TEST(Dma, MemoryTransfersRunInStretches)
{
    const struct {
        const char* Name;
        int Line;
        int64_t Clock;  // of the command, from the line's start
        uint32_t Words;
        int64_t Held;
    } cases[] = {
        // 8.7 words' room from clock 100 at 9 a line: 8 go, the rest at 9 a
        // line from the next (one line of 9 and 6 a line on).
        {"display, the fraction lost", 10, 100, 8 + 9 + 6,
         (ClocksPerLine - 100) + ClocksPerLine + 6 * ClocksPerLine / 9},
        {"display, just the units left", 10, 100, 8, ClocksPerLine - 100},
        {"display, one fewer", 10, 100, 7, 7 * ClocksPerLine / 9},
        // The blank is one stretch: no unit lost at its lines' ends.
        {"blank across lines", 230, 3000, 150, 150 * ClocksPerLine / 102},
    };
    for (const auto& c : cases) {
        PortsFixture f;
        f.AtLine(c.Line, 0);
        f.Clock = c.Clock;
        f.DmaRegisters(c.Words, 0, 0);
        f.Command(0x21, 0);
        EXPECT_EQ(f.Ports.TakeBusHold(), c.Held) << c.Name;
    }
}

TEST(Dma, CramAndVsramTargets)
{
    PortsFixture f;
    f.Memory[0] = 0x0E0E;
    f.Memory[1] = 0x0222;
    f.AtLine(240, 0);
    f.DmaRegisters(2, 0, 0);
    f.Command(0x23, 0x0010);  // CRAM 8
    f.Ports.RunDma(ClocksPerLine);
    EXPECT_EQ(f.Chip.Cram[8], 0x0E0E);
    EXPECT_EQ(f.Chip.Cram[9], 0x0222);
    f.DmaRegisters(1, 1, 0);
    f.Command(0x25, 0x0000);
    f.Ports.RunDma(2 * ClocksPerLine);
    EXPECT_EQ(f.Chip.Vsram[0], 0x0222);
}

TEST(Dma, SourceWrapsWithin128KiB)
{
    PortsFixture f;
    f.Memory[0x7FFF] = 0xAAAA;  // 0x00FFFE
    f.AtLine(240, 0);
    // Source word address 0x0FFFF (byte 0x1FFFE); the next word wraps to 0x00000.
    f.DmaRegisters(2, 0xFFFF, 0);
    f.Command(0x21, 0x0000);
    f.Ports.RunDma(ClocksPerLine);
    EXPECT_EQ(f.Chip.Regs.Raw[21], 0x01);
    EXPECT_EQ(f.Chip.Regs.Raw[22], 0x00);
}

TEST(Dma, FillWritesTheHighByteAfterTheDataWrite)
{
    PortsFixture f;
    f.Register(15, 1);
    f.AtLine(240, 0);
    f.DmaRegisters(8, 0, 2);
    f.Command(0x21, 0x1000);
    EXPECT_FALSE(f.Ports.DmaBusy());  // waits for the data
    f.Ports.WriteData(0x5A00);
    EXPECT_TRUE(f.Ports.DmaBusy());
    f.Ports.RunDma(ClocksPerLine);
    EXPECT_FALSE(f.Ports.DmaBusy());
    // The data write at 0x1000, then 0x5A at each address from 0x1001 on, A0 flipped.
    for (uint32_t a = 0x1002; a < 0x1008; ++a)
        EXPECT_EQ(f.Chip.VramByte(a), 0x5A) << std::hex << a;
    EXPECT_EQ(f.Chip.VramByte(0x1009), 0x5A);
    EXPECT_EQ(f.Chip.VramByte(0x100A), 0x00);
    EXPECT_EQ(f.Log.Entries().back().Dma, DmaKind::Fill);
}

// A fill starts two slots (at the line's rate) after its data write: 380
// clocks in a displayed H40 line, with room for 16 of its bytes there.
TEST(Dma, FillStartsTwoSlotsAfterItsDataWrite)
{
    PortsFixture f;
    f.Register(15, 1);
    f.AtLine(10, 0);
    f.DmaRegisters(20, 0, 2);
    f.Command(0x21, 0x1000);
    f.Ports.WriteData(0x5A00);
    // 16 bytes in line 10, the other 4 at 18 a line: 760 clocks into line 11.
    f.Ports.RunDma(ClocksPerLine + 759);
    EXPECT_TRUE(f.Ports.DmaBusy());
    f.Ports.RunDma(ClocksPerLine + 760);
    EXPECT_FALSE(f.Ports.DmaBusy());
}

// A fill whose data write comes within two slots (at the line's rate) of the
// end of its stretch (the line; in the vertical blank, the blank) moves all
// its bytes at once and reads busy for as long as they take at that rate, or
// until the next frame's blank begins; one write a clock earlier runs at the
// line's rate.
TEST(Dma, FillStartingPastItsStretchEndsAtOnce)
{
    const struct {
        const char* Name;
        int Line;
        int64_t Clock;  // of the data write, from the line's start
        uint32_t Length;
        int64_t BusyFor;  // clocks from the write; 0: not at once
    } cases[] = {
        {"display, 2 slots of 18 before the end", 10, ClocksPerLine - 380, 64, 0},
        {"display, a clock later", 10, ClocksPerLine - 379, 64, 380 + 64 * 190},
        {"vertical blank, far from its end", 230, 0, 64, 0},
        {"last blank line, 2 slots of 204 before the end", 260, ClocksPerLine - 32, 64, 0},
        {"last blank line, a clock later", 260, ClocksPerLine - 31, 64, 32 + 64 * 3420 / 204},
        {"last active line: busy until the blank", 223, ClocksPerLine - 1, 0x1000, ClocksPerLine},
    };
    for (const auto& c : cases) {
        PortsFixture f;
        f.Register(15, 1);
        f.AtLine(c.Line, 0);
        f.DmaRegisters(c.Length, 0, 2);
        f.Command(0x21, 0x1000);
        f.Clock = c.Clock;
        f.Ports.WriteData(0x5A00);
        const uint32_t last = 0x1000 + c.Length + 1;
        EXPECT_EQ(f.Chip.VramByte(last) == 0x5A, c.BusyFor > 0) << c.Name;
        if (c.BusyFor == 0)
            continue;
        EXPECT_EQ(f.Chip.VramByte(last + 1), 0x00) << c.Name;
        if (c.Line == 223)
            f.AtLine(224, ClocksPerLine);
        f.Clock = c.Clock + c.BusyFor - 1;
        EXPECT_EQ(f.Ports.DmaBusy(), c.Line != 223) << c.Name;
        f.Clock = c.Clock + c.BusyFor;
        EXPECT_FALSE(f.Ports.DmaBusy()) << c.Name;
    }
}

TEST(Dma, CopyMovesVramBytesAtTheCopyRate)
{
    PortsFixture f;
    for (uint32_t a = 0; a < 8; ++a)
        f.Chip.Vram[0x2000 + a] = static_cast<uint8_t>(0x10 + a);
    f.Register(15, 1);
    f.AtLine(100, 0);  // display: 9 bytes a line in H40
    f.DmaRegisters(8, 0x2000, 3);
    f.Command(0x20, 0x3000);  // CD5 with a VRAM read code: the copy
    f.Ports.RunDma(ClocksPerLine / 2);
    EXPECT_TRUE(f.Ports.DmaBusy());
    f.Ports.RunDma(ClocksPerLine);
    EXPECT_FALSE(f.Ports.DmaBusy());
    for (uint32_t a = 0; a < 8; ++a)
        EXPECT_EQ(f.Chip.VramByte(0x3000 + a), 0x10 + a);
}

// A length of 0 in regs 20:19 moves 0x10000 units, whichever kind of DMA
// reads it: the logged length, and a fill that covers the whole VRAM.
TEST(Dma, LengthZeroMeans0x10000)
{
    const struct {
        const char* Name;
        uint8_t Type;  // reg 23 bits 7-6
        uint8_t Code;
    } cases[] = {
        {"68000 to VRAM", 0, 0x21},
        {"VRAM fill", 2, 0x21},
        {"VRAM copy", 3, 0x20},
    };
    for (const auto& c : cases) {
        PortsFixture f;
        f.Register(15, 1);
        f.AtLine(230, 0);
        f.DmaRegisters(0, 0, c.Type);
        f.Command(c.Code, 0);
        EXPECT_EQ(f.Log.Entries().back().Length, 0x10000u) << c.Name;
    }
    PortsFixture f;
    f.Register(15, 1);
    f.AtLine(230, 0);
    f.DmaRegisters(0, 0, 2);
    f.Command(0x21, 0);
    f.Ports.WriteData(0x5A5A);
    f.Ports.RunDma(int64_t{10000} * ClocksPerLine);
    ASSERT_FALSE(f.Ports.DmaBusy());
    EXPECT_EQ(std::count(f.Chip.Vram.begin(), f.Chip.Vram.end(), 0x5A), 0x10000);
}
