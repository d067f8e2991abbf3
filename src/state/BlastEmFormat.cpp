// BlastEm native states (serialize.c): "BLSTSZ" and two ident bytes, then
// sections of a big-endian 16-bit id and 32-bit size. Section 3 is the VDP
// (vdp_serialize in vdp.c):
//   1 byte  section version (a first byte of 64 is a version 0 section that
//           starts with the VRAM size)
//   1 byte  VRAM size in KiB
//   VRAM as the chip holds it, CRAM 64 words, VSRAM 40 words (version 1) or
//   64 words (later), every word big-endian, 320 bytes of sprite cache, then
//   registers 0 to 23.
// The cache holds bytes 0-3 of each of the 80 entries, 4 bytes an entry, in
// the chip's byte order.
// The 68000, Z80 and bus sections (genesis.c genesis_serialize, m68k_core.c
// or m68k_util.c m68k_serialize, z80_to_x86.c or z80_util.c z80_serialize),
// every value big-endian:
//   1  68000: D0-D7, A0-A7, the other stack pointer, PC (u32 each), SR u16,
//      its master clock u32, the next interrupt's clock u32, three bytes
//      (85 bytes); the newer core adds the prefetch u16, stopped u8 and two
//      bytes (90 bytes). The older core saves the five condition-code bits
//      C first (bit 4) to X (bit 0), the newer in the 68000's own order.
//   2  Z80: C B E D L H, IX low and high, IY low and high, I, R, A, F, the
//      same 14 for the shadow set (IX, IY, I and R zero there), PC u16,
//      SP u16, IM, IFF1, IFF2, an NMI byte, the bus acknowledge, then u32
//      master clocks: its own, two interrupt times, the INT pulse's start
//      and end, the NMI's (61 bytes).
//   4  YM2612 (ym2612.c ym_serialize): registers 0x21-0xB7 of part I and
//      0x30-0xB7 of part II, 24 operators of 10 bytes, 6 channels of 8, 6
//      bytes, then the timer control u8 (bits 0-1 run A and B, 2-3 their
//      flags, 6-7 a timer just started, which counts once before its
//      period), timer A u16 and B u8 (counting up to 1023 and 255; B a step
//      every 16 samples, the sample count in the high nibble of the next u8),
//      u16 and four bytes, the status u8 (bits 0-1 the flags), the register
//      latched u8 and its part u8.
//   6  bus arbiter: the Z80's reset held u8, its bus requested u8, the bank
//      register u16 (9 bits, A23-A15), then in later writers the last sync
//      and the DRAM refresh counter (u32 master clocks each).
//   10 work RAM: its size in KiB (64), then its words.
//   11 Z80 RAM: its size in KiB (8), then its bytes.
// After the VDP section's registers: the address u32 (A16-A0), a serial
// address u32, the code u8 (CD5-CD0), the FIFO's entry count u8 and its
// entries (12 bytes each), the flags u16 (high byte: bit 0 V-int pending,
// bit 1 H-int pending, bit 3 sprite collision, bit 5 even field; low byte:
// bit 0 sprite overflow, bit 4 second command word pending, bit 6 DMA
// running), the frame count u32, the V counter u16 (the line), the H slot
// u8 and the HV latch u16.
#include "machine/Timing.h"
#include "state/CpuPart.h"
#include "state/CpuPartParts.h"
#include "state/FormatParts.h"

#include <algorithm>
#include <optional>

