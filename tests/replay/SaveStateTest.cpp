// States written for other emulators, read back by the loaders: what each
// layout keeps comes back, and a replay from a written state runs on frame
// for frame as the run that wrote it.
#include "../machine/RomFixture.h"
#include "replay/Expect.h"
#include "replay/Frames.h"
#include "state/OpenState.h"
#include "state/WriteState.h"

#include <gtest/gtest.h>

#include <tuple>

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
    m->RefreshIn = 77;
    // A Z80 halted in IM 2 with IFF2 apart from IFF1, just after an EI.
    m->Z80Registers = {.af = 0x1234,
                       .bc = 0x2345,
                       .de = 0x3456,
                       .hl = 0x4567,
                       .af_ = 0x5678,
                       .bc_ = 0x6789,
                       .de_ = 0x789A,
                       .hl_ = 0x89AB,
                       .ix = 0x9ABC,
                       .iy = 0xABCD,
                       .sp = 0x1FF0,
                       .pc = 0x0123,
                       .i = 0x3C,
                       .r = 0x85,
                       .wz = 0x0456,
                       .iff1 = true,
                       .iff2 = false,
                       .im = 2,
                       .halted = true,
                       .ei = true,
                       .p = true,
                       .q = 0x28,
                       .prefix = 0xFD};
    m->Z80Kept = true;
    m->Z80ClockAhead = -33;
    m->Z80Interrupt = true;
    m->Ym = {{.A = 0x2C5, .B = 0x9E, .Mode = 0x0F, .Status = 2, .CounterA = 300, .CounterB = 1500}, 0x127, 600, 700};
    m->YmKept = true;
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

// Every field of the Z80's registers and of the YM2612's state, to compare.
auto Fields(const z80::Registers& z)
{
    return std::tuple(z.af, z.bc, z.de, z.hl, z.af_, z.bc_, z.de_, z.hl_, z.ix, z.iy, z.sp, z.pc, z.i, z.r, z.wz,
                      z.iff1, z.iff2, z.im, z.halted, z.ei, z.p, z.q, z.prefix);
}
auto Fields(const machine::YmState& y)
{
    const machine::YmTimers& t = y.Timers;
    return std::tuple(t.A, t.B, t.Mode, t.Status, t.CounterA, t.CounterB, y.Address, y.NextSample, y.BusyClocks);
}

// What a replay's console holds beside the chip, as equal as two runs of
// one game at one moment must hold it.
void ExpectSameConsole(const machine::Moment& a, const machine::Moment& b)
{
    EXPECT_EQ(a.Ram, b.Ram);
    EXPECT_EQ(a.Z80Ram, b.Z80Ram);
    EXPECT_EQ(Fields(a.Z80Registers), Fields(b.Z80Registers));
    EXPECT_EQ(a.Z80ClockAhead, b.Z80ClockAhead);
    EXPECT_EQ(a.Z80Interrupt, b.Z80Interrupt);
    EXPECT_EQ(std::tuple(a.Z80.BusRequested, a.Z80.ResetReleased, a.Z80.Bank),
              std::tuple(b.Z80.BusRequested, b.Z80.ResetReleased, b.Z80.Bank));
    EXPECT_EQ(Fields(a.Ym), Fields(b.Ym));
    EXPECT_EQ(std::tuple(a.Lead, a.RefreshIn), std::tuple(b.Lead, b.RefreshIn)) << "the 68000's clock";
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
        ExpectSameConsole(r, *m);
        if (!gpgx)
            continue;
        // Only Genesis Plus GX keeps the chip's internals and sprite cache.
        EXPECT_EQ(bytes.size(), 0xFD000u);
        EXPECT_EQ(r.Chip.SpriteCache, m->Chip.SpriteCache);
        EXPECT_TRUE(r.Vdp.CommandKnown && r.Vdp.Pending && r.Vdp.VIntPending && !r.Vdp.HIntPending);
        EXPECT_EQ(r.Vdp.Code, 0x21);
        EXPECT_EQ(r.Vdp.Address, 0xC07Eu);
        EXPECT_EQ(r.Vdp.HIntCounter, 5);
    }
}

