#include "RomFixture.h"

#include <gtest/gtest.h>

using machine::ChangeKind;

TEST(Replay, HIntCramWriteChangesItsOwnLine)
{
    RomReplay r("hint_cram");
    ASSERT_FALSE(r.Rom.empty());
    const machine::ReplayFrame& f = r.SecondFrame();
    ASSERT_EQ(f.Pixels.Width, 320);
    ASSERT_EQ(f.Pixels.Height, 224);
    EXPECT_EQ(Shown(f, 0, 0), Blue);
    EXPECT_EQ(Shown(f, 0, 98), Blue);
    // Written early in line 99, before the chip takes the line's colours.
    EXPECT_EQ(Shown(f, 0, 99), Red);
    EXPECT_EQ(Shown(f, 319, 223), Red);
    // Frame after frame the same.
    const machine::ReplayFrame& g = r.Run->NextFrame();
    EXPECT_EQ(Shown(g, 0, 98), Blue);
    EXPECT_EQ(Shown(g, 0, 99), Red);
    int hints = 0, vints = 0;
    for (const machine::Change& c : r.Run->Log().Entries()) {
        hints += c.Kind == ChangeKind::HInt && c.Line == 99;
        vints += c.Kind == ChangeKind::VInt && c.Line == 224;
    }
    EXPECT_EQ(hints, 1);
    EXPECT_EQ(vints, 1);
}

TEST(Replay, HScrollWriteShowsFromTheNextLine)
{
    RomReplay r("hscroll");
    const machine::ReplayFrame& f = r.SecondFrame();
    // Unscrolled: 4 pixels of colour 1 then 4 of colour 2.
    EXPECT_EQ(Shown(f, 0, 50), White);
    EXPECT_EQ(Shown(f, 4, 50), Red);
    // 4 pixels right: the last tile's right half comes in at the left.
    EXPECT_EQ(Shown(f, 0, 51), Red);
    EXPECT_EQ(Shown(f, 4, 51), White);
    EXPECT_EQ(Shown(f, 8, 51), Red);
}

TEST(Replay, DisplayOffEarlyInALineBlanksThatLine)
{
    RomReplay r("display_off");
    const machine::ReplayFrame& f = r.SecondFrame();
    EXPECT_EQ(Shown(f, 0, 119), White);
    EXPECT_EQ(Shown(f, 0, 120), Blue);
    EXPECT_EQ(Shown(f, 100, 223), Blue);
    // On again from the V-interrupt.
    const machine::ReplayFrame& g = r.Run->NextFrame();
    EXPECT_EQ(Shown(g, 0, 0), White);
}

// Turned off past the line's early part, the display blanks the rest of
// the line from the pixel the write falls at.
TEST(Replay, DisplayOffMidLineBlanksTheLineFromThere)
{
    RomReplay r("display_midline");
    const machine::ReplayFrame& f = r.SecondFrame();
    EXPECT_EQ(Shown(f, 0, 120), White);
    EXPECT_EQ(Shown(f, 319, 120), Blue);
    EXPECT_EQ(Shown(f, 0, 121), Blue);
    int firstBlank = 0;
    while (firstBlank < 320 && Shown(f, firstBlank, 120) != Blue)
        ++firstBlank;
    EXPECT_GT(firstBlank, 16);
    EXPECT_LT(firstBlank, 320);
}

TEST(Replay, DmaToVramInBlankAndInDisplay)
{
    RomReplay r("dma_vram");
    const machine::ReplayFrame& f = r.SecondFrame();
    // The V-blank DMA drew tile 1 white; the one from line 100 green.
    EXPECT_EQ(Shown(f, 0, 0), White);
    EXPECT_EQ(Shown(f, 0, 99), White);
    EXPECT_EQ(Shown(f, 0, 104), Green);
    EXPECT_EQ(Shown(f, 0, 223), Green);
    int dmas = 0;
    for (const machine::Change& c : r.Run->Log().Entries())
        if (c.Kind == ChangeKind::Dma) {
            ++dmas;
            EXPECT_EQ(c.Dma, machine::DmaKind::MemoryToVram);
            EXPECT_EQ(c.Address, 0x20u);
            EXPECT_EQ(c.Length, 16u);
        }
    EXPECT_EQ(dmas, 2);
}

