/*
 * Builds BlastEm and Mednafen save states byte by byte from a machine::Moment, for the state tests
 * to read back. WriteBlastEmState writes an eight-byte ident and then numbered sections, each a
 * big-endian id and length ahead of a body made by one of the BlastEm helpers from the moment and
 * a BlastEmForm. WriteMednafenState writes a 32-byte header and a preview, then named sections of
 * length-prefixed variables whose multi-byte values follow the Host's byte order. The header's
 * size field is filled in last, once every section has been appended. The PSG, I/O, input and
 * sound sections are fixed-size filler.
 */
#include "EmulatorMoments.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `bytes` bytes of value, most significant first: 0x1234 with 2 gives 0x12 0x34.
// Higher bits are dropped.
void PutBe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Same as PutBe but least significant first: 0x1234 with 2 gives 0x34 0x12.
void PutLe(Bytes& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The stack pointer not held in A7. With SR bit 13 (supervisor) set, A7 is the supervisor stack,
// so USP is returned; the test moment's SR 0x2514 gives 0xFF8000.
uint32_t OtherStack(const m68k::Registers& cpu) { return (cpu.Sr & 0x2000) ? cpu.Usp : cpu.Ssp; }

// SR with its five flags C first (bit 4) to X (bit 0), as BlastEm's older core saves it.
uint16_t ReversedFlags(uint16_t sr)
{
    // Example: SR 0x2514 has low bits 10100 (bits 2 and 4); bit 2 stays at 2 and bit 4 moves to 0,
    // giving 00101.
    uint16_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (sr & (1 << bit))
            flags = static_cast<uint16_t>(flags | (1 << (4 - bit)));
    // Bits 5 and up are kept, so 0x2514 becomes 0x2505.
    return static_cast<uint16_t>((sr & ~0x1F) | flags);
}

// The PC as BlastEm and Mednafen keep a halted Z80's: on its HALT.
uint16_t KeptZ80Pc(const z80::Registers& z) { return static_cast<uint16_t>(z.halted ? z.pc - 1 : z.pc); }

// ---- BlastEm

void Section(Bytes& out, uint16_t id, const Bytes& body)
{
    // The length lets a reader step over a section whose body it does not parse.
    PutBe(out, id, 2);
    PutBe(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

// D0–D7, A0–A7, the other stack, PC, SR (flags reordered for the older core), clock, interrupt
// clock and three zero bytes: 85 bytes. The newer core adds five more.
Bytes BlastEmM68k(const machine::Moment& m, const BlastEmForm& form)
{
    Bytes b;
    for (uint32_t d : m.M68k.D)
        PutBe(b, d, 4);
    for (uint32_t a : m.M68k.A)
        PutBe(b, a, 4);
    PutBe(b, OtherStack(m.M68k), 4);
    PutBe(b, m.M68k.Pc, 4);
    PutBe(b, form.NewCore ? m.M68k.Sr : ReversedFlags(m.M68k.Sr), 2);
    PutBe(b, static_cast<uint64_t>(form.M68kClock), 4);
    PutBe(b, 0xFFFFFFFFu, 4);  // the next interrupt's clock
    b.insert(b.end(), {0, 0, 0});
    // Only the newer core keeps the prefetch and the stopped flag, so an older-core state loses
    // Stopped.
    if (form.NewCore) {
        PutBe(b, 0x4E71, 2);  // the prefetch
        b.push_back(m.M68k.Stopped ? 1 : 0);
        b.insert(b.end(), {0, 0});
    }
    return b;
}

// C B E D L H of a set, then IX, IY, I and R (zero in the shadow set), A, F.
void Z80Set(Bytes& b, uint16_t af, uint16_t bc, uint16_t de, uint16_t hl, uint16_t ix, uint16_t iy, uint8_t i,
            uint8_t r)
{
    // Each pair goes low byte first, so BC is written as C then B.
    for (uint16_t pair : {bc, de, hl, ix, iy})
        b.insert(b.end(), {static_cast<uint8_t>(pair), static_cast<uint8_t>(pair >> 8)});
    // AF goes high byte first, giving A then F.
    b.insert(b.end(), {i, r, static_cast<uint8_t>(af >> 8), static_cast<uint8_t>(af)});
}

// Two register sets of 14 bytes each, then PC and SP, put IM at body offset 32. The bus-request
// byte follows the interrupt flags.
Bytes BlastEmZ80(const machine::Moment& m, const BlastEmForm& form)
{
    const z80::Registers& z = m.Z80Registers;
    Bytes b;
    Z80Set(b, z.af, z.bc, z.de, z.hl, z.ix, z.iy, z.i, z.r);
    Z80Set(b, z.af_, z.bc_, z.de_, z.hl_, 0, 0, 0, 0);
    PutBe(b, KeptZ80Pc(z), 2);
    PutBe(b, z.sp, 2);
    b.insert(b.end(), {z.im, z.iff1 ? uint8_t{1} : uint8_t{0}, z.iff2 ? uint8_t{1} : uint8_t{0}, 0,
                       m.Z80.BusRequested ? uint8_t{1} : uint8_t{0}});
    // The Z80's clock is the 68000's clock plus the Z80's lead. With Z80ClockAhead -30 it is 30
    // below the form's M68kClock.
    const int64_t clock = form.M68kClock + m.Z80ClockAhead;
    PutBe(b, static_cast<uint64_t>(clock), 4);
    PutBe(b, 0xFFFFFFFFu, 4);  // the next interrupt
    PutBe(b, 0, 4);
    // The INT pulse: around the moment while the line is up, else ahead.
    PutBe(b, m.Z80Interrupt ? static_cast<uint64_t>(clock - 10) : 0xFFFFFFF0u, 4);
    // The pulse ends 100 clocks after the Z80's clock when the line is up.
    PutBe(b, m.Z80Interrupt ? static_cast<uint64_t>(clock + 100) : 0xFFFFFFF8u, 4);
    PutBe(b, 0xFFFFFFFFu, 4);  // no NMI
    return b;
}

// An optional version byte, VRAM, CRAM, VSRAM, sprite cache, registers, address, code and FIFO,
// then the flags, counters and the HV latch.
Bytes BlastEmVdp(const machine::Moment& m, const BlastEmForm& form)
{
    const vdp::VdpState& chip = m.Chip;
    const machine::VdpInternals& v = m.Vdp;
    Bytes b;
    // Version 0 writes no version byte at all.
    if (form.VdpVersion > 0)
        b.push_back(form.VdpVersion);
    b.push_back(64);
    b.insert(b.end(), chip.Vram.begin(), chip.Vram.end());
    for (uint16_t w : chip.Cram)
        PutBe(b, w, 2);
    // Version 2 and up hold 64 VSRAM words, older ones 40. Entries past the chip's VSRAM are
    // written as zero.
    for (size_t i = 0; i < (form.VdpVersion > 1 ? 64u : 40u); ++i)
        PutBe(b, i < chip.Vsram.size() ? chip.Vsram[i] : 0, 2);
    // Only the first four bytes of each of the first 80 eight-byte cache slots are written.
    for (size_t n = 0; n < 80; ++n)
        for (size_t k = 0; k < 4; ++k)
            b.push_back(chip.SpriteCache[8 * n + k]);
    b.insert(b.end(), chip.Regs.Raw.begin(), chip.Regs.Raw.end());
    PutBe(b, v.Address, 4);
    PutBe(b, v.Address, 4);  // the serial address
    b.push_back(v.Code);
    // The FIFO count, then 12 zero bytes per entry. The tests use a count of 5 to make the reader
    // refuse the state.
    b.push_back(form.FifoEntries);
    b.insert(b.end(), size_t{12} * form.FifoEntries, 0);
    // The 0x20 bit is set when the frame is not odd.
    const uint16_t flags2 = (v.VIntPending ? 0x01 : 0) | (v.HIntPending ? 0x02 : 0) | (v.SpriteCollision ? 0x08 : 0) |
                            (v.OddFrame ? 0 : 0x20);
    const uint16_t flags = (v.SpriteOverflow ? 0x01 : 0) | (v.Pending ? 0x10 : 0);
    // For the test moment (H-int pending, frame not odd, overflow, pending), flags2 is 0x22 and
    // flags is 0x11, so 0x2211 is written.
    PutBe(b, static_cast<uint16_t>(flags2 << 8 | flags), 2);
    PutBe(b, 1234, 4);  // the frame count
    PutBe(b, form.VCounter, 2);
    b.push_back(0xA5);  // the H slot where the line changes
    PutBe(b, v.HvLatch, 2);
    b.insert(b.end(), 900, 0);  // the scroll, sprite and line buffers, clocks and latches after
    return b;
}

// Timer A counts up to 1023, B up to 255 a step every 16 samples (the
// sample count in the high nibble of the byte after it).
Bytes BlastEmYm(const machine::Moment& m)
{
    const machine::YmTimers& t = m.Ym.Timers;
    // A zeroed block whose first part is indexed by register number minus 0x21; the timer state is
    // appended after it.
    Bytes b(0xB8 - 0x21 + 0xB8 - 0x30 + 24 * 10 + 6 * 8 + 6, 0);
    const auto reg = [&b](uint8_t r) -> uint8_t& { return b[r - 0x21]; };
    // Timer A's ten bits are split: 0x2C5 puts 0xB1 in register 0x24 and 1 in register 0x25.
    reg(0x24) = static_cast<uint8_t>(t.A >> 2);
    reg(0x25) = t.A & 3;
    reg(0x26) = t.B;
    reg(0x27) = t.Mode;
    b.push_back(t.Mode & 0x0F);
    // While timer A runs (mode bit 0), its up-count is written: CounterA 100 gives 924. Otherwise
    // its reload value is written.
    PutBe(b, (t.Mode & 1) ? 1024 - t.CounterA : t.A, 2);
    // Timer B counts a step every 16 samples. CounterB 1000 gives c 999, so the byte is 255 - 62 =
    // 193 and the sub-count byte is ((16 - 7) % 16) << 4 = 0x90.
    const int c = std::max(t.CounterB - 1, 0);
    b.push_back((t.Mode & 2) ? static_cast<uint8_t>(255 - c / 16) : t.B);
    b.push_back((t.Mode & 2) ? static_cast<uint8_t>(((16 - c % 16) % 16) << 4) : 0);
    b.insert(b.end(), {0, 0, 0, 0, 0, 0});  // envelope counter, operators, LFO, CSM
    b.push_back(t.Status);
    // The low byte of the YM address, then 1 if bit 8 (the second register part) is set: 0x127
    // gives 0x27 and 1.
    b.push_back(static_cast<uint8_t>(m.Ym.Address));
    b.push_back(m.Ym.Address >> 8 ? 1 : 0);
    b.insert(b.end(), 21, 0);  // clocks and the last status
    return b;
}

Bytes BlastEmBus(const machine::Moment& m, const BlastEmForm& form)
{
    // A 1 in the first byte means the Z80 is held in reset.
    Bytes b = {m.Z80.ResetReleased ? uint8_t{0} : uint8_t{1}, m.Z80.BusRequested ? uint8_t{1} : uint8_t{0}};
    // The bank as a 9-bit number of 32K windows: 0x3F8000 gives 0x7F.
    PutBe(b, (m.Z80.Bank >> 15) & 0x1FF, 2);
    if (form.WithRefresh) {
        PutBe(b, static_cast<uint64_t>(form.M68kClock), 4);
        // Master clocks since the last refresh: one is due RefreshIn 68000 cycles on.
        const int in = m.RefreshIn > 0 ? m.RefreshIn : 1;
        PutBe(b, static_cast<uint64_t>((128 - in) * 7), 4);
    }
    return b;
}

// ---- Mednafen

void Variable(Bytes& body, const std::string& name, const Bytes& data)
{
    // A one-byte name length, the name, and a little-endian data size whatever the Host, then the
    // data.
    body.push_back(static_cast<uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    PutLe(body, data.size(), 4);
    body.insert(body.end(), data.begin(), data.end());
}

// Byte order of the saving host; Value writes the low `bytes` bytes of a number in that order.
struct Host {
    bool Big;
    Bytes Value(uint64_t value, int bytes) const
    {
        Bytes b;
        if (Big)
            PutBe(b, value, bytes);
        else
            PutLe(b, value, bytes);
        return b;
    }
};

void MednafenSection(Bytes& out, const std::string& name, const Bytes& body)
{
    // A 32-byte zero-padded title, then the body's size little-endian.
    Bytes title(32, 0);
    std::copy(name.begin(), name.end(), title.begin());
    out.insert(out.end(), title.begin(), title.end());
    PutLe(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

Bytes MednafenMain(const machine::Moment& m, Host h)
{
    Bytes b;
    Variable(b, "work_ram", {m.Ram.begin(), m.Ram.end()});
    Variable(b, "zram", {m.Z80Ram.begin(), m.Z80Ram.end()});
    Variable(b, "zbusreq", {m.Z80.BusRequested ? uint8_t{1} : uint8_t{0}});
    Variable(b, "zreset", {m.Z80.ResetReleased ? uint8_t{1} : uint8_t{0}});
    // The bus is shown as acknowledged (0) only when it is requested and reset is released.
    Variable(b, "zbusack", {m.Z80.BusRequested && m.Z80.ResetReleased ? uint8_t{0} : uint8_t{1}});
    Variable(b, "zirq", {1});  // raised with the V-interrupt
    Variable(b, "zbank", h.Value(m.Z80.Bank, 4));
    Variable(b, "suspend68k", {0});
    // Master clocks the Z80 owes: 0 or less, it stands ahead.
    Variable(b, "z80_cycle_counter", h.Value(static_cast<uint32_t>(-std::max(m.Z80ClockAhead, 0)), 4));
    Variable(b, "obsim", {0});
    return b;
}

Bytes MednafenZ80(const machine::Moment& m, Host h)
{
    const z80::Registers& z = m.Z80Registers;
    Bytes b;
    const std::pair<const char*, uint16_t> pairs[] = {{"AF", z.af},   {"BC", z.bc},   {"DE", z.de},   {"HL", z.hl},
                                                      {"AF_", z.af_}, {"BC_", z.bc_}, {"DE_", z.de_}, {"HL_", z.hl_},
                                                      {"IX", z.ix},   {"IY", z.iy}};
    for (const auto& [name, value] : pairs)
        Variable(b, name, h.Value(value, 2));
    Variable(b, "I", {z.i});
    Variable(b, "SP", h.Value(z.sp, 2));
    Variable(b, "PC", h.Value(KeptZ80Pc(z), 2));
    Variable(b, "IFF1", {z.iff1 ? uint8_t{1} : uint8_t{0}});
    Variable(b, "IFF2", {z.iff2 ? uint8_t{1} : uint8_t{0}});
    Variable(b, "IM", {z.im});
    Variable(b, "R", {z.r});
    constexpr uint64_t now = 987654321;
    // When EI has just run, interrupts_enabled_at equals the z80_tstates value; otherwise it is
    // 100 earlier.
    Variable(b, "interrupts_enabled_at", h.Value(z.ei ? now : now - 100, 8));
    Variable(b, "halted", h.Value(z.halted ? 1 : 0, 4));
    Variable(b, "z80_tstates", h.Value(now, 8));
    Variable(b, "last_z80_tstates", h.Value(now - 20, 8));
    Variable(b, "z80_iline", h.Value(1, 4));
    return b;
}

Bytes MednafenVdp(const machine::Moment& m, Host h)
{
    const vdp::VdpState& chip = m.Chip;
    const machine::VdpInternals& v = m.Vdp;
    Bytes b, sat(0x400, 0), vram(0x10000), cram, vsram, reg(32, 0);
    // The first four bytes of each of the 128 eight-byte slots are written, with bytes swapped
    // within each 16-bit pair by i ^ 1.
    for (size_t i = 0; i < sat.size(); ++i)
        if ((i & 7) < 4)
            sat[i ^ 1] = chip.SpriteCache[i];
    // VRAM is swapped the same way: byte 0 goes to offset 1, byte 1 to 0.
    for (size_t a = 0; a < vram.size(); ++a)
        vram[a ^ 1] = chip.Vram[a];
    for (uint16_t w : chip.Cram) {
        // Packs the three 3-bit colour fields at bits 9, 5 and 1 into bits 0, 3 and 6: 0x0EEE
        // gives 0x1FF.
        const uint16_t packed = ((w >> 9) & 7) | ((w >> 5) & 7) << 3 | ((w >> 1) & 7) << 6;
        const Bytes word = h.Value(packed, 2);
        cram.insert(cram.end(), word.begin(), word.end());
    }
    for (size_t i = 0; i < 64; ++i) {
        const Bytes word = h.Value(i < chip.Vsram.size() ? chip.Vsram[i] : 0, 2);
        vsram.insert(vsram.end(), word.begin(), word.end());
    }
    // The registers start a 32-byte block; the rest stays zero.
    std::copy(chip.Regs.Raw.begin(), chip.Regs.Raw.end(), reg.begin());
    Variable(b, "sat", sat);
    Variable(b, "vram", vram);
    Variable(b, "cram", cram);
    Variable(b, "vsram", vsram);
    Variable(b, "reg", reg);
    // Only the low 16 address bits survive, which is why MednafenKeeps masks Address; addr_latch
    // gets bits 14–15.
    Variable(b, "addr", h.Value(v.Address & 0xFFFF, 2));
    Variable(b, "addr_latch", h.Value(v.Address & 0xC000, 2));
    Variable(b, "code", {v.Code});
    Variable(b, "pending", {v.Pending ? uint8_t{1} : uint8_t{0}});
    Variable(b, "buffer", h.Value(0, 2));
    // Bits 0x80 and 0x08 are set in every state written, with the sprite and odd-frame flags ORed
    // in.
    const uint16_t status =
        0x80 | 0x08 | (v.SpriteOverflow ? 0x40 : 0) | (v.SpriteCollision ? 0x20 : 0) | (v.OddFrame ? 0x10 : 0);
    Variable(b, "status", h.Value(status, 2));
    Variable(b, "dma_fill_latch", {0});
    Variable(b, "DMASource", h.Value(0, 4));
    Variable(b, "DMALength", h.Value(0, 2));
    // The first blank line's step of the H-interrupt counter is made.
    const bool reload = v.HIntCounter == 0;
    // A counter of 0 reloads from register 10 and raises hint_pending; otherwise it steps down: 5
    // becomes 4.
    const int counter = reload ? chip.Regs.Raw[10] : v.HIntCounter - 1;
    Variable(b, "hint_pending", {v.HIntPending || reload ? uint8_t{1} : uint8_t{0}});
    Variable(b, "vint_pending", {1});
    Variable(b, "counter", h.Value(static_cast<uint16_t>(counter), 2));
    Variable(b, "dma_fill", {v.FillPending ? uint8_t{1} : uint8_t{0}});
    // 240 lines when register 1 bit 3 is set, else 224. scanline and v_counter get this value; the
    // other timing variables get 1.
    const int active = (chip.Regs.Raw[1] & 8) ? 240 : 224;
    for (const char* name : {"im2_flag", "v_counter", "v_update", "vdp_cycle_counter", "vdp_line_phase",
                             "vdp_hcounter_start_ts", "scanline", "fifo_simu_count"}) {
        const std::string n = name;
        Variable(b, n, h.Value(n == "scanline" || n == "v_counter" ? active : 1, 4));
    }
    return b;
}

// DA holds D0–D7 then A0–A7 in host order. SR is split into its high byte and one byte per flag.
Bytes MednafenM68k(const machine::Moment& m, Host h)
{
    const m68k::Registers& cpu = m.M68k;
    Bytes b, da;
    for (uint32_t d : cpu.D) {
        const Bytes word = h.Value(d, 4);
        da.insert(da.end(), word.begin(), word.end());
    }
    for (uint32_t a : cpu.A) {
        const Bytes word = h.Value(a, 4);
        da.insert(da.end(), word.begin(), word.end());
    }
    Variable(b, "DA", da);
    Variable(b, "PC", h.Value(cpu.Pc, 4));
    Variable(b, "SRHB", {static_cast<uint8_t>(cpu.Sr >> 8)});
    Variable(b, "IPL", {6});
    // Flag name and its SR bit: C 0, V 1, Z 2, N 3, X 4.
    const std::pair<const char*, int> flags[] = {
        {"Flag_Z", 2}, {"Flag_N", 3}, {"Flag_X", 4}, {"Flag_C", 0}, {"Flag_V", 1}};
    for (const auto& [name, bit] : flags)
        Variable(b, name, {static_cast<uint8_t>((cpu.Sr >> bit) & 1)});
    Variable(b, "SP_Inactive", h.Value(OtherStack(cpu), 4));
    // A stopped 68000 is marked by 0x100 in XPending.
    Variable(b, "XPending", h.Value(cpu.Stopped ? 0x100 : 0, 4));
    return b;
}

}  // namespace

// Writes the ident bytes, then sections 1 to 11 in order; section 2 (the Z80) is written only when
// form.WithZ80 is set.
std::vector<uint8_t> WriteBlastEmState(const machine::Moment& m, const BlastEmForm& form)
{
    Bytes out = {'B', 'L', 'S', 'T', 'S', 'Z', 0x01, 0x07};
    Section(out, 1, BlastEmM68k(m, form));
    if (form.WithZ80)
        Section(out, 2, BlastEmZ80(m, form));
    Section(out, 3, BlastEmVdp(m, form));
    Section(out, 4, BlastEmYm(m));
    Section(out, 5, Bytes(30, 0x55));  // PSG
    Section(out, 6, BlastEmBus(m, form));
    for (uint16_t io : {7, 8, 9})
        Section(out, io, Bytes(20, 0x77));
    // Each RAM section is a leading byte followed by the RAM's contents.
    Bytes ram = {64};
    ram.insert(ram.end(), m.Ram.begin(), m.Ram.end());
    Section(out, 10, ram);
    Bytes zram = {8};
    zram.insert(zram.end(), m.Z80Ram.begin(), m.Z80Ram.end());
    Section(out, 11, zram);
    return out;
}

std::vector<uint8_t> WriteMednafenState(const machine::Moment& m, const MednafenMomentForm& form)
{
    const Host h{form.BigEndianHost};
    // The header, then the preview picture.
    Bytes out(32 + size_t{form.PreviewWidth} * form.PreviewHeight * 3, 0x3C);
    std::fill_n(out.begin(), 32, uint8_t{0});
    std::copy_n("MDFNSVST", 8, out.begin());
    MednafenSection(out, "MDFNRINP", Bytes(20, 0x11));
    MednafenSection(out, "MAIN", MednafenMain(m, h));
    if (form.WithZ80)
        MednafenSection(out, "Z80", MednafenZ80(m, h));
    MednafenSection(out, "IO", Bytes(30, 0x44));
    MednafenSection(out, "VDP", MednafenVdp(m, h));
    MednafenSection(out, "SND", Bytes(600, 0x77));
    MednafenSection(out, "M68K", MednafenM68k(m, h));
    // Overwrites header bytes in place, little-endian.
    const auto put = [&out](size_t at, uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(8, 1700000000, 8);
    // The version at offset 16; the tests write 0x938 to get an "older core" refusal.
    put(16, form.Version, 4);
    // Counts every appended byte; the top bit marks a big-endian host.
    put(20, out.size() | (form.BigEndianHost ? 0x80000000u : 0), 4);
    put(24, form.PreviewWidth, 4);
    put(28, form.PreviewHeight, 4);
    return out;
}