// Where other emulators' loaders find the Z80 and the timers: each layout's
// own fields, a halted Z80's PC on its HALT; Genesis Plus GX's PSG as reset
// (its core stalls on a PSG of zero periods).
TEST(SaveState, OtherLoadersFindTheZ80AndTheTimersInTheLayoutsOwnFields)
{
    const std::unique_ptr<machine::Moment> m = BusyMoment();
    const std::vector<uint8_t> gpgx = formats::WriteGenesisPlusGxState(*m, {0x30000, false});
    const std::vector<uint8_t> gst = formats::WriteGenecystState(*m);
    constexpr size_t Z80 = 0x23414 + 90, Ym = 0x2256B + 1 + 2408, Psg = 0x2256B + 0xE29;
    const struct {
        const std::vector<uint8_t>& Bytes;
        size_t At, Size;
        uint32_t Value;
    } fields[] = {
        {gpgx, Z80, 4, 0x0122},  // PC
        {gpgx, Z80 + 4, 4, 0x1FF0},   {gpgx, Z80 + 8, 4, 0x1234},
        {gpgx, Z80 + 32, 4, 0x0456},                           // WZ
        {gpgx, Z80 + 48, 4, 0x89AB},                           // HL'
        {gpgx, Z80 + 52, 1, 0x85},                             // R, then R's bit 7
        {gpgx, Z80 + 53, 1, 0x80},    {gpgx, Z80 + 54, 1, 1},  // IFF1, IFF2, halted, IM, I
        {gpgx, Z80 + 55, 1, 0},       {gpgx, Z80 + 56, 1, 1},
        {gpgx, Z80 + 57, 1, 2},       {gpgx, Z80 + 58, 1, 0x3C},
        {gpgx, Z80 + 61, 1, 1},     // INT asserted
        {gpgx, Z80 + 62, 1, 1},     // after EI
        {gpgx, Z80 + 64, 4, 14},    // its clock: the 68000's 47, less 33
        {gpgx, Ym, 2, 0x127},       // latched address
        {gpgx, Ym + 2, 1, 2},       // status
        {gpgx, Ym + 4, 4, 0x0F},    // reg 0x27
        {gpgx, Ym + 12, 4, 0x2C5},  // timer A, its period, its counter
        {gpgx, Ym + 16, 4, 315},      {gpgx, Ym + 20, 4, 300},
        {gpgx, Ym + 24, 4, 0x9E},  // timer B
        {gpgx, Ym + 28, 4, 1568},     {gpgx, Ym + 32, 4, 1500},
        {gpgx, 0x23410, 4, 599},  // the next sample starts a clock before it counts
        {gpgx, Psg + 4, 4, 3},    // the PSG as reset: latch, noise register, periods, polarity
        {gpgx, Psg + 8, 4, 0x8000},   {gpgx, Psg + 44, 4, 240},
        {gpgx, Psg + 56, 4, 3840},    {gpgx, Psg + 76, 4, 0xFFFFFFFF},
        {gst, 0x404, 2, 0x1234},                           // AF: F first
        {gst, 0x418, 2, 0xABCD},                           // IY
        {gst, 0x41C, 2, 0x0122},                           // PC
        {gst, 0x420, 2, 0x1FF0},                           // SP
        {gst, 0x430, 2, 0x89AB},                           // HL'
        {gst, 0x434, 1, 0x3C},        {gst, 0x436, 1, 1},  // IFF1
        {gst, 0x1E4 + 0x24, 1, 0xB1},                      // timer A bits 9-2, 1-0, timer B, reg 0x27
        {gst, 0x1E4 + 0x25, 1, 1},    {gst, 0x1E4 + 0x26, 1, 0x9E},
        {gst, 0x1E4 + 0x27, 1, 0x0F},
    };
    for (const auto& f : fields) {
        uint32_t value = 0;
        for (size_t i = 0; i < f.Size; ++i)
            value |= uint32_t{f.Bytes[f.At + i]} << (8 * i);
        EXPECT_EQ(value, f.Value) << (&f.Bytes == &gpgx ? "gpgx" : "genecyst") << " at " << std::hex << f.At;
    }
}

