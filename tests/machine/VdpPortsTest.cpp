#include "PortsFixture.h"
#include "vdp/Line.h"

#include <gtest/gtest.h>

using machine::ChangeKind;

TEST(VdpPorts, CommandWordsSetCodeAndAddress)
{
    struct Case {
        uint16_t First, Second;
        uint8_t Code;
        uint32_t Address;
    } cases[] = {
        {0x4000, 0x0000, 0x01, 0x0000},   // VRAM write 0
        {0x7FFE, 0x0003, 0x01, 0xFFFE},   // VRAM write, A15-A14 from the second word
        {0xC002, 0x0000, 0x03, 0x0002},   // CRAM write 2
        {0x4000, 0x0010, 0x05, 0x0000},   // VSRAM write
        {0x0000, 0x0020, 0x08, 0x0000},   // CRAM read
        {0x4000, 0x0080, 0x21, 0x0000},   // VRAM write with CD5: a DMA
        {0x4123, 0x0004, 0x01, 0x10123},  // A16 from bit 2
    };
    for (const Case& c : cases) {
        PortsFixture f;
        f.Register(1, 0x44);  // DMA off: CD5 starts nothing
        f.Ports.WriteControl(c.First);
        EXPECT_TRUE(f.Ports.Internals().Pending);
        f.Ports.WriteControl(c.Second);
        EXPECT_FALSE(f.Ports.Internals().Pending);
        EXPECT_EQ(f.Ports.Internals().Code, c.Code) << std::hex << c.First << " " << c.Second;
        EXPECT_EQ(f.Ports.Internals().Address, c.Address) << std::hex << c.First << " " << c.Second;
    }
}

TEST(VdpPorts, RegisterWritesDecodeAndOnlyWhenNoWordIsLatched)
{
    PortsFixture f;
    f.Register(12, 0x00);
    EXPECT_FALSE(f.Chip.Regs.H40);
    f.Register(2, 0x38);
    EXPECT_EQ(f.Chip.Regs.PlaneANametable, 0xE000);
    // A latched first word makes the next write the second word, not a register.
    f.Ports.WriteControl(0x4000);
    f.Ports.WriteControl(0x8C81);
    EXPECT_FALSE(f.Chip.Regs.H40);
    // Mode 4 reaches registers 0-10 only; there is no register 24.
    f.Register(1, 0x40);
    f.Register(15, 0x04);
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 2);
    f.Register(1, 0x44);
    f.Register(24, 0xFF);
    f.Register(15, 0x04);
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 4);
    // Reading the status clears the latch.
    f.Ports.WriteControl(0x4000);
    f.Ports.ReadStatus();
    f.Register(12, 0x81);
    EXPECT_TRUE(f.Chip.Regs.H40);
}

TEST(VdpPorts, DataPortWritesAndReadsEachMemory)
{
    PortsFixture f;
    f.Command(0x01, 0x1000);
    f.Ports.WriteData(0x1234);
    f.Ports.WriteData(0x5678);
    EXPECT_EQ(f.Chip.VramWord(0x1000), 0x1234);
    EXPECT_EQ(f.Chip.VramWord(0x1002), 0x5678);
    // Quirk: a word at an odd address lands byte-swapped in its word.
    f.Command(0x01, 0x2001);
    f.Ports.WriteData(0xAABB);
    EXPECT_EQ(f.Chip.VramWord(0x2000), 0xBBAA);
    f.Command(0x03, 0x0004);
    f.Ports.WriteData(0xFFFF);
    EXPECT_EQ(f.Chip.Cram[2], 0x0EEE);
    f.Command(0x03, 0x0080);  // CRAM wraps at 128 bytes
    f.Ports.WriteData(0x0002);
    EXPECT_EQ(f.Chip.Cram[0], 0x0002);
    f.Command(0x05, 0x0002);
    f.Ports.WriteData(0xFFFF);
    EXPECT_EQ(f.Chip.Vsram[1], 0x07FF);
    f.Command(0x05, 0x0050);  // VSRAM word 40: past the 40, lost
    f.Ports.WriteData(0x0123);
    EXPECT_EQ(f.Chip.Vsram[0], 0);

    f.Command(0x00, 0x1000);
    EXPECT_EQ(f.Ports.ReadData(), 0x1234);
    EXPECT_EQ(f.Ports.ReadData(), 0x5678);
    f.Command(0x08, 0x0004);
    EXPECT_EQ(f.Ports.ReadData(), 0x0EEE);
    f.Command(0x04, 0x0002);
    EXPECT_EQ(f.Ports.ReadData(), 0x07FF);

    const auto log = f.Log.Entries();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().Kind, ChangeKind::Vsram);
}

