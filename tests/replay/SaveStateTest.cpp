// States written for other emulators, read back by the loaders: what each
// layout keeps comes back, and a replay from a written state runs on frame
// for frame as the run that wrote it.
#include "../machine/RomFixture.h"
#include "replay/Expect.h"
#include "replay/Frames.h"
#include "state/OpenState.h"
#include "state/WriteState.h"

#include <gtest/gtest.h>

namespace {

using formats::WriteFormat;

// A moment with something distinct in every part a layout keeps.
std::unique_ptr<machine::Moment> BusyMoment()
{
    auto m = std::make_unique<machine::Moment>();
    for (uint32_t i = 0; i < 8; ++i) {
        m->M68k.D[i] = 0x11111111u * (i + 1);
        m->M68k.A[i] = 0xFF0000u + 0x100 * i;
    }
    m->M68k.A[7] = m->M68k.Ssp = 0xFFFE00;
    m->M68k.Usp = 0xFF8000;
    m->M68k.Pc = 0x000312;
    m->M68k.Sr = 0x2514;
    for (size_t i = 0; i < m->Ram.size(); ++i)
        m->Ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (size_t i = 0; i < m->Z80Ram.size(); ++i)
        m->Z80Ram[i] = static_cast<uint8_t>(i * 3 + 1);
    m->Z80 = {true, true, 0x3F8000};
    vdp::VdpState& chip = m->Chip;
    std::array<uint8_t, 24> regs{0x14, 0x74, 0x30, 0x2C, 0x07, 0x5C, 0, 0x21, 0, 0, 0x7F, 0x03, 0x81, 0x2E, 0, 2, 0x11};
    std::array<uint8_t, 65536> vram{};
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = static_cast<uint8_t>(i ^ (i >> 9));
    std::array<uint16_t, 64> cram{};
    for (size_t i = 0; i < cram.size(); ++i)
        cram[i] = static_cast<uint16_t>(i * 0x46);
    std::array<uint16_t, 40> vsram{};
    for (size_t i = 0; i < vsram.size(); ++i)
        vsram[i] = static_cast<uint16_t>(i * 5);
    chip = vdp::MakeState(regs, vram, cram, vsram);
    chip.HasSpriteCache = true;
    for (size_t n = 0; n < 0x80; ++n)
        for (size_t k = 0; k < 4; ++k)
            chip.SpriteCache[8 * n + k] = static_cast<uint8_t>(n + k * 0x40);
    m->Vdp = {.Pending = true, .Code = 0x21, .Address = 0xC07E, .VIntPending = true, .HIntCounter = 5};
    m->HIntCounterKept = true;
    m->Lead = 47;
    return m;
}

std::unique_ptr<formats::OpenedState> ReadBack(const std::vector<uint8_t>& bytes, const char* name)
{
    auto opened = std::make_unique<formats::OpenedState>();
    std::string error;
    EXPECT_TRUE(formats::OpenStateBytes(bytes, name, {.Order = formats::VsramOrder::Low, .Cpu = true}, *opened, error))
        << error;
    EXPECT_TRUE(opened->Moment) << opened->CpuError;
    return opened;
}

// The frames a replay shows, as RGB.
std::vector<picture::RgbaImage> Frames(machine::Replay& replay, int count)
{
    std::vector<picture::RgbaImage> frames;
    for (int n = 0; n < count; ++n) {
        picture::IndexedImage image;
        EXPECT_TRUE(replay::ReplayImage(replay.NextFrame(), image));
        frames.push_back(replay::ToRgba(image));
    }
    return frames;
}

}  // namespace

