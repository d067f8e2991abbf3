// BlastEm's and Mednafen's 68000, Z80 and bus parts, from states built byte
// by byte as those emulators write them.
#include "EmulatorMoments.h"
#include "RomFixture.h"
#include "machine/Timing.h"
#include "state/CpuPart.h"
#include "state/OpenState.h"
#include "state/WriteState.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace formats;

namespace {

// A moment whose every field holds its own value.
std::unique_ptr<machine::Moment> TestMoment()
{
    auto m = std::make_unique<machine::Moment>();
    for (uint32_t i = 0; i < 8; ++i) {
        m->M68k.D[i] = 0x11111111u * (i + 1);
        m->M68k.A[i] = 0xFF0000u + 0x100 * i;
    }
    m->M68k.A[7] = m->M68k.Ssp = 0xFFFE00;
    m->M68k.Usp = 0xFF8000;
    m->M68k.Pc = 0x000312;
    m->M68k.Sr = 0x2514;  // supervisor, mask 5, X and Z
    for (size_t i = 0; i < m->Ram.size(); ++i)
        m->Ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    for (size_t i = 0; i < m->Z80Ram.size(); ++i)
        m->Z80Ram[i] = static_cast<uint8_t>(i * 3 + 1);
    m->Z80 = {false, true, 0x3F8000};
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
                       .iff1 = true,
                       .im = 1};
    m->Z80Kept = true;
    m->Z80ClockAhead = 45;
    std::array<uint8_t, 24> regs{0x14, 0x74, 0x30, 0x2C, 0x07, 0x5C, 0, 0x21, 0, 0, 0x7F, 0x03, 0x81, 0x2E, 0, 2, 0x11};
    std::array<uint8_t, 65536> vram{};
    for (size_t i = 0; i < vram.size(); ++i)
        vram[i] = static_cast<uint8_t>(i ^ (i >> 9));
    std::array<uint16_t, 64> cram{};
    for (size_t i = 0; i < cram.size(); ++i)
        cram[i] = static_cast<uint16_t>(i * 0x46 & 0xEEE);
    std::array<uint16_t, 40> vsram{};
    for (size_t i = 0; i < vsram.size(); ++i)
        vsram[i] = static_cast<uint16_t>(i * 5);
    m->Chip = vdp::MakeState(regs, vram, cram, vsram);
    m->Chip.HasSpriteCache = true;
    for (size_t n = 0; n < 0x80; ++n)
        for (size_t k = 0; k < 4; ++k)
            m->Chip.SpriteCache[8 * n + k] = static_cast<uint8_t>(n + 16 * k);
    m->Vdp = {.Pending = true,
              .Code = 0x21,
              .Address = 0xC07E,
              .HIntPending = true,
              .HIntCounter = 5,
              .SpriteOverflow = true,
              .HvLatch = 0x1234};
    m->HIntCounterKept = true;
    m->Ym = {.Timers = {.A = 0x2C5, .B = 0x9E, .Mode = 0x4F, .Status = 1, .CounterA = 100, .CounterB = 1000},
             .Address = 0x127};
    m->YmKept = true;
    m->RefreshIn = 37;
    return m;
}

