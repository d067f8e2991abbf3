// The CPU part of the formats that keep one. Genecyst layout: registers,
// Z80 state and both RAMs at fixed offsets, values low byte first. Genesis
// Plus GX: the core's variables copied whole in host order (little-endian
// here); the 68000 block follows a sound block whose size depends on the
// build, so it is looked for where it stands and checked. PicoDrive: its
// chunks. BlastEm's and Mednafen's readers are beside their chip loaders.
#include "state/CpuPart.h"

#include "machine/Timing.h"
#include "state/CpuPartParts.h"
#include "state/FormatParts.h"
#include "state/GenecystLayout.h"
#include "state/GenesisPlusGxLayout.h"
#include "state/SpareRecord.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace formats {

namespace gpgx {
// The cycle counts: master clocks past the moment the 68000's last
// instruction ended; more than a line's worth is not a lead this takes.
constexpr uint32_t LeadLimit = 3420;
constexpr size_t SearchEnd = 0x30000;
}  // namespace gpgx

namespace {

// The 68000's map: the cartridge below 0x400000, work RAM from 0xE00000.
constexpr uint32_t CartridgeEnd = 0x400000, WorkRamStart = 0xE00000;

// PicoDrive chunks (id u8, host-order length u32) after a 12-byte header.
namespace pico {
constexpr size_t Header = 12, ChunkHeader = 5;
constexpr uint8_t End = 0, M68k = 1, Ram = 2, ZRam = 4, Misc = 7, Z80 = 9;
// M68K: D0-D7, A0-A7 (u32), PC +0x40, SR +0x44, the other stack pointer
// +0x48, stopped +0x4D.
constexpr size_t M68kSize = 0x4E, Pc = 0x40, Sr = 0x44, OtherSp = 0x48, Stopped = 0x4D;
// MISC: z80Run +1 (the Z80 has its bus), scan line +4 (u16), bank +0x0A
// (u16, A23-A15), z80_reset +0x0F (reset held).
constexpr size_t MiscSize = 0x10, Z80Run = 0x01, Bank = 0x0A, Z80Reset = 0x0F;
// Z80: "Z80a", then A F B C D E H L, the same of the shadow set, I, R, IX,
// IY, SP, PC (u16), halted, IFF1, IFF2, IM.
constexpr size_t Z80Size = 0x20, Main = 4, Shadow = 12, I = 20, R = 21, Ix = 22, Iy = 24, Sp = 26, Z80Pc = 28;
constexpr size_t Halted = 30, Iff1 = 31, Iff2 = 32, Im = 33;
}  // namespace pico

void ReadRegisters(const uint8_t* d, const uint8_t* a, m68k::Registers& out)
{
    for (size_t i = 0; i < 8; ++i) {
        out.D[i] = Le32(d + 4 * i);
        out.A[i] = Le32(a + 4 * i);
    }
}

// The active stack pointer is A7; the inactive one is kept apart.
void SettleStacks(m68k::Registers& cpu)
{
    if (cpu.Sr & SupervisorBit)
        cpu.Ssp = cpu.A[7];
    else
        cpu.Usp = cpu.A[7];
}

// Code runs past the vectors and header (0x200), on a stack that is set.
bool LooksLikeM68k(const m68k::Registers& cpu)
{
    if ((cpu.Sr & ~SrBits) || (cpu.Pc & 1) || cpu.Pc >= 0x1000000 || cpu.Pc < 0x200 || cpu.A[7] == 0)
        return false;
    const bool inRom = cpu.Pc < CartridgeEnd, inRam = cpu.Pc >= WorkRamStart;
    const uint32_t stack = (cpu.Sr & SupervisorBit) ? cpu.Ssp : cpu.Usp;
    return (inRom || inRam) && cpu.A[7] == stack;
}

m68k::Registers ReadGpgxM68k(const uint8_t* p)
{
    m68k::Registers cpu;
    ReadRegisters(p, p + 32, cpu);
    cpu.Pc = Le32(p + 64) & 0xFFFFFF;
    cpu.Sr = Le16(p + 68);
    cpu.Usp = Le32(p + 70);
    cpu.Ssp = Le32(p + 74);
    cpu.Stopped = Le32(p + gpgx::M68kStopped) != 0;
    return cpu;
}

// The Z80 of a Genecyst-layout file. R, IFF2, the interrupt mode and the
// halt state are not kept: IFF2 follows IFF1, and IM 1, which the console's
// sound drivers use (its INT answers 0xFF, an RST 38h in IM 0 too).
void ReadGenecystZ80(const uint8_t* b, machine::Moment& out)
{
    z80::Registers& z = out.Z80Registers;
    const size_t pairs[] = {gst::Z80Af, gst::Z80Bc, gst::Z80De, gst::Z80Hl};
    uint16_t* main[] = {&z.af, &z.bc, &z.de, &z.hl};
    uint16_t* shadow[] = {&z.af_, &z.bc_, &z.de_, &z.hl_};
    for (size_t i = 0; i < 4; ++i) {
        *main[i] = Le16(b + pairs[i]);
        *shadow[i] = Le16(b + pairs[i] + gst::Z80Shadow);
    }
    z.ix = Le16(b + gst::Z80Ix);
    z.iy = Le16(b + gst::Z80Iy);
    z.pc = Le16(b + gst::Z80Pc);
    z.sp = Le16(b + gst::Z80Sp);
    z.i = b[gst::Z80I];
    z.iff1 = z.iff2 = b[gst::Z80Iff1] != 0;
    z.im = 1;
    out.Z80Kept = true;
}

// Part I's timer registers; the counters as loading them leaves them, each
// a whole period from the moment.
void ReadGenecystYm(const uint8_t* b, machine::YmState& ym)
{
    machine::YmTimers& t = ym.Timers;
    const uint8_t* regs = b + gst::YmRegs;
    t.A = static_cast<uint16_t>(regs[0x24] << 2 | (regs[0x25] & 3));
    t.B = regs[0x26];
    t.Mode = regs[0x27];
    t.CounterA = machine::YmPeriodA(t.A);
    t.CounterB = machine::YmPeriodB(t.B);
}

// What this tool's writer keeps beside the layout: the rest of the Z80, both
// CPUs' clocks, the bus's refresh and the YM2612's counters.
void TakeGenecystSpare(const spare::Fields& f, machine::Moment& out)
{
    z80::Registers& z = out.Z80Registers;
    z.iff2 = f.Z80.iff2;
    z.im = f.Z80.im;
    z.r = f.Z80.r;
    z.wz = f.Z80.wz;
    z.ei = f.Z80.ei;
    z.p = f.Z80.p;
    z.q = f.Z80.q;
    z.prefix = f.Z80.prefix;
    // The layout's PC stands on the HALT.
    z.halted = f.Z80.halted;
    if (z.halted)
        ++z.pc;
    out.Z80Interrupt = f.Interrupt;
    out.Z80ClockAhead = f.Z80ClockAhead;
    out.Lead = f.Lead;
    out.RefreshIn = f.RefreshIn;
    const machine::YmTimers kept = out.Ym.Timers;
    out.Ym = f.Ym;
    out.Ym.Timers.A = kept.A;
    out.Ym.Timers.B = kept.B;
    out.Ym.Timers.Mode = kept.Mode;
}

// The Z80 of a Genesis Plus GX state, at p, when its fields hold what a Z80
// can; the 68000 block before it gives the other clock.
void ReadGpgxZ80(const uint8_t* p, const uint8_t* m68kBlock, machine::Moment& out)
{
    if (p[gpgx::Z80Iff1] > 1 || p[gpgx::Z80Iff2] > 1 || p[gpgx::Z80Halt] > 1 || p[gpgx::Z80Im] > 2)
        return;
    z80::Registers& z = out.Z80Registers;
    uint16_t* fields[] = {&z.pc, &z.sp, &z.af,  &z.bc,  &z.de,  &z.hl, &z.ix,
                          &z.iy, &z.wz, &z.af_, &z.bc_, &z.de_, &z.hl_};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = Le16(p + 4 * i);
    z.r = static_cast<uint8_t>((p[gpgx::Z80R] & 0x7F) | (p[gpgx::Z80R2] & 0x80));
    z.iff1 = p[gpgx::Z80Iff1];
    z.iff2 = p[gpgx::Z80Iff2];
    z.im = p[gpgx::Z80Im];
    z.i = p[gpgx::Z80I];
    z.ei = p[gpgx::Z80AfterEi] != 0;
    // That core keeps a halted Z80's PC on the HALT; here it is past it.
    z.halted = p[gpgx::Z80Halt] != 0;
    if (z.halted)
        ++z.pc;
    out.Z80Kept = true;
    out.Z80Interrupt = p[gpgx::Z80Irq] != 0;
    // Both counters are master clocks of the same frame.
    out.Z80ClockAhead = Z80Lead(Le32(p + gpgx::Z80Cycles), Le32(m68kBlock + gpgx::M68kCycles));
}

// What this tool's writer keeps beside the layout: the flags the Z80's last
// instruction left, how long the YM2612 stays busy, when the bus refreshes.
void TakeGpgxSpare(const spare::Fields& f, machine::Moment& out)
{
    if (out.Z80Kept) {
        out.Z80Registers.p = f.Z80.p;
        out.Z80Registers.q = f.Z80.q;
        out.Z80Registers.prefix = f.Z80.prefix;
    }
    if (out.YmKept)
        out.Ym.BusyClocks = f.Ym.BusyClocks;
    out.RefreshIn = f.RefreshIn;
}

// The YM2612's general state at p, when its timers hold what the chip's can.
bool ReadGpgxYmGeneral(const uint8_t* p, machine::YmState& ym)
{
    const auto i32 = [p](size_t at) { return static_cast<int32_t>(Le32(p + at)); };
    const int32_t ta = i32(gpgx::YmTa), tb = i32(gpgx::YmTb), tac = i32(gpgx::YmTac), tbc = i32(gpgx::YmTbc);
    const uint32_t mode = Le32(p + gpgx::YmMode);
    const uint16_t address = Le16(p + gpgx::YmAddress);
    const bool fits = ta >= 0 && ta < 1024 && i32(gpgx::YmTal) == machine::YmPeriodA(static_cast<uint16_t>(ta)) &&
                      tb >= 0 && tb < 256 && i32(gpgx::YmTbl) == machine::YmPeriodB(static_cast<uint8_t>(tb)) &&
                      tac >= 0 && tac <= machine::YmPeriodA(0) && tbc >= 0 && tbc <= machine::YmPeriodB(0) &&
                      mode <= 0xFF && address <= 0x1FF && p[gpgx::YmStatus] <= 3;
    if (!fits)
        return false;
    ym.Timers = {
        static_cast<uint16_t>(ta), static_cast<uint8_t>(tb), static_cast<uint8_t>(mode), p[gpgx::YmStatus], tac, tbc};
    ym.Address = address;
    return true;
}

// The YM2612 in the sound block before the 68000's at m68kAt: with the byte
// that chooses the core before its context (0: this one), or without, in a
// build that has only this core. The block ends with where the chip's next
// sample starts, one clock before its timers count it.
bool ReadGpgxYm(std::span<const uint8_t> bytes, size_t m68kAt, machine::YmState& ym)
{
    const size_t sampleAt = m68kAt - gpgx::SampleStartSize;
    for (const size_t choice : {gpgx::SoundChoiceSize, size_t{0}}) {
        const size_t at = gpgx::Sound + choice + gpgx::YmGeneral;
        if (at + gpgx::YmGeneralSize > sampleAt || (choice && bytes[gpgx::Sound] != 0) ||
            !ReadGpgxYmGeneral(bytes.data() + at, ym))
            continue;
        const int32_t start = static_cast<int32_t>(Le32(bytes.data() + sampleAt));
        ym.NextSample = start >= 0 && start < spare::SampleLimit ? start + 1 : machine::YmSampleClocks;
        return true;
    }
    return false;
}

// The chunk with id in a PicoDrive stream, or an empty span.
std::span<const uint8_t> FindPicoChunk(std::span<const uint8_t> bytes, uint8_t id)
{
    for (size_t at = pico::Header; at + pico::ChunkHeader <= bytes.size();) {
        const uint8_t chunk = bytes[at];
        const uint32_t length = Le32(bytes.data() + at + 1);
        const size_t start = at + pico::ChunkHeader;
        if ((chunk == pico::End && length == 0) || length > bytes.size() - start)
            return {};
        if (chunk == id)
            return bytes.subspan(start, length);
        at = start + length;
    }
    return {};
}

// A, F, B, C, D, E, H, L as pairs.
void ReadPicoPairs(const uint8_t* p, uint16_t& af, uint16_t& bc, uint16_t& de, uint16_t& hl)
{
    af = static_cast<uint16_t>(p[0] << 8 | p[1]);
    bc = static_cast<uint16_t>(p[2] << 8 | p[3]);
    de = static_cast<uint16_t>(p[4] << 8 | p[5]);
    hl = static_cast<uint16_t>(p[6] << 8 | p[7]);
}

void ReadPicoZ80(std::span<const uint8_t> z, machine::Moment& out)
{
    if (z.size() < pico::Z80Size || !std::equal(z.begin(), z.begin() + 4, "Z80a") || z[pico::Im] > 2)
        return;
    z80::Registers& r = out.Z80Registers;
    ReadPicoPairs(z.data() + pico::Main, r.af, r.bc, r.de, r.hl);
    ReadPicoPairs(z.data() + pico::Shadow, r.af_, r.bc_, r.de_, r.hl_);
    r.i = z[pico::I];
    r.r = z[pico::R];
    r.ix = Le16(z.data() + pico::Ix);
    r.iy = Le16(z.data() + pico::Iy);
    r.sp = Le16(z.data() + pico::Sp);
    r.pc = Le16(z.data() + pico::Z80Pc);
    r.halted = z[pico::Halted] != 0;
    r.iff1 = z[pico::Iff1] != 0;
    r.iff2 = z[pico::Iff2] != 0;
    r.im = z[pico::Im];
    out.Z80Kept = true;
}

}  // namespace