TEST(Replay, CramDmaMidFrame)
{
    RomReplay r("cram_dma");
    const machine::ReplayFrame& f = r.SecondFrame();
    EXPECT_EQ(Shown(f, 0, 99), Blue);
    EXPECT_EQ(Shown(f, 0, 102), Green);
}

TEST(Replay, VramFillAndCopy)
{
    RomReplay r("fill_copy");
    const machine::ReplayFrame& f = r.SecondFrame();
    // Tile 1 filled with 0x12, tile 2 its copy: 1, 2, 1, 2 on both halves.
    for (int x : {0, 2, 160, 162})
        EXPECT_EQ(Shown(f, x, 10), White) << x;
    for (int x : {1, 3, 161, 319})
        EXPECT_EQ(Shown(f, x, 10), Red) << x;
    EXPECT_EQ(r.Run->Chip().VramWord(0x40), 0x1212);
    EXPECT_EQ(r.Run->Chip().VramWord(0x5E), 0x1212);
}

// H-interrupts at lines 49, 99, 109, 119: each handler's colour shows from
// its line where the write comes early enough in it, else from the next.
TEST(Replay, HIntCounterTakesANewReg10WhenItNextRunsOut)
{
    RomReplay r("hint_reload");
    const machine::ReplayFrame& f = r.SecondFrame();
    struct Row {
        int Y;
        uint16_t Colour;
    } rows[] = {{49, Blue}, {50, Red}, {99, Red}, {100, Blue}, {108, Blue}, {109, Red}, {118, Red}, {119, Blue}};
    for (const Row& row : rows)
        EXPECT_EQ(Shown(f, 0, row.Y), row.Colour) << row.Y;
}

TEST(Replay, HvCounterReadAtAKnownLine)
{
    RomReplay r("hv_counter");
    const machine::ReplayFrame& f = r.SecondFrame();
    // reg 10 = 80: H-interrupts at lines 80 and 161, the last one kept.
    EXPECT_EQ(r.Run->Ram()[0], 161);
    EXPECT_EQ(Shown(f, 0, 79), Blue);
    EXPECT_EQ(Shown(f, 0, 90), 80 & 0x0EEE);
    EXPECT_EQ(Shown(f, 0, 170), 161 & 0x0EEE);
}

TEST(Replay, ABusyFrameRunsDmaEveryVInt)
{
    RomReplay r("busy");
    for (int i = 0; i < 3; ++i)
        r.Run->NextFrame();
    int dmas = 0;
    for (const machine::Change& c : r.Run->Log().Entries())
        dmas += c.Kind == ChangeKind::Dma;
    EXPECT_EQ(dmas, 3);
    EXPECT_FALSE(r.Run->Halted());
    // The sprite table came over: entry 0 links to 1.
    EXPECT_EQ(r.Run->Chip().VramWord(0xD802) & 0x7F, 1);
}

TEST(Replay, AHaltedCpuLeavesTheFrameToTheChipAndIsLoggedOnce)
{
    RomReplay r("halt");
    const machine::ReplayFrame& f = r.Run->NextFrame();
    ASSERT_EQ(f.Pixels.Height, 224);
    EXPECT_TRUE(r.Run->Halted());
    int halts = 0;
    for (const machine::Change& c : r.Run->Log().Entries())
        halts += c.Kind == ChangeKind::Halted;
    EXPECT_EQ(halts, 1);
    // The chip runs on: frames keep coming, the picture as the CPU left it.
    const machine::ReplayFrame& g = r.Run->NextFrame();
    EXPECT_EQ(Shown(g, 0, 100), White);
    for (const machine::Change& c : r.Run->Log().Entries())
        EXPECT_NE(c.Kind, ChangeKind::Halted);
}