// Every field a reader fills, by name.
std::map<std::string, int64_t> Fields(const machine::Moment& m)
{
    std::map<std::string, int64_t> f;
    for (size_t i = 0; i < 8; ++i) {
        const char digit = static_cast<char>('0' + i);
        f[{'D', digit}] = m.M68k.D[i];
        f[{'A', digit}] = m.M68k.A[i];
    }
    const z80::Registers& z = m.Z80Registers;
    const machine::VdpInternals& v = m.Vdp;
    f.insert({{"PC", m.M68k.Pc},
              {"SR", m.M68k.Sr},
              {"USP", m.M68k.Usp},
              {"SSP", m.M68k.Ssp},
              {"stopped", m.M68k.Stopped},
              {"bus requested", m.Z80.BusRequested},
              {"reset released", m.Z80.ResetReleased},
              {"bank", m.Z80.Bank},
              {"Z80 kept", m.Z80Kept},
              {"AF", z.af},
              {"BC", z.bc},
              {"DE", z.de},
              {"HL", z.hl},
              {"AF'", z.af_},
              {"BC'", z.bc_},
              {"DE'", z.de_},
              {"HL'", z.hl_},
              {"IX", z.ix},
              {"IY", z.iy},
              {"Z80 SP", z.sp},
              {"Z80 PC", z.pc},
              {"I", z.i},
              {"R", z.r},
              {"IFF1", z.iff1},
              {"IFF2", z.iff2},
              {"IM", z.im},
              {"halted", z.halted},
              {"EI", z.ei},
              {"Z80 ahead", m.Z80ClockAhead},
              {"Z80 INT", m.Z80Interrupt},
              {"command known", v.CommandKnown},
              {"pending", v.Pending},
              {"code", v.Code},
              {"address", v.Address},
              {"V-int", v.VIntPending},
              {"H-int", v.HIntPending},
              {"counter kept", m.HIntCounterKept},
              {"overflow", v.SpriteOverflow},
              {"collision", v.SpriteCollision},
              {"odd", v.OddFrame},
              {"fill", v.FillPending},
              {"HV latch", v.HvLatch},
              {"start line", m.StartLine},
              {"lead", m.Lead},
              {"refresh in", m.RefreshIn}});
    if (m.HIntCounterKept)
        f["counter"] = v.HIntCounter;
    f["YM kept"] = m.YmKept;
    if (m.YmKept) {
        const machine::YmTimers& t = m.Ym.Timers;
        f.insert({{"timer A", t.A},
                  {"timer B", t.B},
                  {"timer mode", t.Mode},
                  {"timer flags", t.Status},
                  {"to A", t.CounterA},
                  {"to B", t.CounterB},
                  {"YM register", m.Ym.Address}});
    }
    if (!m.Z80Kept)
        for (const char* unkept : {"AF", "BC", "DE", "HL", "AF'", "BC'", "DE'", "HL'", "IX", "IY", "Z80 SP", "Z80 PC",
                                   "I", "R", "IFF1", "IFF2", "IM", "halted", "EI"})
            f.erase(unkept);
    return f;
}

void ExpectFields(const machine::Moment& read, const std::map<std::string, int64_t>& expected)
{
    const std::map<std::string, int64_t> got = Fields(read);
    for (const auto& [name, value] : expected) {
        const auto it = got.find(name);
        if (it == got.end())
            ADD_FAILURE() << name << " not read";
        else
            EXPECT_EQ(it->second, value) << name;
    }
    for (const auto& [name, value] : got)
        EXPECT_TRUE(expected.count(name)) << name << " read but not expected (" << value << ")";
}

machine::Moment Read(StateFormat format, const std::vector<uint8_t>& bytes, CpuPartResult want = CpuPartResult::Ok)
{
    machine::Moment m;
    std::string error;
    EXPECT_EQ(ReadCpuPart(format, bytes, m, error), want) << error;
    return m;
}

// What BlastEm's state keeps of the moment: no H-interrupt counter, no
// halt state, no EI, the moment at the start of the line.
std::map<std::string, int64_t> BlastEmKeeps(const machine::Moment& m, const BlastEmForm& form)
{
    std::map<std::string, int64_t> f = Fields(m);
    f.erase("counter");
    f["counter kept"] = false;
    f["stopped"] = form.NewCore && m.M68k.Stopped;
    f["halted"] = false;
    f["Z80 PC"] = m.Z80Registers.pc - (m.Z80Registers.halted ? 1 : 0);
    f["EI"] = false;
    f["fill"] = false;
    f["lead"] = 0;
    f["start line"] = machine::Moment::BlankStart;
    if (!form.WithRefresh)
        f["refresh in"] = 0;
    return f;
}

// What Mednafen's keeps: the moment at the V-interrupt's rise, the Z80's
// INT with it; 16 address bits; no HV latch, no refresh.
std::map<std::string, int64_t> MednafenKeeps(const machine::Moment& m)
{
    std::map<std::string, int64_t> f = Fields(m);
    f["address"] = m.Vdp.Address & 0xFFFF;
    f["V-int"] = true;
    f["Z80 INT"] = true;
    f["HV latch"] = 0;
    f["refresh in"] = 0;
    for (const char* unkept : {"timer A", "timer B", "timer mode", "timer flags", "to A", "to B", "YM register"})
        f.erase(unkept);
    f["YM kept"] = false;
    f["start line"] = machine::Moment::BlankStart;
    f["lead"] = machine::VIntDelayClocks(m.Chip.Regs.H40);
    return f;
}

}  // namespace