void ClearCpuPart(machine::Moment& out)
{
    out.M68k = {};
    out.Vdp = {.CommandKnown = false};
    out.HIntCounterKept = false;
    out.Ram.fill(0);
    out.Z80Ram.fill(0);
    out.Z80 = {};
    out.Z80Registers = {};
    out.Z80Kept = false;
    out.Z80ClockAhead = 0;
    out.Z80Interrupt = false;
    out.Ym = {};
    out.YmKept = false;
    out.StartLine = machine::Moment::BlankStart;
    out.Lead = 0;
    out.RefreshIn = 0;
}

void TakeStacks(m68k::Registers& cpu, uint32_t otherSp)
{
    cpu.Ssp = (cpu.Sr & SupervisorBit) ? cpu.A[7] : otherSp;
    cpu.Usp = (cpu.Sr & SupervisorBit) ? otherSp : cpu.A[7];
}

int32_t Z80Lead(int64_t z80Clock, int64_t m68kClock)
{
    const int64_t ahead = z80Clock - m68kClock;
    return ahead > -machine::ClocksPerLine && ahead < machine::ClocksPerLine ? static_cast<int32_t>(ahead) : 0;
}

void StandAtVInt(machine::Moment& out, uint8_t reg12)
{
    out.StartLine = machine::Moment::BlankStart;
    out.Lead = machine::VIntDelayClocks(reg12 & 1);
    out.Vdp.VIntPending = true;
}

