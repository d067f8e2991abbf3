// The CPU part of the formats that keep one. Genecyst layout: registers,
// Z80 state and both RAMs at fixed offsets, values low byte first. Genesis
// Plus GX: the core's variables copied whole in host order (little-endian
// here); the 68000 block follows a sound block whose size depends on the
// build, so it is looked for where it stands and checked. BlastEm: the
// 68000, RAM and Z80 sections of its serializer.
#include "state/CpuPart.h"

#include "state/FormatParts.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace formats {

namespace {

// 68000 SR: T bit 15, S bit 13, interrupt mask bits 10-8, X N Z V C bits 4-0.
constexpr uint16_t SrBits = 0xA71F;
constexpr uint16_t SupervisorBit = 0x2000;
// The 68000's map: the cartridge below 0x400000, work RAM from 0xE00000.
constexpr uint32_t CartridgeEnd = 0x400000, WorkRamStart = 0xE00000;

// Genecyst layout offsets.
namespace gst {
constexpr size_t D = 0x80, A = 0xA0, Pc = 0xC8, Sr = 0xD0, Usp = 0xD2, Ssp = 0xD6;
constexpr size_t Z80Running = 0x438, Z80BusHeld = 0x439, Z80Bank = 0x43C;
constexpr size_t Z80Ram = 0x474, M68kRam = 0x2478;
// The Z80: register pairs low byte first, each in a 4-byte slot; the shadow
// set 0x20 further on.
constexpr size_t Z80Af = 0x404, Z80Bc = 0x408, Z80De = 0x40C, Z80Hl = 0x410, Z80Ix = 0x414, Z80Iy = 0x418;
constexpr size_t Z80Pc = 0x41C, Z80Sp = 0x420, Z80Shadow = 0x20, Z80I = 0x434, Z80Iff1 = 0x436;
}  // namespace gst

// Genesis Plus GX 1.7.5+ offsets.
namespace gpgx {
constexpr size_t Ram = 0x10, Z80Ram = 0x10010, Z80State = 0x12010, Z80Bank = 0x12011;
// After the memories and registers: addr u16, addr_latch u16, code u8,
// pending u8, status u16, dmafill u32, fifo_idx u32, fifo 4 x u16, h_counter
// u8, hint_pending u8, vint_pending u8, dma_length u32, dma_type u8, dma_src
// u16, cached_write u32.
constexpr size_t Internals = 0x22545;
constexpr size_t Addr = Internals, Code = Internals + 4, Pending = Internals + 5, Status = Internals + 6;
constexpr size_t HCounter = Internals + 24, HintPending = Internals + 25, VintPending = Internals + 26;
constexpr size_t InternalsEnd = Internals + 38;
// The 68000: D0-D7, A0-A7, PC (u32 each), SR u16, USP u32, ISP u32, cycles
// u32, interrupt level u32, stopped u32.
constexpr size_t M68kUsual = 0x23414, M68kSize = 90, StoppedAt = 86, M68kCyclesAt = 78;
// The Z80 block right after the 68000's (a 64-bit build's struct): pc, sp,
// af, bc, de, hl, ix, iy, wz, af', bc', de', hl' (u32 slots, the pair in the
// low half), then r (bits 6-0 counted), r2 (bit 7), iff1, iff2, halt, im, i,
// the NMI and IRQ lines, after_ei, and the master-clock counter at 64.
constexpr size_t Z80Size = 68, Z80R = 52, Z80R2 = 53, Z80Iff1 = 54, Z80Iff2 = 55, Z80Halt = 56, Z80Im = 57;
constexpr size_t Z80I = 58, Z80AfterEi = 62, Z80Cycles = 64;
// The cycle count: master clocks past the moment the 68000's last
// instruction ended; more than a line's worth is not a lead this takes.
constexpr uint32_t LeadLimit = 3420;
constexpr size_t SearchEnd = 0x30000;
}  // namespace gpgx

// BlastEm sections: an 8-byte ident, then a big-endian u16 id and u32 size each.
namespace blastem {
constexpr size_t Ident = 8, Header = 6;
constexpr uint16_t M68k = 1, MainRam = 10, SoundRam = 11;
// The 68000: D0-D7, A0-A7, the other stack pointer, PC (u32 each), SR u16,
// then cycle counts. The five condition-code bits are saved C first (bit 4)
// to X (bit 0).
constexpr size_t M68kSize = 8 * 4 + 9 * 4 + 4 + 2;
}  // namespace blastem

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
    cpu.Stopped = Le32(p + gpgx::StoppedAt) != 0;
    return cpu;
}