TEST(VdpPorts, StatusBits)
{
    PortsFixture f;
    f.AtLine(100, 0);
    f.Clock = 2000;
    EXPECT_EQ(f.Ports.ReadStatus(), 0x3400 | 0x200);  // FIFO empty, nothing else
    f.Clock = 100;
    EXPECT_EQ(f.Ports.ReadStatus() & 0x04, 0x04);  // H-blank at the line's start
    f.AtLine(230, 0);
    f.Clock = 2000;
    EXPECT_EQ(f.Ports.ReadStatus() & 0x08, 0x08);  // V-blank
    f.Ports.RaiseVInt();
    EXPECT_EQ(f.Ports.ReadStatus() & 0x80, 0x80);
    f.AtLine(10, 0);
    f.Clock = 2000;
    f.Register(1, 0x14);  // display off: V-blank reads set
    EXPECT_EQ(f.Ports.ReadStatus() & 0x08, 0x08);
    f.Ports.Internals().SpriteOverflow = f.Ports.Internals().SpriteCollision = true;
    EXPECT_EQ(f.Ports.ReadStatus() & 0x60, 0x60);
    EXPECT_EQ(f.Ports.ReadStatus() & 0x60, 0);  // cleared by the read

    vdp::VdpState pal;
    machine::VdpPorts palPorts(pal, true);
    EXPECT_EQ(palPorts.ReadStatus() & 1, 1);
}

TEST(VdpPorts, VBlankEndsAtTheFrameLastLineAndAModeFourFrameBlanksFrom192)
{
    // Lines here count from Mode 5's first active line; a Mode 4 frame's 192
    // end where Mode 5's 224 do, so its lines 0-31 are its blank's end.
    struct Case {
        bool Mode4Frame;
        int Line;
        bool VBlank;
    } cases[] = {{false, 223, false}, {false, 224, true}, {false, 260, true}, {false, 261, false}, {false, 0, false},
                 {true, 0, true},     {true, 30, true},   {true, 31, false},  {true, 32, false},   {true, 224, true}};
    for (const Case& c : cases) {
        PortsFixture f;
        f.Ports.BeginFrame(c.Mode4Frame);
        f.AtLine(c.Line, 0);
        f.Clock = 2000;
        EXPECT_EQ((f.Ports.ReadStatus() & 0x08) != 0, c.VBlank) << c.Mode4Frame << " " << c.Line;
    }
}

TEST(VdpPorts, InterruptLevelsAndAcknowledge)
{
    PortsFixture f;
    f.Register(0, 0x14);  // H-int on
    f.Register(1, 0x74);  // V-int on
    f.Register(10, 0);
    f.AtLine(0, 0);
    EXPECT_EQ(f.Ports.InterruptLevel(), 4);
    f.Ports.RaiseVInt();
    EXPECT_EQ(f.Ports.InterruptLevel(), 6);
    f.Ports.Acknowledge(6);
    EXPECT_EQ(f.Ports.InterruptLevel(), 4);
    f.Ports.Acknowledge(4);
    EXPECT_EQ(f.Ports.InterruptLevel(), 0);
    // Pending but disabled: no level until enabled.
    f.Ports.RaiseVInt();
    f.Register(1, 0x54);
    EXPECT_EQ(f.Ports.InterruptLevel(), 0);
    f.Register(1, 0x74);
    EXPECT_EQ(f.Ports.InterruptLevel(), 6);
}