TEST(Replay, AMomentInsideTheActiveLinesRunsOnToTheNextWholeFrame)
{
    RomReplay r("hint_cram", 100);
    const machine::ReplayFrame& f = r.Run->NextFrame();
    ASSERT_EQ(f.Pixels.Height, 224);
    // Set up during the lines after the moment; the frame handed out is
    // whole: its first change is at line 0 or later, its V-interrupt before.
    EXPECT_EQ(Shown(f, 0, 99), Red);
    for (const machine::Change& c : r.Run->Log().Entries()) {
        EXPECT_NE(c.Kind, ChangeKind::VInt);
        EXPECT_LT(c.Line, 224);
    }
    const machine::ReplayFrame& g = r.Run->NextFrame();
    EXPECT_EQ(Shown(g, 0, 98), Blue);
    EXPECT_EQ(Shown(g, 0, 99), Red);
}

TEST(Replay, GamesThatSetTheirCommandsCountNoUnknownDataPortUse)
{
    // These start with no command latch kept; each sets an address before
    // its first data-port access, so the warning for lost words stays quiet.
    for (const char* name : {"hint_cram", "hscroll", "dma_vram", "cram_dma", "fill_copy", "busy"}) {
        RomReplay r(name);
        r.SecondFrame();
        EXPECT_EQ(r.Run->UnknownCommandAccesses(), 0u) << name;
    }
}

TEST(Replay, TasToMemoryLeavesTheByteAsItWas)
{
    RomReplay r("tas");
    r.Run->NextFrame();
    const std::span<const uint8_t> ram = r.Run->Ram();
    EXPECT_EQ(ram[0], 0x01);         // no write-back on this bus
    EXPECT_EQ(ram[2] & 0x0C, 0x00);  // N and Z from the byte read: 0x01
    EXPECT_EQ(ram[3], 0x85);         // a register does take bit 7
}

namespace {

// A replay of the idle ROM from a chip whose registers the test sets: the
// state keeps no VDP internals, and the moment is the first blank line.
std::unique_ptr<machine::Replay> IdleReplay(const std::vector<uint8_t>& rom, std::array<uint8_t, 24> regs,
                                            machine::ReplayOptions options = {}, const vdp::VdpState& memories = {})
{
    auto moment = std::make_unique<machine::Moment>();
    moment->Chip = memories;
    moment->Chip.Regs = vdp::DecodeRegisters(regs);
    moment->M68k.Ssp = moment->M68k.A[7] = 0x00FFFE00;
    moment->M68k.Pc = RomLong(rom, 4);
    moment->M68k.Sr = 0x2000;
    return std::make_unique<machine::Replay>(rom, *moment, options);
}

std::vector<int> LinesOf(const machine::ChangeLog& log, ChangeKind kind)
{
    std::vector<int> lines;
    for (const machine::Change& c : log.Entries())
        if (c.Kind == kind)
            lines.push_back(c.Line);
    return lines;
}

}  // namespace

TEST(Replay, AnUnkeptHIntCounterStandsAsTheFrameLeftIt)
{
    // reg 10 = 4: H-interrupts every 5 lines, on lines 4, 9, ... 219 and the
    // first blank line, 224, which counts too. A counter taken as reg 10 at
    // the moment would miss that one.
    const std::vector<uint8_t> rom = TestRom("idle");
    std::array<uint8_t, 24> regs{};
    regs[0] = 0x14;  // H-interrupt on
    regs[1] = 0x64;  // display and V-interrupt on, mode 5
    regs[10] = 4;
    regs[12] = 0x81;
    auto replay = IdleReplay(rom, regs);
    replay->NextFrame();
    const std::vector<int> hints = LinesOf(replay->Log(), ChangeKind::HInt);
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(hints.front(), 224);
    EXPECT_EQ(hints.size(), 1u + 224 / 5);
}

