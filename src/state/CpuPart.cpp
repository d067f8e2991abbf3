// The CPU part of the formats that keep one. Genecyst layout: registers,
// Z80 state and both RAMs at fixed offsets, values low byte first. Genesis
// Plus GX: the core's variables copied whole in host order (little-endian
// here); the 68000 block follows a sound block whose size depends on the
// build, so it is looked for where it stands and checked. BlastEm: the
// 68000, RAM and Z80 sections of its serializer.
#include "state/CpuPart.h"

#include "state/FormatParts.h"

#include <algorithm>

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
constexpr size_t M68kUsual = 0x23414, M68kSize = 90, CyclesAt = 78, StoppedAt = 86;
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
    out.StartLine = machine::Moment::BlankStart;
}

uint16_t ReverseFlags(uint16_t sr)
{
    uint16_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (sr & (1 << bit))
            flags = static_cast<uint16_t>(flags | (1 << (4 - bit)));
    return static_cast<uint16_t>((sr & ~0x1F) | flags);
}

}  // namespace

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
    out.Z80.Bank = Le32(b + gpgx::Z80Bank);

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
    const uint32_t lead = Le32(b + at + gpgx::CyclesAt);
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
    case StateFormat::PicoDrive:
    case StateFormat::Mednafen:
        // These keep a 68000 part, whose fields and moment are not read here.
        error = std::string(format == StateFormat::PicoDrive ? "PicoDrive" : "Mednafen") +
                " states' 68000 part is not read (--rom replays Genecyst-layout, Genesis Plus GX and BlastEm "
                "states)";
        return CpuPartResult::Invalid;
    default: error = "this kind of state keeps no 68000 state"; return CpuPartResult::NoCpuState;
    }
}

}  // namespace formats