// A section's bytes, or an empty span when the state has none.
std::span<const uint8_t> FindSection(std::span<const uint8_t> bytes, uint16_t wanted)
{
    size_t at = blastem::Ident;
    while (at + blastem::Header <= bytes.size()) {
        const uint16_t id = Be16(bytes.data() + at);
        const size_t size = Be32(bytes.data() + at + 2);
        const size_t start = at + blastem::Header;
        if (size > bytes.size() - start)
            return {};
        if (id == wanted)
            return bytes.subspan(start, size);
        at = start + size;
    }
    return {};
}

// Everything but the chip's memories, as a state that keeps none of it
// leaves it: no command latch known, the moment at the first blank line.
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
    out.Ym = {};
    out.YmKept = false;
    out.StartLine = machine::Moment::BlankStart;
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
    // Both counters are master clocks of the same frame.
    const int64_t ahead = static_cast<int64_t>(Le32(p + gpgx::Z80Cycles)) - Le32(m68kBlock + gpgx::M68kCyclesAt);
    out.Z80ClockAhead = std::abs(ahead) < 3420 ? static_cast<int32_t>(ahead) : 0;
}

uint16_t ReverseFlags(uint16_t sr)
{
    uint16_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (sr & (1 << bit))
            flags = static_cast<uint16_t>(flags | (1 << (4 - bit)));
    return static_cast<uint16_t>((sr & ~0x1F) | flags);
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
    const uint32_t otherSp = Le32(cpu.data() + pico::OtherSp);
    m.Ssp = (m.Sr & SupervisorBit) ? m.A[7] : otherSp;
    m.Usp = (m.Sr & SupervisorBit) ? otherSp : m.A[7];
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
    if (at + gpgx::M68kSize + gpgx::Z80Size <= bytes.size())
        ReadGpgxZ80(b + at + gpgx::M68kSize, b + at, out);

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
    const uint32_t lead = Le32(b + at + gpgx::M68kCyclesAt);
    out.Lead = lead < gpgx::LeadLimit ? static_cast<int>(lead) : 0;
    return CpuPartResult::Ok;
}

CpuPartResult ReadBlastEmCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error)
{
    const std::span<const uint8_t> cpu = FindSection(bytes, blastem::M68k);
    const std::span<const uint8_t> ram = FindSection(bytes, blastem::MainRam);
    if (cpu.size() < blastem::M68kSize || ram.size() < 1 + 0x10000 || ram[0] != 64) {
        error = "the BlastEm state has no whole 68000 and work RAM sections: no 68000 state";
        return CpuPartResult::NoCpuState;
    }
    ClearCpuPart(out);
    m68k::Registers& m = out.M68k;
    const uint8_t* p = cpu.data();
    for (size_t i = 0; i < 8; ++i) {
        m.D[i] = Be32(p + 4 * i);
        m.A[i] = Be32(p + 32 + 4 * i);
    }
    const uint32_t otherSp = Be32(p + 64);
    m.Pc = Be32(p + 68) & 0xFFFFFF;
    m.Sr = ReverseFlags(Be16(p + 72));
    m.Ssp = (m.Sr & SupervisorBit) ? m.A[7] : otherSp;
    m.Usp = (m.Sr & SupervisorBit) ? otherSp : m.A[7];
    std::copy_n(ram.data() + 1, out.Ram.size(), out.Ram.begin());
    const std::span<const uint8_t> sound = FindSection(bytes, blastem::SoundRam);
    if (sound.size() >= 1 + out.Z80Ram.size() && sound[0] == 8)
        std::copy_n(sound.data() + 1, out.Z80Ram.size(), out.Z80Ram.begin());
    // The VDP section's sprite cache is the chip loader's.
    out.StartLine = machine::Moment::BlankStart;
    if (!CheckM68k(m, error))
        return CpuPartResult::Invalid;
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
    case StateFormat::Mednafen:
        // It keeps a 68000 part, whose fields and moment are not read here.
        error = "Mednafen states' 68000 part is not read (--rom replays Genecyst-layout, Genesis Plus GX, BlastEm "
                "and PicoDrive states)";
        return CpuPartResult::Invalid;
    default: error = "this kind of state keeps no 68000 state"; return CpuPartResult::NoCpuState;
    }
}

}  // namespace formats