// A file another writer made keeps no record of this tool's (or one whose
// values no moment holds): the reader takes the layout's own fields alone.
TEST(SaveState, WithoutThisToolsRecordTheReaderTakesTheLayoutsFieldsAlone)
{
    const std::unique_ptr<machine::Moment> m = BusyMoment();
    for (const bool spoilt : {false, true}) {
        SCOPED_TRACE(spoilt ? "a record out of range" : "no record");
        std::vector<uint8_t> gpgx = formats::WriteGenesisPlusGxState(*m, {0x30000, false});
        std::vector<uint8_t> gst = formats::WriteGenecystState(*m);
        for (auto [bytes, at] : {std::pair{&gpgx, size_t{0xFD000 - 32}}, std::pair{&gst, size_t{0x3E4}}}) {
            if (spoilt)
                (*bytes)[at + 21] = 0x20;  // timer A's counter past any period
            else
                std::fill_n(bytes->begin() + static_cast<std::ptrdiff_t>(at), 32, 0);
        }
        const std::unique_ptr<formats::OpenedState> fromGpgx = ReadBack(gpgx, "in.gpgx");
        machine::Moment expected = *m;
        expected.Z80Registers.p = false;
        expected.Z80Registers.q = 0;
        expected.Z80Registers.prefix = 0;
        expected.Ym.BusyClocks = 0;
        expected.RefreshIn = 0;
        ExpectSameConsole(*fromGpgx->Moment, expected);

        const std::unique_ptr<formats::OpenedState> fromGst = ReadBack(gst, "in.gs0");
        // The PC on the HALT, IM 1, IFF2 as IFF1; the timers from their
        // registers, each a whole period from the moment.
        expected.Z80Registers = {.af = 0x1234,
                                 .bc = 0x2345,
                                 .de = 0x3456,
                                 .hl = 0x4567,
                                 .af_ = 0x5678,
                                 .bc_ = 0x6789,
                                 .de_ = 0x789A,
                                 .hl_ = 0x89AB,
                                 .ix = 0x9ABC,
                                 .iy = 0xABCD,
                                 .sp = 0x1FF0,
                                 .pc = 0x0122,
                                 .i = 0x3C,
                                 .iff1 = true,
                                 .iff2 = true,
                                 .im = 1};
        expected.Z80ClockAhead = 0;
        expected.Z80Interrupt = false;
        expected.Lead = 0;
        expected.Ym = {{.A = 0x2C5, .B = 0x9E, .Mode = 0x0F, .CounterA = 315, .CounterB = 1568}};
        ExpectSameConsole(*fromGst->Moment, expected);
    }
    // A YM2612 context whose timer A period does not go with its value is
    // not the chip's: the timers start as after a reset.
    std::vector<uint8_t> gpgx = formats::WriteGenesisPlusGxState(*m, {0x30000, false});
    gpgx[0x2256B + 1 + 2408 + 16] ^= 1;
    EXPECT_FALSE(ReadBack(gpgx, "in.gpgx")->Moment->YmKept);
}

// N + M frames in one run match N frames, a written state, and M frames
// replayed from it, pixel for pixel, in both layouts; the console read back
// is the one written, and after the M frames it stands as the whole run's.
// ym_frames draws what its Z80 counts of the YM2612's timers, mid-count at
// the moment; dma_vram polls the V counter before a DMA, so where the 68000
// stands within the line counts.
TEST(SaveState, AReplayRunsOnFromAWrittenStateAsTheRunThatWroteIt)
{
    constexpr int Before = 3, After = 4;
    for (const char* rom : {"frame_steps", "hint_cram", "hscroll", "dma_vram", "fill_copy", "cram_dma", "sprite_status",
                            "hv_counter", "handshake", "ym_timers", "ym_frames"})
        for (const WriteFormat format : {WriteFormat::GenesisPlusGx, WriteFormat::Genecyst}) {
            SCOPED_TRACE(std::string(rom) + (format == WriteFormat::Genecyst ? " genecyst" : " gpgx"));
            RomReplay whole(rom), first(rom);
            const std::vector<picture::RgbaImage> expected = Frames(*whole.Run, Before + After);
            Frames(*first.Run, Before);
            auto moment = std::make_unique<machine::Moment>();
            first.Run->Snapshot(*moment);
            const std::unique_ptr<formats::OpenedState> back =
                ReadBack(formats::WriteState(format, *moment, {first.Rom.size(), false}), "out.state");
            ASSERT_TRUE(back->Moment);
            ExpectSameConsole(*back->Moment, *moment);
            machine::Replay resumed(first.Rom, *back->Moment);
            const std::vector<picture::RgbaImage> frames = Frames(resumed, After);
            for (int n = 0; n < After; ++n) {
                const replay::FrameComparison c = replay::CompareFrames(frames[n], expected[Before + n]);
                EXPECT_EQ(c.PixelsOff, 0) << "frame " << Before + n + 1 << ", first at " << c.FirstX << "," << c.FirstY;
            }
            auto end = std::make_unique<machine::Moment>(), wholeEnd = std::make_unique<machine::Moment>();
            resumed.Snapshot(*end);
            whole.Run->Snapshot(*wholeEnd);
            ExpectSameConsole(*end, *wholeEnd);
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
