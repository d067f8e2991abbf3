// The writers of the two layouts other emulators load. Offsets as the
// readers take them (CpuPart.cpp, GenesisPlusGxFormat.cpp, GenecystLayout.h).
#include "state/WriteState.h"

#include "state/GenecystLayout.h"

#include <algorithm>
#include <cstring>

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

namespace gpgx {
constexpr size_t StateSize = 0xFD000;  // the buffer the libretro core saves into and loads from
constexpr size_t Ram = 0x10, Z80Ram = 0x10010, Z80State = 0x12010, Z80Bank = 0x12011, Io = 0x12015;
constexpr size_t Sat = 0x12025, Vram = Sat + 0x400, Cram = Vram + 0x10000, Vsram = Cram + 0x80, Regs = Vsram + 0x80;
constexpr size_t Internals = Regs + 0x20;  // 0x22545: addr, addr_latch, code, pending, status, ...
// At Internals + 38: the YM2612, the PSG and their cycle count, 0xEA9 bytes in
// this build, written as zeros (a chip freshly reset).
constexpr size_t M68k = 0x23414;   // D0-D7, A0-A7, PC, SR, USP, ISP, cycles, interrupt level, stopped
constexpr size_t Z80 = M68k + 90;  // the core's Z80 struct: 13 register pairs, 11 bytes, cycles, 2 pointers
constexpr size_t Z80Size = 88;
constexpr size_t Cartridge = Z80 + Z80Size;  // 0x40 bank numbers, then 4 mapper registers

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
    out.Le16(Internals, v.Address & 0xFFFF);
    out.Le16(Internals + 2, v.Address & 0xC000);  // A15-A14 from the command's second word
    out.U8(Internals + 4, v.Code & 0x3F);
    out.U8(Internals + 5, v.Pending);
    uint16_t status = machine::status::FifoEmpty | (pal ? machine::status::Pal : 0);
    status |= v.VIntPending ? machine::status::VInt : 0;
    status |= v.SpriteOverflow ? machine::status::Overflow : 0;
    status |= v.SpriteCollision ? machine::status::Collision : 0;
    status |= v.OddFrame ? machine::status::OddFrame : 0;
    out.Le16(Internals + 6, status);
    out.U8(Internals + 24, static_cast<uint32_t>(v.HIntCounter));
    out.U8(Internals + 25, v.HIntPending);
    out.U8(Internals + 26, v.VIntPending);
    out.Le32(Internals + 34, 0xFFFFFFFF);  // cached_write: none
}

void WriteCpus(Out& out, const machine::Moment& m)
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
    out.Le32(M68k + 78, static_cast<uint32_t>(m.Lead));         // cycles: master clocks past the moment
    out.Le32(M68k + 86, cpu.Halted ? 2 : cpu.Stopped ? 1 : 0);  // stopped: 1 after STOP, 2 halted
    // The Z80 as reset: PC, I, R, the interrupt mode and flip-flops 0; IX and
    // IY 0xFFFF, F with Z set.
    out.Le32(Z80 + 4 * 2, 0x0040);
    out.Le32(Z80 + 4 * 6, 0xFFFF);
    out.Le32(Z80 + 4 * 7, 0xFFFF);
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

}  // namespace gpgx

}  // namespace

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
    // The sound block stays zero: both chips silent, as after a reset.
    gpgx::WriteCpus(out, moment);
    gpgx::WriteCartridge(out, console.RomSize);
    return bytes;
}

std::vector<uint8_t> WriteGenecystState(const machine::Moment& moment)
{
    std::vector<uint8_t> bytes(SaveStateSize, 0);
    Out out(bytes);
    out.Text(0, "GST\x40\xE0");
    const m68k::Registers& cpu = moment.M68k;
    for (size_t i = 0; i < 8; ++i) {
        out.Le32(0x80 + 4 * i, cpu.D[i]);
        out.Le32(0xA0 + 4 * i, cpu.A[i]);
    }
    out.Le32(0xC8, cpu.Pc);
    out.Le16(0xD0, cpu.Sr);
    out.Le32(0xD2, Usp(cpu));
    out.Le32(0xD6, Ssp(cpu));
    const vdp::VdpState& chip = moment.Chip;
    out.Copy(RegistersOffset, chip.Regs.Raw);
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        out.Le16(CramOffset + 2 * i, chip.Cram[i]);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        out.Le16(VsramOffset + 2 * i, chip.Vsram[i]);
    // The Z80 as reset (registers 0) with its bus lines as the 68000 set them.
    out.U8(0x438, moment.Z80.ResetReleased);
    out.U8(0x439, moment.Z80.BusRequested);
    out.Le32(0x43C, moment.Z80.Bank);
    out.Copy(0x474, moment.Z80Ram);
    out.Copy(0x2478, moment.Ram);  // the 68000's own order
    out.Copy(VramOffset, chip.Vram);
    return bytes;
}

std::vector<uint8_t> WriteState(WriteFormat format, const machine::Moment& moment, const ConsoleFacts& console)
{
    return format == WriteFormat::Genecyst ? WriteGenecystState(moment) : WriteGenesisPlusGxState(moment, console);
}

}  // namespace formats