TEST(SaveState, EachLayoutKeepsWhatItHasRoomFor)
{
    const std::unique_ptr<machine::Moment> m = BusyMoment();
    for (const WriteFormat format : {WriteFormat::GenesisPlusGx, WriteFormat::Genecyst}) {
        SCOPED_TRACE(format == WriteFormat::Genecyst ? "genecyst" : "gpgx");
        const bool gpgx = format == WriteFormat::GenesisPlusGx;
        const std::vector<uint8_t> bytes = formats::WriteState(format, *m, {0x30000, false});
        const std::unique_ptr<formats::OpenedState> back = ReadBack(bytes, gpgx ? "out.gpgx" : "out.gs0");
        ASSERT_TRUE(back->Moment);
        EXPECT_EQ(back->Facts.Format, gpgx ? "Genesis Plus GX" : "Genecyst (Gens)");
        const machine::Moment& r = *back->Moment;
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(r.M68k.D[i], m->M68k.D[i]);
            EXPECT_EQ(r.M68k.A[i], m->M68k.A[i]);
        }
        EXPECT_EQ(r.M68k.Pc, m->M68k.Pc);
        EXPECT_EQ(r.M68k.Sr, m->M68k.Sr);
        EXPECT_EQ(r.M68k.Usp, m->M68k.Usp);
        EXPECT_EQ(r.M68k.Ssp, m->M68k.Ssp);
        EXPECT_EQ(r.Ram, m->Ram);
        EXPECT_EQ(r.Z80Ram, m->Z80Ram);
        EXPECT_TRUE(r.Z80.ResetReleased && r.Z80.BusRequested);
        EXPECT_EQ(r.Z80.Bank, m->Z80.Bank);
        EXPECT_EQ(r.Chip.Regs.Raw, m->Chip.Regs.Raw);
        EXPECT_EQ(r.Chip.Vram, m->Chip.Vram);
        EXPECT_EQ(r.Chip.Cram, m->Chip.Cram);
        EXPECT_EQ(r.Chip.Vsram, m->Chip.Vsram);
        EXPECT_EQ(r.StartLine, machine::Moment::BlankStart);
        if (!gpgx)
            continue;
        // Only Genesis Plus GX keeps the chip's internals and sprite cache.
        EXPECT_EQ(bytes.size(), 0xFD000u);
        EXPECT_EQ(r.Chip.SpriteCache, m->Chip.SpriteCache);
        EXPECT_TRUE(r.Vdp.CommandKnown && r.Vdp.Pending && r.Vdp.VIntPending && !r.Vdp.HIntPending);
        EXPECT_EQ(r.Vdp.Code, 0x21);
        EXPECT_EQ(r.Vdp.Address, 0xC07Eu);
        EXPECT_EQ(r.Vdp.HIntCounter, 5);
        EXPECT_EQ(r.Lead, 47);
    }
}

// N + M frames in one run match N frames, a written state, and M frames
// replayed from it, pixel for pixel. The Genecyst layout keeps no cycle
// count: a game that polls the V counter before a DMA (dma_vram) may start
// it a poll later, so its lines are checked from Genesis Plus GX states only.
TEST(SaveState, AReplayRunsOnFromAWrittenStateAsTheRunThatWroteIt)
{
    constexpr int Before = 3, After = 4;
    const struct {
        const char* Rom;
        bool Phased;  // its picture depends on where within a line the 68000 stands
    } roms[] = {{"frame_steps", false}, {"hint_cram", false}, {"hscroll", false},       {"dma_vram", true},
                {"fill_copy", false},   {"cram_dma", false},  {"sprite_status", false}, {"hv_counter", false}};
    for (const auto& [rom, phased] : roms)
        for (const WriteFormat format : {WriteFormat::GenesisPlusGx, WriteFormat::Genecyst}) {
            if (phased && format == WriteFormat::Genecyst)
                continue;
            SCOPED_TRACE(std::string(rom) + (format == WriteFormat::Genecyst ? " genecyst" : " gpgx"));
            RomReplay whole(rom), first(rom);
            const std::vector<picture::RgbaImage> expected = Frames(*whole.Run, Before + After);
            Frames(*first.Run, Before);
            auto moment = std::make_unique<machine::Moment>();
            first.Run->Snapshot(*moment);
            const std::unique_ptr<formats::OpenedState> back =
                ReadBack(formats::WriteState(format, *moment, {first.Rom.size(), false}), "out.state");
            ASSERT_TRUE(back->Moment);
            machine::Replay resumed(first.Rom, *back->Moment);
            const std::vector<picture::RgbaImage> frames = Frames(resumed, After);
            for (int n = 0; n < After; ++n) {
                const replay::FrameComparison c = replay::CompareFrames(frames[n], expected[Before + n]);
                EXPECT_EQ(c.PixelsOff, 0) << "frame " << Before + n + 1 << ", first at " << c.FirstX << "," << c.FirstY;
            }
        }
}

// What the Genesis Plus GX core reads that this tool's loader does not: the
// VDP status word, the cartridge's bank map, the stopped flag.
TEST(SaveState, GenesisPlusGxGetsTheStatusBanksAndStopAsItsCoreKeepsThem)
{
    std::unique_ptr<machine::Moment> m = BusyMoment();
    m->M68k.Stopped = true;
    const std::vector<uint8_t> bytes = formats::WriteGenesisPlusGxState(*m, {0x30000, true});
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 16), "GENPLUS-GX 1.7.6");
    // FIFO empty, V-interrupt pending, PAL.
    EXPECT_EQ(bytes[0x22545 + 6] | bytes[0x22545 + 7] << 8, 0x0281);
    const size_t cpu = 0x23414, banks = cpu + 90 + 88;
    EXPECT_EQ(bytes[cpu + 86], 1);
    // 192 KiB mirrored over 256 KiB: banks 0-3 over and over.
    for (size_t i = 0; i < 0x40; ++i)
        EXPECT_EQ(bytes[banks + i], i % 4) << i;
    EXPECT_EQ(formats::WriteGenesisPlusGxState(*m, {0x400000, false})[banks + 0x3F], 0x3F);
}