TEST(Replay, AStateTakenAtTheBlankStartsAtLine240InV30)
{
    const std::vector<uint8_t> rom = TestRom("idle");
    std::array<uint8_t, 24> regs{};
    regs[1] = 0x6C;  // display and V-interrupt on, V30, mode 5
    regs[12] = 0x81;
    auto replay = IdleReplay(rom, regs, {machine::Region::Europe});
    const machine::ReplayFrame& f = replay->NextFrame();
    EXPECT_EQ(f.Pixels.Height, 240);
    // The next frame's V-blank comes first: its V-interrupt is this frame's.
    EXPECT_EQ(LinesOf(replay->Log(), ChangeKind::VInt), std::vector<int>{240});
}

TEST(Replay, SpritesSetTheOverflowAndCollisionBitsOfTheStatus)
{
    // Tile 1 opaque, tile 0 clear; sprites at 0xD800, 8 x 8 each.
    using Sprites = std::vector<std::array<int, 3>>;  // x, y on the screen, tile
    const auto scene = [](const Sprites& sprites) {
        vdp::VdpState chip;
        for (size_t i = 0; i < 32; ++i)
            chip.Vram[0x20 + i] = 0x11;
        for (size_t n = 0; n < sprites.size(); ++n) {
            const auto& [x, y, tile] = sprites[n];
            const uint16_t words[4] = {static_cast<uint16_t>(128 + y),
                                       static_cast<uint16_t>(n + 1 < sprites.size() ? n + 1 : 0),
                                       static_cast<uint16_t>(tile), static_cast<uint16_t>(128 + x)};
            for (size_t w = 0; w < 4; ++w) {
                chip.Vram[0xD800 + 8 * n + 2 * w] = static_cast<uint8_t>(words[w] >> 8);
                chip.Vram[0xD800 + 8 * n + 2 * w + 1] = static_cast<uint8_t>(words[w]);
            }
        }
        return chip;
    };
    Sprites crowd;
    for (int n = 0; n < 21; ++n)
        crowd.push_back({12 * n, 50, 1});  // 21 apart on lines 50-57: one past the 20 scanned
    const struct {
        const char* Name;
        vdp::VdpState Chip;
        uint8_t Bits;  // status bits 6-5
    } cases[] = {
        {"apart", scene({{10, 10, 1}, {30, 10, 1}}), 0x00},
        {"overlapping", scene({{10, 10, 1}, {14, 12, 1}}), 0x20},
        {"a clear sprite over an opaque one", scene({{10, 10, 0}, {10, 10, 1}}), 0x00},
        {"overlapping left of the screen", scene({{-8, 10, 1}, {-5, 10, 1}}), 0x00},
        {"21 on a line", scene(crowd), 0x40},
    };
    const std::vector<uint8_t> rom = TestRom("sprite_status");
    std::array<uint8_t, 24> regs{};
    regs[1] = 0x64;  // display and V-interrupt on, mode 5
    regs[5] = 0x6C;  // sprites at 0xD800
    regs[12] = 0x81;
    regs[15] = 2;
    for (const auto& c : cases) {
        auto replay = IdleReplay(rom, regs, {}, c.Chip);
        replay->NextFrame();  // its V-interrupt reads the status the state left
        replay->NextFrame();  // this one reads what the lines set
        EXPECT_EQ(replay->Ram()[1] & 0x60, c.Bits) << c.Name;
    }
}

