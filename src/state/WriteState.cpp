// The writers of the two layouts other emulators load, at the offsets the
// readers take them from (GenesisPlusGxLayout.h, GenecystLayout.h, CpuPart.cpp).
#include "state/WriteState.h"

#include "state/GenecystLayout.h"
#include "state/GenesisPlusGxLayout.h"
#include "state/SpareRecord.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace formats {

namespace {

// 68000 SR bit 13: the supervisor stack is the one in use.
constexpr uint16_t SupervisorBit = 0x2000;

class Out {
public:
    explicit Out(std::vector<uint8_t>& bytes) : bytes_(bytes) {}
    void U8(size_t at, uint32_t v) { bytes_.at(at) = static_cast<uint8_t>(v); }
    void Le16(size_t at, uint32_t v)
    {
        U8(at, v);
        U8(at + 1, v >> 8);
    }
    void Le32(size_t at, uint32_t v)
    {
        Le16(at, v);
        Le16(at + 2, v >> 16);
    }
    void Text(size_t at, const char* text) { std::memcpy(&bytes_.at(at), text, std::strlen(text)); }
    template <class Bytes> void Copy(size_t at, const Bytes& from)
    {
        std::copy(from.begin(), from.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // Words in a little-endian host's order: each byte pair swapped.
    template <class Bytes> void Swapped(size_t at, const Bytes& from)
    {
        for (size_t i = 0; i + 1 < from.size(); i += 2) {
            U8(at + i, from[i + 1]);
            U8(at + i + 1, from[i]);
        }
    }

private:
    std::vector<uint8_t>& bytes_;
};

uint32_t InactiveStack(const m68k::Registers& cpu) { return (cpu.Sr & SupervisorBit) ? cpu.Usp : cpu.Ssp; }
uint32_t Usp(const m68k::Registers& cpu) { return (cpu.Sr & SupervisorBit) ? InactiveStack(cpu) : cpu.A[7]; }
uint32_t Ssp(const m68k::Registers& cpu) { return (cpu.Sr & SupervisorBit) ? cpu.A[7] : InactiveStack(cpu); }

// CRAM 0000BBB0GGG0RRR0 as Genesis Plus GX packs it: BBBGGGRRR.
uint16_t PackCram(uint16_t word)
{
    return static_cast<uint16_t>(((word >> 9) & 7) << 6 | ((word >> 5) & 7) << 3 | ((word >> 1) & 7));
}

}  // namespace

namespace gpgx {
namespace {

// The 68000 block where the usual build's sound block leaves it.
constexpr size_t M68k = M68kUsual, Z80 = M68k + M68kSize, Cartridge = Z80 + Z80Size;
constexpr size_t YmAt = Sound + SoundChoiceSize + YmGeneral, SampleStart = M68k - SampleStartSize;
static_assert(Psg + 124 == SampleStart, "the PSG's context ends where the sample clock starts");

// The I/O chip as reset: version (set again by the loader), the three data
// ports and their control registers clear, the serial ports idle.
constexpr uint8_t IoReset[0x10] = {0x20, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFB, 0, 0};

void WriteVdp(Out& out, const machine::Moment& m, bool pal)
{
    const vdp::VdpState& chip = m.Chip;
    // The sprite cache: each entry's first two words as kept, the rest from VRAM.
    for (size_t n = 0; n < 0x80; ++n)
        for (size_t k = 0; k < 8; ++k) {
            const uint8_t b = k < 4 ? chip.SpriteCache[8 * n + k] : chip.VramByte(chip.Regs.SpriteTable + 8 * n + k);
            out.U8(Sat + 8 * n + (k ^ 1), b);
        }
    out.Swapped(Vram, chip.Vram);
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        out.Le16(Cram + 2 * i, PackCram(chip.Cram[i]));
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        out.Le16(Vsram + 2 * i, chip.Vsram[i]);
    out.Copy(Regs, chip.Regs.Raw);

    const machine::VdpInternals& v = m.Vdp;
    out.Le16(Addr, v.Address & 0xFFFF);
    out.Le16(Addr + 2, v.Address & 0xC000);  // A15-A14 from the command's second word
    out.U8(Code, v.Code & 0x3F);
    out.U8(Pending, v.Pending);
    uint16_t status = machine::status::FifoEmpty | (pal ? machine::status::Pal : 0);
    status |= v.VIntPending ? machine::status::VInt : 0;
    status |= v.SpriteOverflow ? machine::status::Overflow : 0;
    status |= v.SpriteCollision ? machine::status::Collision : 0;
    status |= v.OddFrame ? machine::status::OddFrame : 0;
    out.Le16(Status, status);
    out.U8(HCounter, static_cast<uint32_t>(v.HIntCounter));
    out.U8(HintPending, v.HIntPending);
    out.U8(VintPending, v.VIntPending);
    out.Le32(CachedWrite, 0xFFFFFFFF);  // none
}

// The YM2612's timers, flags and latch in the sound block; the rest of the
// chip (its sound) stays zero, silent. Its next sample starts one clock
// before the timers count it.
void WriteYm(Out& out, const machine::YmState& ym)
{
    const machine::YmTimers& t = ym.Timers;
    out.Le16(YmAt + YmAddress, ym.Address);
    out.U8(YmAt + YmStatus, t.Status);
    out.Le32(YmAt + YmMode, t.Mode);
    out.Le32(YmAt + YmTa, t.A);
    out.Le32(YmAt + YmTal, 1024u - t.A);
    out.Le32(YmAt + YmTac, static_cast<uint32_t>(t.CounterA));
    out.Le32(YmAt + YmTb, t.B);
    out.Le32(YmAt + YmTbl, (256u - t.B) * 16);
    out.Le32(YmAt + YmTbc, static_cast<uint32_t>(t.CounterB));
    out.Le32(SampleStart, static_cast<uint32_t>(std::max(0, ym.NextSample - 1)));
}

// The PSG as its reset leaves it, silent: tone periods of one step (240
// master clocks) and the noise's of 16, each channel low, the latch on tone
// 2's attenuation, the noise register's top bit set. That core steps each
// channel by its period: zero periods would stall it.
void WritePsg(Out& out)
{
    constexpr uint32_t Step = 240;
    out.Le32(Psg + PsgLatch, 3);
    out.Le32(Psg + PsgNoise, 1u << 15);
    for (size_t i = 0; i < 4; ++i) {
        out.Le32(Psg + PsgPeriods + 4 * i, i < 3 ? Step : 16 * Step);
        out.Le32(Psg + PsgPolarity + 4 * i, 0xFFFFFFFF);  // -1
    }
}

void WriteM68k(Out& out, const machine::Moment& m)
{
    const m68k::Registers& cpu = m.M68k;
    for (size_t i = 0; i < 8; ++i) {
        out.Le32(M68k + 4 * i, cpu.D[i]);
        out.Le32(M68k + 32 + 4 * i, cpu.A[i]);
    }
    out.Le32(M68k + 64, cpu.Pc);
    out.Le16(M68k + 68, cpu.Sr);
    out.Le32(M68k + 70, Usp(cpu));
    out.Le32(M68k + 74, Ssp(cpu));
    out.Le32(M68k + M68kCycles, static_cast<uint32_t>(m.Lead));
    out.Le32(M68k + M68kStopped, cpu.Halted ? 2 : cpu.Stopped ? 1 : 0);
}

// The core keeps a halted Z80's PC on its HALT; its clock counts from the
// moment as the 68000's does.
void WriteZ80(Out& out, const machine::Moment& m)
{
    const z80::Registers& z = m.Z80Registers;
    const uint16_t pc = z.halted ? static_cast<uint16_t>(z.pc - 1) : z.pc;
    const uint16_t pairs[] = {pc, z.sp, z.af, z.bc, z.de, z.hl, z.ix, z.iy, z.wz, z.af_, z.bc_, z.de_, z.hl_};
    for (size_t i = 0; i < std::size(pairs); ++i)
        out.Le32(Z80 + 4 * i, pairs[i]);
    out.U8(Z80 + Z80R, z.r);
    out.U8(Z80 + Z80R2, z.r & 0x80);
    out.U8(Z80 + Z80Iff1, z.iff1);
    out.U8(Z80 + Z80Iff2, z.iff2);
    out.U8(Z80 + Z80Halt, z.halted);
    out.U8(Z80 + Z80Im, z.im);
    out.U8(Z80 + Z80I, z.i);
    out.U8(Z80 + Z80Irq, m.Z80Interrupt);  // 1: asserted
    out.U8(Z80 + Z80AfterEi, z.ei);
    out.Le32(Z80 + Z80Cycles, static_cast<uint32_t>(std::max(0, m.Lead + m.Z80ClockAhead)));
}

// Bank i of 0x000000-0x3FFFFF shows the ROM's 64 KiB bank i, the ROM
// mirrored over the next power of two of its size.
void WriteCartridge(Out& out, size_t romSize)
{
    size_t span = 0x10000;
    while (span < romSize && span < 0x400000)
        span <<= 1;
    for (size_t i = 0; i < 0x40; ++i)
        out.U8(Cartridge + i, i & ((span >> 16) - 1));
}

}  // namespace
}  // namespace gpgx

bool ParseWriteFormat(const std::string& word, WriteFormat& format)
{
    if (word == "gpgx")
        format = WriteFormat::GenesisPlusGx;
    else if (word == "genecyst")
        format = WriteFormat::Genecyst;
    else
        return false;
    return true;
}

std::vector<uint8_t> WriteGenesisPlusGxState(const machine::Moment& moment, const ConsoleFacts& console)
{
    std::vector<uint8_t> bytes(gpgx::StateSize, 0);
    Out out(bytes);
    out.Text(0, "GENPLUS-GX 1.7.6");
    out.Swapped(gpgx::Ram, moment.Ram);
    out.Copy(gpgx::Z80Ram, moment.Z80Ram);
    out.U8(gpgx::Z80State, (moment.Z80.ResetReleased ? 1 : 0) | (moment.Z80.BusRequested ? 2 : 0));
    out.Le32(gpgx::Z80Bank, moment.Z80.Bank);
    for (size_t i = 0; i < sizeof gpgx::IoReset; ++i)
        out.U8(gpgx::Io + i, gpgx::IoReset[i]);
    gpgx::WriteVdp(out, moment, console.Pal);
    gpgx::WriteYm(out, moment.Ym);
    gpgx::WritePsg(out);
    gpgx::WriteM68k(out, moment);
    gpgx::WriteZ80(out, moment);
    gpgx::WriteCartridge(out, console.RomSize);
    spare::Write(&bytes[gpgx::Spare], moment);
    return bytes;
}

namespace gst {
namespace {

// A halted Z80's PC on its HALT, which an emulator that keeps no halt state
// runs again.
void WriteZ80(Out& out, const machine::Moment& m)
{
    const z80::Registers& z = m.Z80Registers;
    const size_t slots[] = {Z80Af, Z80Bc, Z80De, Z80Hl};
    const uint16_t main[] = {z.af, z.bc, z.de, z.hl}, shadow[] = {z.af_, z.bc_, z.de_, z.hl_};
    for (size_t i = 0; i < std::size(slots); ++i) {
        out.Le16(slots[i], main[i]);
        out.Le16(slots[i] + Z80Shadow, shadow[i]);
    }
    out.Le16(Z80Ix, z.ix);
    out.Le16(Z80Iy, z.iy);
    out.Le16(Z80Pc, z.halted ? static_cast<uint16_t>(z.pc - 1) : z.pc);
    out.Le16(Z80Sp, z.sp);
    out.U8(Z80I, z.i);
    out.U8(Z80Iff1, z.iff1);
    out.U8(Z80Running, m.Z80.ResetReleased);
    out.U8(Z80BusHeld, m.Z80.BusRequested);
    out.Le32(Z80Bank, m.Z80.Bank);
    out.Copy(Z80Ram, m.Z80Ram);
}

// Part I's timer registers: 0x24-0x25 timer A, 0x26 timer B, 0x27 their
// mode. The chip's other registers (its sound) stay zero.
void WriteYm(Out& out, const machine::YmTimers& t)
{
    out.U8(YmRegs + 0x24, t.A >> 2);
    out.U8(YmRegs + 0x25, t.A & 3);
    out.U8(YmRegs + 0x26, t.B);
    out.U8(YmRegs + 0x27, t.Mode);
}

}  // namespace
}  // namespace gst

std::vector<uint8_t> WriteGenecystState(const machine::Moment& moment)
{
    std::vector<uint8_t> bytes(SaveStateSize, 0);
    Out out(bytes);
    out.Text(0, "GST\x40\xE0");
    const m68k::Registers& cpu = moment.M68k;
    for (size_t i = 0; i < 8; ++i) {
        out.Le32(gst::D + 4 * i, cpu.D[i]);
        out.Le32(gst::A + 4 * i, cpu.A[i]);
    }
    out.Le32(gst::Pc, cpu.Pc);
    out.Le16(gst::Sr, cpu.Sr);
    out.Le32(gst::Usp, Usp(cpu));
    out.Le32(gst::Ssp, Ssp(cpu));
    const vdp::VdpState& chip = moment.Chip;
    out.Copy(RegistersOffset, chip.Regs.Raw);
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        out.Le16(CramOffset + 2 * i, chip.Cram[i]);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        out.Le16(VsramOffset + 2 * i, chip.Vsram[i]);
    gst::WriteYm(out, moment.Ym.Timers);
    spare::Write(&bytes[gst::Spare], moment);
    gst::WriteZ80(out, moment);
    out.Copy(gst::M68kRam, moment.Ram);
    out.Copy(VramOffset, chip.Vram);
    return bytes;
}

std::vector<uint8_t> WriteState(WriteFormat format, const machine::Moment& moment, const ConsoleFacts& console)
{
    return format == WriteFormat::Genecyst ? WriteGenecystState(moment) : WriteGenesisPlusGxState(moment, console);
}

}  // namespace formats