CpuPartResult ReadPicoDriveCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error)
{
    const std::span<const uint8_t> cpu = FindPicoChunk(bytes, pico::M68k);
    const std::span<const uint8_t> ram = FindPicoChunk(bytes, pico::Ram);
    if (bytes.size() < pico::Header || cpu.size() < pico::M68kSize || ram.size() < 0x10000) {
        error = "the PicoDrive state has no whole 68000 and RAM chunks: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    ClearCpuPart(out);
    m68k::Registers& m = out.M68k;
    ReadRegisters(cpu.data(), cpu.data() + 32, m);
    m.Pc = Le32(cpu.data() + pico::Pc) & 0xFFFFFF;
    m.Sr = Le16(cpu.data() + pico::Sr);
    TakeStacks(m, Le32(cpu.data() + pico::OtherSp));
    m.Stopped = cpu[pico::Stopped] != 0;
    // Host-order words: swap each pair for the 68000's order.
    for (size_t i = 0; i < out.Ram.size(); i += 2) {
        out.Ram[i] = ram[i + 1];
        out.Ram[i + 1] = ram[i];
    }
    const std::span<const uint8_t> zram = FindPicoChunk(bytes, pico::ZRam);
    if (zram.size() >= out.Z80Ram.size())
        std::copy_n(zram.begin(), out.Z80Ram.size(), out.Z80Ram.begin());
    const std::span<const uint8_t> misc = FindPicoChunk(bytes, pico::Misc);
    if (misc.size() >= pico::MiscSize) {
        out.Z80.BusRequested = misc[pico::Z80Run] == 0;
        out.Z80.ResetReleased = misc[pico::Z80Reset] == 0;
        out.Z80.Bank = (static_cast<uint32_t>(Le16(misc.data() + pico::Bank)) & 0x1FF) << 15;
    }
    ReadPicoZ80(FindPicoChunk(bytes, pico::Z80), out);
    // Handed out between frames, at the end of the frame's last line.
    out.StartLine = machine::Moment::BlankStart;
    if (!CheckM68k(m, error))
        return CpuPartResult::Invalid;
    return CpuPartResult::Ok;
}

bool CheckM68k(const m68k::Registers& cpu, std::string& error)
{
    if (cpu.Sr & ~SrBits) {
        error = "SR " + Hex(cpu.Sr, 4) + " has bits the 68000 does not have";
        return false;
    }
    if (cpu.Pc & 1) {
        error = "PC " + Hex(cpu.Pc, 6) + " is odd";
        return false;
    }
    if (cpu.Pc >= CartridgeEnd && cpu.Pc < WorkRamStart) {
        error = "PC " + Hex(cpu.Pc, 6) + " is neither in the ROM nor in RAM";
        return false;
    }
    return true;
}

bool CheckPcInRom(const m68k::Registers& cpu, const std::string& romName, size_t romSize, std::string& error)
{
    if (cpu.Pc >= CartridgeEnd || cpu.Pc < romSize)
        return true;
    error =
        "PC " + Hex(cpu.Pc, 6) + " is past the end of the ROM " + romName + " (" + std::to_string(romSize) + " bytes)";
    return false;
}

CpuPartResult ReadGenecystCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error)
{
    if (bytes.size() < gst::M68kRam + 0x10000) {
        error = "the state ends at byte " + std::to_string(bytes.size()) + ", before its 68000 RAM: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    const uint8_t* b = bytes.data();
    ClearCpuPart(out);
    ReadRegisters(b + gst::D, b + gst::A, out.M68k);
    out.M68k.Pc = Le32(b + gst::Pc) & 0xFFFFFF;
    out.M68k.Sr = Le16(b + gst::Sr);
    out.M68k.Usp = Le32(b + gst::Usp);
    out.M68k.Ssp = Le32(b + gst::Ssp);
    bool any = out.M68k.Pc || out.M68k.Usp || out.M68k.Ssp;
    for (size_t i = 0; i < 8; ++i)
        any |= out.M68k.D[i] || out.M68k.A[i];
    if (!any) {
        error = "the state's 68000 registers are all zero: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    SettleStacks(out.M68k);
    std::copy_n(b + gst::Z80Ram, out.Z80Ram.size(), out.Z80Ram.begin());
    std::copy_n(b + gst::M68kRam, out.Ram.size(), out.Ram.begin());
    out.Z80.ResetReleased = b[gst::Z80Running] != 0;
    out.Z80.BusRequested = b[gst::Z80BusHeld] != 0;
    out.Z80.Bank = Le32(b + gst::Z80Bank) & 0xFF8000;
    ReadGenecystZ80(b, out);
    ReadGenecystYm(b, out.Ym);
    out.YmKept = true;
    if (const std::optional<spare::Fields> kept = spare::Read(b + gst::Spare))
        TakeGenecystSpare(*kept, out);
    // Saved at the start of the vertical blank, before its V-interrupt.
    out.StartLine = machine::Moment::BlankStart;
    if (!CheckM68k(out.M68k, error))
        return CpuPartResult::Invalid;
    return CpuPartResult::Ok;
}

CpuPartResult ReadGenesisPlusGxCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error)
{
    if (!StartsWith(bytes, "GENPLUS-GX") || bytes.size() < gpgx::InternalsEnd) {
        error = "not a Genesis Plus GX Mega Drive state, or cut before its VDP block: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    const uint8_t* b = bytes.data();
    // The 68000 block: where the usual build puts it, else the first place
    // past the VDP block that passes the checks.
    size_t at = 0;
    const size_t last = std::min(bytes.size(), gpgx::SearchEnd);
    if (gpgx::M68kUsual + gpgx::M68kSize <= bytes.size() && LooksLikeM68k(ReadGpgxM68k(b + gpgx::M68kUsual)))
        at = gpgx::M68kUsual;
    for (size_t p = gpgx::InternalsEnd; at == 0 && p + gpgx::M68kSize <= last; ++p)
        if (LooksLikeM68k(ReadGpgxM68k(b + p)))
            at = p;
    if (at == 0) {
        error = "no 68000 block passes the checks (PC even in ROM or RAM, SR, A7) in this Genesis Plus GX state";
        return CpuPartResult::Invalid;
    }
    ClearCpuPart(out);
    out.M68k = ReadGpgxM68k(b + at);
    // Host-order words: swap each pair for the 68000's order.
    for (size_t i = 0; i < out.Ram.size(); i += 2) {
        out.Ram[i] = b[gpgx::Ram + i + 1];
        out.Ram[i + 1] = b[gpgx::Ram + i];
    }
    std::copy_n(b + gpgx::Z80Ram, out.Z80Ram.size(), out.Z80Ram.begin());
    out.Z80.ResetReleased = b[gpgx::Z80State] & 1;
    out.Z80.BusRequested = b[gpgx::Z80State] & 2;
    out.Z80.Bank = Le32(b + gpgx::Z80Bank) & 0xFF8000;
    if (at + gpgx::M68kSize + gpgx::Z80Read <= bytes.size())
        ReadGpgxZ80(b + at + gpgx::M68kSize, b + at, out);
    out.YmKept = ReadGpgxYm(bytes, at, out.Ym);
    if (bytes.size() >= gpgx::StateSize)
        if (const std::optional<spare::Fields> kept = spare::Read(b + gpgx::Spare))
            TakeGpgxSpare(*kept, out);

    // The sprite cache is the chip loader's, read from the same block.
    machine::VdpInternals& v = out.Vdp;
    v.CommandKnown = true;
    v.Address = Le16(b + gpgx::Addr);
    v.Code = b[gpgx::Code] & 0x3F;
    v.Pending = b[gpgx::Pending] != 0;
    v.TakeStatus(Le16(b + gpgx::Status));
    v.HIntCounter = b[gpgx::HCounter];
    out.HIntCounterKept = true;
    v.HIntPending = b[gpgx::HintPending] != 0;
    v.VIntPending = b[gpgx::VintPending] != 0;
    // Handed out at the end of active line 223: the vertical blank is next.
    out.StartLine = machine::Moment::BlankStart;
    const uint32_t lead = Le32(b + at + gpgx::M68kCycles);
    out.Lead = lead < gpgx::LeadLimit ? static_cast<int>(lead) : 0;
    return CpuPartResult::Ok;
}

CpuPartResult ReadCpuPart(StateFormat format, std::span<const uint8_t> bytes, machine::Moment& out, std::string& error)
{
    switch (format) {
    case StateFormat::GenesisPlusGx: return ReadGenesisPlusGxCpuPart(bytes, out, error);
    case StateFormat::BlastEm: return ReadBlastEmCpuPart(bytes, out, error);
    case StateFormat::Genecyst:
    case StateFormat::GensGs7: return ReadGenecystCpuPart(bytes, out, error);
    case StateFormat::PicoDrive: return ReadPicoDriveCpuPart(bytes, out, error);
    case StateFormat::Mednafen: return ReadMednafenCpuPart(bytes, out, error);
    default: error = "this kind of state keeps no 68000 state"; return CpuPartResult::NoCpuState;
    }
}

}  // namespace formats