TEST(EmulatorCpuPart, BlastEmKeepsItsSectionsFieldForField)
{
    const std::unique_ptr<machine::Moment> m = TestMoment();
    const BlastEmForm forms[] = {
        {},
        {.NewCore = true},
        {.VdpVersion = 0},
        {.NewCore = true, .VdpVersion = 1, .WithRefresh = false, .FifoEntries = 3},
    };
    for (const BlastEmForm& form : forms) {
        SCOPED_TRACE(std::string("new core ") + std::to_string(form.NewCore) + ", VDP version " +
                     std::to_string(form.VdpVersion));
        const machine::Moment read = Read(StateFormat::BlastEm, WriteBlastEmState(*m, form));
        ExpectFields(read, BlastEmKeeps(*m, form));
        EXPECT_EQ(read.Ram, m->Ram);
        EXPECT_EQ(read.Z80Ram, m->Z80Ram);
    }
}

TEST(EmulatorCpuPart, BlastEmsMomentInTheFrameAndItsZ80)
{
    std::unique_ptr<machine::Moment> m = TestMoment();
    m->M68k.Stopped = true;
    m->Z80Registers.halted = true;  // BlastEm keeps it on its HALT, which runs again
    m->Z80Interrupt = true;
    m->Z80ClockAhead = -30;
    m->RefreshIn = 128;
    m->Vdp.SpriteCollision = true;
    m->Vdp.OddFrame = true;  // without interlace, no odd frame
    m->Vdp.VIntPending = true;
    const BlastEmForm form{.NewCore = true};
    std::map<std::string, int64_t> expected = BlastEmKeeps(*m, form);
    expected["odd"] = false;
    // Its V-interrupt already raised on the first blank line: the moment stands past the rise.
    expected["lead"] = machine::VIntDelayClocksH40;
    ExpectFields(Read(StateFormat::BlastEm, WriteBlastEmState(*m, form)), expected);

    // Saved inside the active lines: the moment at that line's start.
    m->Vdp.VIntPending = false;
    expected = BlastEmKeeps(*m, {.VCounter = 100});
    expected["odd"] = false;
    expected["start line"] = 100;
    ExpectFields(Read(StateFormat::BlastEm, WriteBlastEmState(*m, {.VCounter = 100})), expected);

    // Interlaced (reg 12 bit 1), the odd field is the one not marked even.
    m->Chip.Regs.Raw[12] = 0x83;
    EXPECT_TRUE(Read(StateFormat::BlastEm, WriteBlastEmState(*m)).Vdp.OddFrame);

    // Without its Z80 section: the Z80's registers are not kept, its bus and RAM are.
    const machine::Moment bare = Read(StateFormat::BlastEm, WriteBlastEmState(*m, {.WithZ80 = false}));
    EXPECT_FALSE(bare.Z80Kept);
    EXPECT_EQ(bare.Z80Ram, m->Z80Ram);
    EXPECT_EQ(bare.Z80.Bank, m->Z80.Bank);
}

TEST(EmulatorCpuPart, MednafenKeepsItsVariablesFieldForField)
{
    const std::unique_ptr<machine::Moment> m = TestMoment();
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big-endian host" : "little-endian host");
        const machine::Moment read = Read(StateFormat::Mednafen, WriteMednafenState(*m, {.BigEndianHost = big}));
        ExpectFields(read, MednafenKeeps(*m));
        EXPECT_EQ(read.Ram, m->Ram);
        EXPECT_EQ(read.Z80Ram, m->Z80Ram);
    }
    // A halted Z80 (its PC kept on the HALT), just after EI; a stopped 68000,
    // a fill waiting, H32; the H-interrupt counter reloaded on that line.
    std::unique_ptr<machine::Moment> other = TestMoment();
    other->Z80Registers.halted = true;
    other->Z80Registers.ei = true;
    other->M68k.Stopped = true;
    other->Vdp.FillPending = true;
    other->Vdp.HIntPending = false;
    other->Vdp.HIntCounter = 0;
    other->Chip.Regs.Raw[12] = 0;
    other->Chip.Regs.H40 = false;
    std::map<std::string, int64_t> expected = MednafenKeeps(*other);
    expected["H-int"] = true;  // raised by that reload
    ExpectFields(Read(StateFormat::Mednafen, WriteMednafenState(*other)), expected);
    EXPECT_FALSE(Read(StateFormat::Mednafen, WriteMednafenState(*m, {.WithZ80 = false})).Z80Kept);
}