TEST(Replay, LayersLeftOutAreDrawnBesideTheWholePictureAndTheRunStaysTheSame)
{
    // Two overlapping 8 x 8 sprites of tile 1 (colour 1) at (10, 10) and (14, 12).
    vdp::VdpState chip;
    for (size_t i = 0; i < 32; ++i)
        chip.Vram[0x20 + i] = 0x11;
    const uint16_t table[8] = {128 + 10, 1, 1, 128 + 10, 128 + 12, 0, 1, 128 + 14};
    for (size_t w = 0; w < 8; ++w) {
        chip.Vram[0xD800 + 2 * w] = static_cast<uint8_t>(table[w] >> 8);
        chip.Vram[0xD800 + 2 * w + 1] = static_cast<uint8_t>(table[w]);
    }
    std::array<uint8_t, 24> regs{};
    regs[1] = 0x64;
    regs[5] = 0x6C;
    regs[12] = 0x81;
    regs[15] = 2;
    const std::vector<uint8_t> rom = TestRom("sprite_status");
    auto replay = IdleReplay(rom, regs, {}, chip);
    vdp::LayerMask noSprites;
    noSprites.SpritesLow = noSprites.SpritesHigh = false;
    replay->DrawLayers(noSprites);
    replay->NextFrame();
    const machine::ReplayFrame& f = replay->NextFrame();
    EXPECT_EQ(replay->Ram()[1] & 0x60, 0x20);  // the collision the whole picture sets
    ASSERT_EQ(f.Layered.Width, f.Pixels.Width);
    ASSERT_EQ(f.Layered.Height, f.Pixels.Height);
    EXPECT_EQ(f.Pixels.At(12, 12), 1);
    EXPECT_EQ(f.Layered.At(12, 12), 0);
    EXPECT_EQ(f.Layered.At(100, 100), f.Pixels.At(100, 100));
    vdp::LayerMask noBackdrop;
    noBackdrop.Backdrop = false;
    replay->DrawLayers(noBackdrop);
    const machine::ReplayFrame& g = replay->NextFrame();
    EXPECT_EQ(g.Layered.At(12, 12), 1);
    EXPECT_EQ(g.Layered.At(100, 100), vdp::NoPixel);
    // Records, when kept, tell of the picture shown: the layered one, else the whole.
    replay->RecordPixels(true);
    const machine::ReplayFrame& h = replay->NextFrame();
    ASSERT_EQ(h.Records.size(), static_cast<size_t>(h.Pixels.Height));
    EXPECT_EQ(h.Records[12][12].Source, vdp::PixelSource::Sprite);
    EXPECT_EQ(h.Records[100][100].CramIndex, 0);
    replay->DrawLayers(noSprites);
    EXPECT_EQ(replay->NextFrame().Records[12][12].Source, vdp::PixelSource::Backdrop);
    replay->DrawLayers({});  // all layers: nothing drawn twice
    replay->RecordPixels(false);
    const machine::ReplayFrame& last = replay->NextFrame();
    EXPECT_EQ(last.Layered.Height, 0);
    EXPECT_TRUE(last.Records.empty());
}

TEST(Replay, DataPortWritesInDisplayWaitForTheFifosAccessSlots)
{
    RomReplay r("fifo");
    // The set-up fills plane A through the second frame's top; the writes
    // run in the second frame's display and the third frame's blank.
    r.SecondFrame();
    r.Run->NextFrame();
    const std::span<const uint8_t> ram = r.Run->Ram();
    const auto lines = [&](size_t from) { return ram[from + 2] - ram[from]; };  // V bytes of two HV reads
    ASSERT_EQ(ram[0], 100);
    // 40 VRAM words, half a line of the 68000's time: 80 slots at 18 a line.
    EXPECT_GE(lines(0), 4);
    EXPECT_LE(lines(0), 5);
    // 40 VSRAM words: 40 slots.
    EXPECT_GE(lines(4), 2);
    EXPECT_LE(lines(4), 3);
    // In the blank the writes go straight through.
    EXPECT_EQ(ram[8], 226);
    EXPECT_LE(lines(8), 1);
}

// Interlace mode 2 (reg 12 bits 2-1 = 11): both fields' rows of each line are
// drawn and take the line's colours.
TEST(Replay, InterlaceModeTwoFillsBothFieldsRows)
{
    const std::vector<uint8_t> rom = TestRom("idle");
    std::array<uint8_t, 24> regs{};
    regs[0] = 0x04;   // full colour
    regs[1] = 0x44;   // display on, mode 5
    regs[12] = 0x87;  // H40, interlace mode 2
    vdp::VdpState memories;
    memories.Cram[0] = Blue;
    auto replay = IdleReplay(rom, regs, {}, memories);
    const machine::ReplayFrame& frame = replay->NextFrame();
    ASSERT_EQ(frame.Pixels.Height, 448);
    ASSERT_EQ(frame.Rows.size(), 448u);
    for (int y : {0, 1, 446, 447})
        EXPECT_EQ(Shown(frame, 0, y), Blue) << y;
}