// The lines the H-interrupt is raised on over a frame, for a reg 10 value.
std::vector<int> HIntLines(uint8_t reg10, int startCounter)
{
    PortsFixture f;
    f.Register(10, reg10);
    f.Ports.Internals().HIntCounter = startCounter;
    std::vector<int> lines;
    for (int line = 0; line < machine::LinesNtsc; ++line) {
        f.AtLine(line, line * machine::ClocksPerLine);
        if (f.Ports.Internals().HIntPending)
            lines.push_back(line);
        f.Ports.Internals().HIntPending = false;
    }
    return lines;
}

TEST(VdpPorts, HIntCounterCountsActiveLinesAndReloadsInBlank)
{
    // reg 10 = 0: every active line and the first blank one.
    EXPECT_EQ(HIntLines(0, 0).size(), 225u);
    EXPECT_EQ(HIntLines(0, 0).back(), 224);
    EXPECT_EQ(HIntLines(217, 217), std::vector<int>{217});
    EXPECT_EQ(HIntLines(31, 31), (std::vector<int>{31, 63, 95, 127, 159, 191, 223}));
    // Reloaded in the blank lines: a counter left from before restarts there.
    EXPECT_EQ(HIntLines(100, 5), (std::vector<int>{5, 106, 207}));
}

TEST(VdpPorts, SpriteCacheTakesTheFirstFourBytesOfEachEntry)
{
    PortsFixture f;
    f.Register(5, 0x6C);  // table at 0xD800
    f.Command(0x01, 0xD808);
    f.Ports.WriteData(0x0180);  // entry 1: Y
    f.Ports.WriteData(0x0502);  // size, link
    f.Ports.WriteData(0x1234);  // attributes: not cached
    EXPECT_TRUE(f.Chip.HasSpriteCache);
    EXPECT_EQ(f.Chip.SpriteCache[8], 0x01);
    EXPECT_EQ(f.Chip.SpriteCache[9], 0x80);
    EXPECT_EQ(f.Chip.SpriteCache[11], 0x02);
    EXPECT_EQ(f.Chip.SpriteCache[12], 0x00);
    // Quirk: moving the table does not reload the cache, and the scan takes
    // Y, size and link from the cache: the new table's entry 1 shows the old
    // Y, size and link with its own attributes and X.
    f.Register(5, 0x70);  // table at 0xE000
    EXPECT_EQ(f.Chip.SpriteCache[8], 0x01);
    f.Chip.Vram[0xE008] = 0x00, f.Chip.Vram[0xE009] = 0x90;
    f.Chip.Vram[0xE00C] = 0x00, f.Chip.Vram[0xE00D] = 0x07;
    const vdp::SpriteEntry entry = vdp::ReadSpriteEntry(f.Chip, 1);
    EXPECT_EQ(entry.Y, 0x180);
    EXPECT_EQ(entry.Link, 2);
    EXPECT_EQ(entry.Size, 5);
    EXPECT_EQ(entry.Words[2], 0x0007);
}

TEST(VdpPorts, HvCounterLiveOrLatched)
{
    PortsFixture f;
    f.AtLine(100, 0);
    EXPECT_EQ(f.Ports.ReadHv(), 100 << 8 | 0xA5);  // at the H-interrupt point of line 100
    f.Clock = machine::ClocksPerLine / 2;
    EXPECT_EQ(f.Ports.ReadHv() >> 8, 100);
    // reg 0 bit 1 freezes it; clearing the bit lets it run on.
    f.Register(0, 0x06);
    const uint16_t latched = f.Ports.ReadHv();
    f.AtLine(150, 0);
    EXPECT_EQ(f.Ports.ReadHv(), latched);
    f.Register(0, 0x04);
    EXPECT_EQ(f.Ports.ReadHv() >> 8, 150);
}