namespace formats {
namespace {

constexpr size_t IdentSize = 8, SectionHeader = 6;
constexpr uint16_t M68kSection = 1, Z80Section = 2, VdpSection = 3, YmSection = 4, BusSection = 6, MainRamSection = 10,
                   SoundRamSection = 11;
constexpr size_t SpriteCacheEntries = 80, SpriteCache = 4 * SpriteCacheEntries;

struct Section {
    size_t At = 0, Size = 0;
};

enum class Found { Yes, Missing, Cut };

// The section of that id. Cut, with error set, when the list is cut short
// before it; Missing when the list ends without it.
Found FindSection(Bytes bytes, uint16_t wanted, std::string_view what, Section& found, std::string& error)
{
    size_t at = IdentSize;
    while (at < bytes.size()) {
        if (at + SectionHeader > bytes.size()) {
            Reaches(bytes, at + SectionHeader, what, "a section header", error);
            return Found::Cut;
        }
        const uint16_t id = Be16(bytes.data() + at);
        const size_t size = Be32(bytes.data() + at + 2);
        const size_t start = at + SectionHeader;
        if (size > bytes.size() - start) {
            Reaches(bytes, start + size, what, "section " + std::to_string(id), error);
            return Found::Cut;
        }
        if (id == wanted) {
            found = {start, size};
            return Found::Yes;
        }
        at = start + size;
    }
    return Found::Missing;
}

// The VDP section's version and where its parts start.
struct VdpLayout {
    unsigned Version = 0;
    size_t VramKiB = 64, VramAt = 1, CramAt = 0, VsramAt = 0, RegsAt = 0;
};

// section holds at least 2 bytes. A first byte of 64 is a version 0
// section, which starts with the VRAM size.
VdpLayout LayoutOf(Bytes section)
{
    VdpLayout l;
    const bool oldest = section[0] == 64;
    l.Version = oldest ? 0 : section[0];
    l.VramKiB = oldest ? 64 : section[1];
    l.VramAt = oldest ? 1 : 2;
    l.CramAt = l.VramAt + l.VramKiB * 1024;
    l.VsramAt = l.CramAt + 128;
    l.RegsAt = l.VsramAt + (l.Version > 1 ? 128 : 80) + SpriteCache;
    return l;
}

namespace m68k_part {
constexpr size_t D = 0, A = 32, OtherSp = 64, Pc = 68, Sr = 72, Clock = 74, Stopped = 87;
constexpr size_t RegistersSize = Sr + 2, NewCoreSize = 90;  // the older core's is 85 bytes
}  // namespace m68k_part

namespace z80_part {
constexpr size_t Shadow = 14, A = 12, F = 13, Ix = 6, Iy = 8, I = 10, R = 11, Pc = 28, Sp = 30, Im = 32, Iff1 = 33,
                 Iff2 = 34, Clock = 37, PulseStart = 49, PulseEnd = 53, Size = 61;
}  // namespace z80_part

namespace vdp_part {
// From the end of the registers.
constexpr size_t Address = 0, Code = 8, FifoCount = 9, Fifo = 10, FifoEntry = 12, FifoLimit = 4;
// From the end of the FIFO's entries.
constexpr size_t Flags = 0, VCounter = 6, HvLatch = 9, End = 11;
constexpr uint16_t VIntPending = 0x100, HIntPending = 0x200, Collision = 0x800, EvenField = 0x2000;
constexpr uint16_t Overflow = 0x01, CommandPending = 0x10, DmaRunning = 0x40;
}  // namespace vdp_part

namespace ym_part {
constexpr size_t Part1 = 0, Part2 = Part1 + 0xB8 - 0x21, Operators = Part2 + 0xB8 - 0x30;
constexpr size_t Control = Operators + 24 * 10 + 6 * 8 + 6, TimerA = Control + 1, TimerB = Control + 3,
                 SubTimerB = Control + 4, Status = Control + 11, Register = Control + 12, Part = Control + 13,
                 Size = Control + 14;
constexpr uint8_t StartedA = 0x40, StartedB = 0x80;
// A part I register's place in the section.
constexpr size_t Reg(uint8_t reg) { return Part1 + reg - 0x21; }
}  // namespace ym_part

namespace bus_part {
constexpr size_t Reset = 0, BusRequest = 1, Bank = 2, Refresh = 8, Size = 4, WithRefresh = 12;
// The refresh counter counts master clocks up to one period of 128 68000 cycles.
constexpr uint32_t RefreshPeriod = machine::RefreshPeriodCycles * machine::M68kDivider;
}  // namespace bus_part

// The older core's SR: C in bit 4 to X in bit 0.
uint16_t ReverseFlags(uint16_t sr)
{
    uint16_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (sr & (1 << bit))
            flags = static_cast<uint16_t>(flags | (1 << (4 - bit)));
    return static_cast<uint16_t>((sr & ~0x1F) | flags);
}

// The 68000 section; returns its master clock (0 when not kept).
int64_t ReadM68k(Bytes cpu, m68k::Registers& m)
{
    using namespace m68k_part;
    const uint8_t* p = cpu.data();
    for (size_t i = 0; i < 8; ++i) {
        m.D[i] = Be32(p + D + 4 * i);
        m.A[i] = Be32(p + A + 4 * i);
    }
    m.Pc = Be32(p + Pc) & 0xFFFFFF;
    const bool newCore = cpu.size() >= NewCoreSize;
    m.Sr = newCore ? Be16(p + Sr) : ReverseFlags(Be16(p + Sr));
    TakeStacks(m, Be32(p + OtherSp));
    m.Stopped = newCore && p[Stopped] != 0;
    return cpu.size() >= Clock + 4 ? Be32(p + Clock) : 0;
}

// Each pair from its low byte at lowAt and high byte at highAt.
uint16_t Pair(const uint8_t* p, size_t highAt, size_t lowAt)
{
    return static_cast<uint16_t>(p[highAt] << 8 | p[lowAt]);
}

// The Z80 section, when whole and holding what a Z80 can. BlastEm keeps no
// halt state: a halted Z80's PC stands on its HALT, which runs again.
void ReadZ80(Bytes z80, int64_t m68kClock, machine::Moment& out)
{
    using namespace z80_part;
    const uint8_t* p = z80.data();
    if (z80.size() < Size || p[Im] > 2 || p[Iff1] > 1 || p[Iff2] > 1)
        return;
    z80::Registers& r = out.Z80Registers;
    uint16_t* main[] = {&r.bc, &r.de, &r.hl};
    uint16_t* shadow[] = {&r.bc_, &r.de_, &r.hl_};
    for (size_t i = 0; i < 3; ++i) {
        *main[i] = Pair(p, 2 * i + 1, 2 * i);
        *shadow[i] = Pair(p + Shadow, 2 * i + 1, 2 * i);
    }
    r.af = Pair(p, A, F);
    r.af_ = Pair(p + Shadow, A, F);
    r.ix = Pair(p, Ix + 1, Ix);
    r.iy = Pair(p, Iy + 1, Iy);
    r.i = p[I];
    r.r = p[R];
    r.pc = Be16(p + Pc);
    r.sp = Be16(p + Sp);
    r.im = p[Im];
    r.iff1 = p[Iff1] != 0;
    r.iff2 = p[Iff2] != 0;
    out.Z80Kept = true;
    const uint32_t clock = Be32(p + Clock);
    out.Z80ClockAhead = Z80Lead(clock, m68kClock);
    out.Z80Interrupt = Be32(p + PulseStart) <= clock && clock < Be32(p + PulseEnd);
}

// The YM2612's timers, flags and latched register, when they hold what the
// chip's can.
void ReadYm(Bytes ym, machine::Moment& out)
{
    using namespace ym_part;
    if (ym.size() < Size)
        return;
    const uint8_t* p = ym.data();
    const uint16_t a = Be16(p + TimerA);
    if (a > 1023)
        return;
    machine::YmTimers& t = out.Ym.Timers;
    t.A = static_cast<uint16_t>(p[Reg(0x24)] << 2 | (p[Reg(0x25)] & 3));
    t.B = p[Reg(0x26)];
    t.Mode = static_cast<uint8_t>((p[Control] & 0x0F) | (p[Reg(0x27)] & 0xC0));
    t.Status = p[Status] & 3;
    // Samples to each overflow: A steps every sample, B every 16th (when
    // the sample count wraps); a timer just started counts once more.
    t.CounterA =
        (p[Control] & 1) ? ((p[Control] & StartedA) ? 1 + machine::YmPeriodA(t.A) : 1024 - a) : machine::YmPeriodA(t.A);
    const int toStep = (16 - (p[SubTimerB] >> 4)) % 16 + 1;
    t.CounterB = (p[Control] & 2) ? toStep + 16 * ((p[Control] & StartedB) ? 255 - t.B : 255 - p[TimerB])
                                  : machine::YmPeriodB(t.B);
    out.Ym.Address = static_cast<uint16_t>(p[Register] | (p[Part] ? 0x100 : 0));
    out.YmKept = true;
}

// The bus arbiter: the Z80's lines and bank, and the refresh where kept.
void ReadBus(Bytes bus, machine::Moment& out)
{
    using namespace bus_part;
    if (bus.size() < Size)
        return;
    out.Z80.ResetReleased = bus[Reset] == 0;
    out.Z80.BusRequested = bus[BusRequest] != 0;
    out.Z80.Bank = static_cast<uint32_t>(Be16(bus.data() + Bank) & 0x1FF) << 15;
    if (bus.size() >= WithRefresh) {
        const uint32_t since = Be32(bus.data() + Refresh) % RefreshPeriod;
        out.RefreshIn = static_cast<int>((RefreshPeriod - since + machine::M68kDivider - 1) / machine::M68kDivider);
    }
}

// The VDP's internals after its registers, and where in the frame the
// moment falls: a save waits for the frame's end, the first blank line; one
// taken elsewhere stands at the start of its line.
// Where the VDP's internals stand after its registers: at, the address,
// code and FIFO; rest, the flags and counters after the FIFO's entries.
struct Internals {
    size_t At = 0, Rest = 0;
};

// False with error when the section is cut before them or its FIFO holds
// more entries than the chip's.
bool LocateInternals(Bytes section, std::string_view what, Internals& in, std::string& error)
{
    using namespace vdp_part;
    in.At = LayoutOf(section).RegsAt + 24;
    if (!Reaches(section, in.At + Fifo, what, "the VDP's address and code", error))
        return false;
    const size_t fifo = section[in.At + FifoCount];
    if (fifo > FifoLimit) {
        error = std::string(what) + " holds " + std::to_string(fifo) + " FIFO entries; the VDP has 4";
        return false;
    }
    in.Rest = in.At + Fifo + fifo * FifoEntry;
    return Reaches(section, in.Rest + End, what, "the VDP's flags and counters", error);
}

// Where in the frame BlastEm saved, for --info: a save waits for the
// frame's end, at a 68000 instruction boundary.
std::string MomentText(Bytes section)
{
    using namespace vdp_part;
    Internals in;
    std::string unused;
    constexpr std::string_view boundary = ", at a 68000 instruction boundary";
    if (!LocateInternals(section, "", in, unused))
        return "start of V-blank (line 224)" + std::string(boundary);
    const uint8_t* regs = section.data() + LayoutOf(section).RegsAt;
    const unsigned line = Be16(section.data() + in.Rest + VCounter);
    if (line != static_cast<unsigned>(machine::ActiveLines(regs[1] & 8)))
        return "line " + std::to_string(line) + std::string(boundary);
    const bool raised = Be16(section.data() + in.Rest + Flags) & VIntPending;
    return "start of V-blank (line " + std::to_string(line) + ")" + std::string(boundary) +
           (raised ? ", its V-interrupt raised" : "");
}

bool ReadVdpInternals(Bytes section, std::string_view what, machine::Moment& out, std::string& error)
{
    using namespace vdp_part;
    Internals in;
    if (!LocateInternals(section, what, in, error))
        return false;
    const size_t at = in.At, rest = in.Rest;
    const uint8_t* regs = section.data() + LayoutOf(section).RegsAt;
    const uint16_t flags = Be16(section.data() + rest + Flags);
    machine::VdpInternals& v = out.Vdp;
    v.CommandKnown = true;
    v.Address = Be32(section.data() + at + Address) & 0x1FFFF;
    v.Code = section[at + Code] & 0x3F;
    v.Pending = flags & CommandPending;
    v.VIntPending = flags & VIntPending;
    v.HIntPending = flags & HIntPending;
    v.SpriteOverflow = flags & Overflow;
    v.SpriteCollision = flags & Collision;
    // reg 12 bit 1: interlace, whose second field is the odd one.
    v.OddFrame = (regs[12] & 2) && !(flags & EvenField);
    // reg 23 bits 7-6 = 2: a fill, which waits for its data-port write.
    v.FillPending = (v.Code & 0x20) && (regs[23] & 0xC0) == 0x80 && !(flags & DmaRunning);
    v.HvLatch = Be16(section.data() + rest + HvLatch);
    const unsigned line = Be16(section.data() + rest + VCounter);
    const unsigned active = static_cast<unsigned>(machine::ActiveLines(regs[1] & 8));
    out.StartLine = line < active ? static_cast<int>(line) : machine::Moment::BlankStart;
    if (line == active && v.VIntPending)
        StandAtVInt(out, regs[12]);
    return true;
}

// The RAM section of that id (a size byte in KiB, then the bytes), or an
// empty span when the state has none whole.
Found RamSection(Bytes bytes, uint16_t id, size_t size, std::string_view what, Bytes& ram, std::string& error)
{
    Section s;
    const Found found = FindSection(bytes, id, what, s, error);
    ram = found == Found::Yes && s.Size >= 1 + size && bytes[s.At] == size / 1024 ? bytes.subspan(s.At + 1, size)
                                                                                  : Bytes{};
    return found;
}

// What the state keeps besides the chip for a replay, in words: the parts
// whose sections stand whole before the list ends or is cut.
std::string KeptParts(Bytes bytes)
{
    constexpr std::pair<uint16_t, const char*> parts[] = {{M68kSection, "the 68000"},
                                                          {Z80Section, "the Z80"},
                                                          {BusSection, "the Z80's bus and bank"},
                                                          {MainRamSection, "work RAM"},
                                                          {SoundRamSection, "Z80 RAM"}};
    std::string kept;
    std::string unused;
    for (const auto& [id, name] : parts) {
        Section s;
        if (FindSection(bytes, id, "", s, unused) != Found::Yes)
            continue;
        kept += (kept.empty() ? "" : ", ") + std::string(name);
        if (id == M68kSection)
            kept += s.Size >= m68k_part::NewCoreSize ? " (newer core)" : " (older core)";
    }
    return kept.empty() ? "keeps no CPU part" : "keeps " + kept;
}

}  // namespace

bool LoadBlastEm(Bytes bytes, std::string_view what, LoadedState& out, std::string& error)
{
    Section vdp;
    if (!Reaches(bytes, IdentSize, what, "its ident", error))
        return false;
    const Found found = FindSection(bytes, VdpSection, what, vdp, error);
    if (found != Found::Yes) {
        if (found == Found::Missing)
            error = std::string(what) + " has no VDP section";
        return false;
    }
    const Bytes section = bytes.subspan(vdp.At, vdp.Size);
    const std::string inSection = std::string(what) + " VDP section (at byte " + std::to_string(vdp.At) + ")";
    if (!Reaches(section, 2, inSection, "its version and VRAM size", error))
        return false;
    const VdpLayout l = LayoutOf(section);
    const unsigned version = l.Version;
    if (l.VramKiB < 64) {
        error = inSection + " holds " + std::to_string(l.VramKiB) + " KiB of VRAM; a Mega Drive VDP has 64";
        return false;
    }
    if (!Reaches(section, l.RegsAt + 24, inSection, "its registers", error))
        return false;
    ChipMemories& chip = out.Chip;
    std::copy_n(section.data() + l.VramAt, chip.Vram.size(), chip.Vram.begin());
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = Be16(section.data() + l.CramAt + 2 * i);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = Be16(section.data() + l.VsramAt + 2 * i);
    std::copy_n(section.data() + l.RegsAt, chip.Registers.size(), chip.Registers.begin());
    TakeSpriteCache(section.subspan(l.RegsAt - SpriteCache, SpriteCache), SpriteCacheEntries, 4, 0, chip.SpriteCache);
    chip.HasSpriteCache = true;
    SetWhole(out, bytes.size());
    out.Info.Format = StateFormat::BlastEm;
    out.Info.FormatName = BlastEmName;
    out.Info.Version = "VDP section version " + std::to_string(version);
    out.Info.Details = "ident bytes " + Hex(bytes[6], 2) + " " + Hex(bytes[7], 2) + "; " + KeptParts(bytes);
    // A save waits for the first 68000 instruction boundary after the frame's
    // end, the start of line 224 (genesis.c, sync_components).
    out.Info.Moment = MomentText(section);
    return true;
}

CpuPartResult ReadBlastEmCpuPart(Bytes bytes, machine::Moment& out, std::string& error)
{
    constexpr std::string_view what = "the BlastEm state";
    Section cpu, vdp, z80, bus, ym;
    Bytes ram, zram;
    const Found hasCpu = FindSection(bytes, M68kSection, what, cpu, error);
    const Found hasRam = RamSection(bytes, MainRamSection, 0x10000, what, ram, error);
    if (hasCpu == Found::Cut || hasRam == Found::Cut)
        return CpuPartResult::Invalid;
    if (hasCpu == Found::Missing || cpu.Size < m68k_part::RegistersSize || ram.empty()) {
        error = "the BlastEm state has no whole 68000 and work RAM sections: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    ClearCpuPart(out);
    const int64_t m68kClock = ReadM68k(bytes.subspan(cpu.At, cpu.Size), out.M68k);
    std::copy_n(ram.begin(), out.Ram.size(), out.Ram.begin());
    // The Z80's sections, each where the state keeps it whole.
    const Found hasZram = RamSection(bytes, SoundRamSection, out.Z80Ram.size(), what, zram, error);
    const Found hasZ80 = FindSection(bytes, Z80Section, what, z80, error);
    const Found hasBus = FindSection(bytes, BusSection, what, bus, error);
    const Found hasYm = FindSection(bytes, YmSection, what, ym, error);
    if (hasZram == Found::Cut || hasZ80 == Found::Cut || hasBus == Found::Cut || hasYm == Found::Cut)
        return CpuPartResult::Invalid;
    if (!zram.empty())
        std::copy_n(zram.begin(), out.Z80Ram.size(), out.Z80Ram.begin());
    if (hasZ80 == Found::Yes)
        ReadZ80(bytes.subspan(z80.At, z80.Size), m68kClock, out);
    if (hasBus == Found::Yes)
        ReadBus(bytes.subspan(bus.At, bus.Size), out);
    if (hasYm == Found::Yes)
        ReadYm(bytes.subspan(ym.At, ym.Size), out);
    // The chip loader found the VDP section whole.
    if (FindSection(bytes, VdpSection, what, vdp, error) != Found::Yes || vdp.Size < 2 ||
        !ReadVdpInternals(bytes.subspan(vdp.At, vdp.Size), "the BlastEm state's VDP section", out, error))
        return CpuPartResult::Invalid;
    if (!CheckM68k(out.M68k, error))
        return CpuPartResult::Invalid;
    return CpuPartResult::Ok;
}

}  // namespace formats