// Cut anywhere before its end, a state's CPU part is refused with a reason
// (never read past its end: the sanitizer build runs this); a Z80 holding
// what no Z80 can is not taken; a 68000 that cannot run is refused.
TEST(EmulatorCpuPart, CutOrImpossibleStatesAreRefusedWithAReason)
{
    const std::unique_ptr<machine::Moment> m = TestMoment();
    const std::pair<StateFormat, std::vector<uint8_t>> states[] = {
        {StateFormat::BlastEm, WriteBlastEmState(*m)},
        {StateFormat::BlastEm, WriteBlastEmState(*m, {.NewCore = true, .FifoEntries = 4})},
        {StateFormat::Mednafen, WriteMednafenState(*m)},
        {StateFormat::Mednafen, WriteMednafenState(*m, {.BigEndianHost = true})},
    };
    for (const auto& [format, whole] : states) {
        for (size_t cut = 0; cut < whole.size(); cut += cut < 0x200 ? 1 : 509) {
            const std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            machine::Moment read;
            std::string error;
            ASSERT_NE(ReadCpuPart(format, bytes, read, error), CpuPartResult::Ok) << cut;
            ASSERT_FALSE(error.empty()) << cut;
        }
    }
    machine::Moment read;
    std::string error;
    std::vector<uint8_t> blastem = WriteBlastEmState(*m);
    EXPECT_EQ(ReadCpuPart(StateFormat::BlastEm, {blastem.begin(), blastem.end() - 1}, read, error),
              CpuPartResult::Invalid);
    EXPECT_NE(error.find("cut short"), std::string::npos) << error;

    // Section 2 is the Z80: IM 3 is no Z80's.
    const size_t z80 = 8 + 6 + 85 + 6;
    ASSERT_EQ(blastem[z80 - 6 + 1], 2);
    blastem[z80 + 32] = 3;
    EXPECT_FALSE(Read(StateFormat::BlastEm, blastem).Z80Kept);

    std::unique_ptr<machine::Moment> odd = TestMoment();
    odd->M68k.Pc = 0x313;
    EXPECT_EQ(ReadCpuPart(StateFormat::BlastEm, WriteBlastEmState(*odd), read, error), CpuPartResult::Invalid);
    EXPECT_EQ(error, "PC 0x000313 is odd");
    EXPECT_EQ(ReadCpuPart(StateFormat::Mednafen, WriteMednafenState(*odd), read, error), CpuPartResult::Invalid);
    EXPECT_EQ(error, "PC 0x000313 is odd");
    EXPECT_EQ(ReadCpuPart(StateFormat::BlastEm, WriteBlastEmState(*m, {.FifoEntries = 5}), read, error),
              CpuPartResult::Invalid);
    EXPECT_NE(error.find("5 FIFO entries"), std::string::npos) << error;
    EXPECT_EQ(ReadCpuPart(StateFormat::Mednafen, WriteMednafenState(*m, {.Version = 0x938}), read, error),
              CpuPartResult::Invalid);
    EXPECT_NE(error.find("older core"), std::string::npos) << error;
    // No 68000 section at all: no 68000 state.
    const std::vector<uint8_t> ident = {'B', 'L', 'S', 'T', 'S', 'Z', 1, 7};
    EXPECT_EQ(ReadCpuPart(StateFormat::BlastEm, ident, read, error), CpuPartResult::NoCpuState);
}

namespace {

std::vector<machine::ReplayFrame> Frames(machine::Replay& replay, int count)
{
    std::vector<machine::ReplayFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(replay.NextFrame());
    return frames;
}

std::unique_ptr<OpenedState> Open(const std::vector<uint8_t>& bytes)
{
    auto opened = std::make_unique<OpenedState>();
    std::string error;
    EXPECT_TRUE(OpenStateBytes(bytes, "state", {VsramOrder::Auto, true}, *opened, error)) << error;
    EXPECT_TRUE(opened->Moment) << opened->CpuError;
    return opened;
}

uint16_t RamWord(const machine::Replay& replay, size_t at)
{
    return static_cast<uint16_t>(replay.Ram()[at] << 8 | replay.Ram()[at + 1]);
}

}  // namespace