TEST(VdpPorts, AfterAResetModeFourHoldsHAtTheLatchUntilModeFive)
{
    // Mode 4 registers (reg 1 bit 2 clear), H32, in a Mode 4 frame.
    const auto mode4 = [](PortsFixture& f) {
        f.Register(12, 0x00);
        f.Register(1, 0x40);
        f.Ports.BeginFrame(true);
        f.Ports.Internals().ResetLatch = true;
    };
    PortsFixture f;
    mode4(f);
    // Line 250 here is the Mode 4 frame's line 218 (0xDA): its last before the jump.
    f.AtLine(250, 0);
    f.Clock = 1000;
    EXPECT_EQ(f.Ports.ReadHv(), 0xDA00);
    f.AtLine(251, 0);
    EXPECT_EQ(f.Ports.ReadHv(), 0xD500);
    // Mode 5 frees the H counter.
    f.Register(1, 0x44);
    EXPECT_EQ(f.Ports.ReadHv() & 0xFF, machine::HCounterByte(0, false));
    EXPECT_FALSE(f.Ports.Internals().ResetLatch);

    // With reg 0 bit 1 set, Mode 5 latches the counter where it stands.
    PortsFixture g;
    mode4(g);
    g.Register(0, 0x06);
    g.AtLine(100, 0);
    g.Clock = 2000;
    g.Register(1, 0x44);
    const uint16_t latched = g.Ports.ReadHv();
    EXPECT_EQ(latched, (100 - 32) << 8 | machine::HCounterByte(2000, false));
    g.AtLine(120, 0);
    EXPECT_EQ(g.Ports.ReadHv(), latched);
}

TEST(VdpPorts, DataPortUseBeforeAnyCommandIsCountedWhenTheCommandIsUnknown)
{
    PortsFixture f;
    f.Ports.Internals().CommandKnown = false;
    f.Ports.WriteData(0x1234);
    f.Ports.ReadData();
    // Nothing reached VRAM under the unknown command (code 0 is a VRAM read).
    EXPECT_EQ(f.Chip.VramWord(0), 0);
    // A register write and a command's first word alone leave it unknown:
    // the first word sets CD1-CD0 and A13-A0 only.
    f.Register(15, 2);
    f.Ports.WriteControl(0x4000);
    f.Ports.WriteData(0x5678);
    EXPECT_EQ(f.Ports.Internals().UnknownCommandAccesses, 3u);
    f.Command(0x01, 0x0002);
    f.Ports.WriteData(0x9ABC);
    EXPECT_EQ(f.Ports.Internals().UnknownCommandAccesses, 3u);
    EXPECT_EQ(f.Chip.VramWord(2), 0x9ABC);
}

TEST(VdpPorts, TheWriteFifoFillsInDisplayAndEmptiesAtItsSlots)
{
    PortsFixture f;
    f.AtLine(100, 0);
    f.Clock = 100;  // before the line's first access slot (352 in H40)
    f.Command(0x01, 0x0000);
    EXPECT_EQ(f.Ports.ReadStatus() & 0x300, 0x200);  // empty
    for (int i = 0; i < 4; ++i)
        f.Ports.WriteData(0x1111);
    EXPECT_EQ(f.Ports.ReadStatus() & 0x300, 0x100);  // full
    EXPECT_EQ(f.Ports.TakeBusHold(), 0);
    // A fifth VRAM word waits for the first to leave: its two slots, at 352
    // and 820; the 68000 goes on at the next of its cycles from the frame's
    // start (826).
    f.Ports.WriteData(0x1111);
    EXPECT_EQ(f.Ports.TakeBusHold(), 826 - 100);
    // By the next line's start the entries have left; in the blank writes go through.
    f.Clock = machine::ClocksPerLine * 3;
    EXPECT_EQ(f.Ports.ReadStatus() & 0x300, 0x200);
    f.AtLine(230, machine::ClocksPerLine * 130);
    for (int i = 0; i < 8; ++i)
        f.Ports.WriteData(0x2222);
    EXPECT_EQ(f.Ports.ReadStatus() & 0x300, 0x200);
    EXPECT_EQ(f.Ports.TakeBusHold(), 0);
}