// The 68000 is off its bus until a memory DMA ends: what it writes to the
// source right after cannot reach the VRAM, however late the transfer is
// carried out here.
TEST(Replay, MemoryDmaMovesTheSourceAsItStoodAtTheStart)
{
    RomReplay run("origins");
    run.SecondFrame();
    for (uint32_t i = 6 * 32; i < 7 * 32; ++i)  // tile 6, DMA'd from RAM cleared just after
        ASSERT_EQ(run.Run->Chip().Vram[i], 0x45) << std::hex << i;
}

namespace {

uint16_t RamWord(const machine::Replay& replay, size_t at)
{
    return static_cast<uint16_t>(replay.Ram()[at] << 8 | replay.Ram()[at + 1]);
}

}  // namespace

TEST(Replay, TheZ80sBusRequestResetBankAndWindow)
{
    RomReplay r("z80_bus");
    for (int i = 0; i < 3; ++i)
        r.Run->NextFrame();
    std::span<const uint8_t> ram = r.Run->Ram();
    ASSERT_EQ(ram[11], 1) << "the ROM did not finish";
    EXPECT_EQ(ram[0], 1) << "a Z80 held in reset grants no bus";
    EXPECT_EQ(ram[1], 0) << "granted once out of reset";
    EXPECT_EQ(ram[2], 'S') << "the ROM at 0x100 through bank 0";
    EXPECT_EQ(ram[3], 1);
    EXPECT_EQ(ram[0x8100], 0x42) << "68000 RAM written through bank 0x1FF";
    const int held = ram[4] | ram[5] << 8, later = ram[6] | ram[7] << 8, freed = ram[8] | ram[9] << 8;
    EXPECT_GT(held, 0);
    EXPECT_EQ(later, held) << "the Z80 stands still while its bus is taken";
    EXPECT_GT(freed, held);
    EXPECT_EQ(ram[10], 2) << "a reset pulse starts the Z80 again from 0";
}

TEST(Replay, TheYm2612sBusyFlagAndTimers)
{
    RomReplay r("ym_timers");
    for (int i = 0; i < 3; ++i)
        r.Run->NextFrame();
    ASSERT_EQ(RamWord(*r.Run, 14), 1) << "the ROM did not finish";
    EXPECT_EQ(RamWord(*r.Run, 0), 0x80) << "busy right after a data write";
    EXPECT_EQ(RamWord(*r.Run, 2), 0x00) << "not busy 32 chip cycles on";
    EXPECT_EQ(RamWord(*r.Run, 4), 0x00) << "a timer whose flag is not enabled sets none";
    // A poll is about 30 68000 cycles: timer A's 10 samples (10,080 master
    // clocks) are about 48 polls, timer B's 16 about 77.
    EXPECT_GE(RamWord(*r.Run, 6), 35);
    EXPECT_LE(RamWord(*r.Run, 6), 70);
    EXPECT_EQ(RamWord(*r.Run, 8), 0) << "reg 0x27 bit 4 clears timer A's flag";
    EXPECT_GE(RamWord(*r.Run, 10), 55);
    EXPECT_LE(RamWord(*r.Run, 10), 110);
    EXPECT_EQ(RamWord(*r.Run, 12), 2);
}

TEST(Replay, ASoundDriversReadyHandshakeAndOneZ80InterruptAFrame)
{
    RomReplay r("handshake");
    for (int i = 0; i < 8; ++i)
        r.Run->NextFrame();
    EXPECT_EQ(RamWord(*r.Run, 0), 1) << "the 68000 saw the driver ready";
    EXPECT_GE(RamWord(*r.Run, 2), 1);
    EXPECT_GE(RamWord(*r.Run, 4), 5) << "V-interrupts handled (each waited for the Z80)";
    EXPECT_EQ(RamWord(*r.Run, 10), 1);
    // The Z80 took one interrupt a frame: its count kept step with the V-ints.
    EXPECT_EQ(RamWord(*r.Run, 8), RamWord(*r.Run, 6));
}