// A test ROM run for some frames, its moment written as BlastEm and Mednafen
// write theirs, replays from each with its Z80 running, frame for frame as
// from the Genesis Plus GX state of the same moment.
TEST(EmulatorCpuPart, BlastEmAndMednafenStatesReplayAsTheEqualGenesisPlusGxState)
{
    constexpr int Before = 3, After = 4;
    for (const char* rom : {"handshake", "ym_frames", "hint_cram"}) {
        RomReplay first(rom), whole(rom);
        Frames(*first.Run, Before);
        const std::vector<machine::ReplayFrame> expected = Frames(*whole.Run, Before + After);
        auto moment = std::make_unique<machine::Moment>();
        first.Run->Snapshot(*moment);
        const std::pair<const char*, std::vector<uint8_t>> states[] = {
            {"blastem", WriteBlastEmState(*moment)},
            {"blastem new core", WriteBlastEmState(*moment, {.NewCore = true})},
            {"mednafen", WriteMednafenState(*moment)},
        };
        for (const auto& [name, bytes] : states) {
            SCOPED_TRACE(std::string(rom) + " from " + name);
            const std::unique_ptr<OpenedState> state = Open(bytes);
            ASSERT_TRUE(state->Moment);
            ASSERT_TRUE(state->Moment->Z80Kept);
            const std::unique_ptr<OpenedState> gpgx =
                Open(WriteGenesisPlusGxState(*state->Moment, {first.Rom.size(), false}));
            ASSERT_TRUE(gpgx->Moment);
            machine::Replay fromState(first.Rom, *state->Moment), fromGpgx(first.Rom, *gpgx->Moment);
            const std::vector<machine::ReplayFrame> a = Frames(fromState, After), b = Frames(fromGpgx, After);
            for (int n = 0; n < After; ++n) {
                ASSERT_EQ(a[n].Pixels.Pixels, b[n].Pixels.Pixels) << "frame " << n + 1;
                for (size_t row = 0; row < a[n].Rows.size(); ++row)
                    ASSERT_EQ(a[n].Rows[row].Cram, b[n].Rows[row].Cram) << "frame " << n + 1 << " row " << row;
            }
            EXPECT_TRUE(std::equal(fromState.Ram().begin(), fromState.Ram().end(), fromGpgx.Ram().begin()));
            // BlastEm's stands where the run stood: the same frames as the run's own.
            if (std::string(name).starts_with("blastem")) {
                for (int n = 0; n < After; ++n)
                    EXPECT_EQ(a[n].Pixels.Pixels, expected[Before + n].Pixels.Pixels) << "frame " << n + 1;
            }
            if (std::string(rom) == "handshake") {
                // The Z80 ran: each V-interrupt, which waits for it, was handled.
                EXPECT_GE(RamWord(fromState, 4), RamWord(*first.Run, 4) + After - 1);
                // One Z80 interrupt a frame, in step with the V-interrupts as
                // in the run itself. (The Mednafen state is written from a
                // moment before the V-interrupt as if it stood at the rise,
                // which moves both CPUs 788 clocks later in the frame.)
                if (std::string(name) != "mednafen") {
                    EXPECT_EQ(RamWord(fromState, 8), RamWord(fromState, 6));
                }
            }
        }
    }
}

// --info: where in the frame BlastEm saved, and what each state keeps.
TEST(EmulatorCpuPart, InfoTellsTheMomentAndTheCpuPartsKept)
{
    std::unique_ptr<machine::Moment> m = TestMoment();
    EXPECT_EQ(Open(WriteBlastEmState(*m))->Facts.Moment,
              "start of V-blank (line 224), at a 68000 instruction boundary");
    EXPECT_EQ(Open(WriteBlastEmState(*m, {.VCounter = 100}))->Facts.Moment,
              "line 100, at a 68000 instruction boundary");
    m->Vdp.VIntPending = true;
    EXPECT_EQ(Open(WriteBlastEmState(*m))->Facts.Moment,
              "start of V-blank (line 224), at a 68000 instruction boundary, its V-interrupt raised");
    EXPECT_EQ(Open(WriteBlastEmState(*m, {.NewCore = true, .WithZ80 = false}))->Facts.Details,
              "ident bytes 0x01 0x07; keeps the 68000 (newer core), the Z80's bus and bank, work RAM, Z80 RAM");
    EXPECT_EQ(Open(WriteMednafenState(*m, {.PreviewWidth = 0, .PreviewHeight = 0}))->Facts.Details,
              "no preview picture; keeps the 68000, the Z80, both RAMs and the Z80's bus");
}
