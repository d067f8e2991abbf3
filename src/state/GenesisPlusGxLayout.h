// Where a Genesis Plus GX Mega Drive state (1.7.5 and later, as the libretro
// core saves it on a little-endian 64-bit host) keeps each part, as byte
// offsets. The core copies its variables whole: values in the host's order.
// Internal to src/state.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats::gpgx {

constexpr size_t StateSize = 0xFD000;  // the buffer the libretro core saves into and loads from

// 68000 RAM (host-order words), Z80 RAM, the Z80's bus lines (bit 0 reset
// released, bit 1 bus requested), its bank (a 68000 address), the I/O chip.
constexpr size_t Ram = 0x10, Z80Ram = 0x10010, Z80State = 0x12010, Z80Bank = 0x12011, Io = 0x12015;
// The VDP block: the sprite cache, VRAM, CRAM, VSRAM, the registers, then
// addr u16, addr_latch u16, code u8, pending u8, status u16, dmafill u32,
// fifo_idx u32, fifo 4 x u16, h_counter u8, hint_pending u8, vint_pending
// u8, dma_length u32, dma_type u8, dma_src u16, cached_write u32.
constexpr size_t Sat = 0x12025, Vram = Sat + 0x400, Cram = Vram + 0x10000, Vsram = Cram + 0x80, Regs = Vsram + 0x80;
constexpr size_t Internals = Regs + 0x20;
constexpr size_t Addr = Internals, Code = Internals + 4, Pending = Internals + 5, Status = Internals + 6;
constexpr size_t HCounter = Internals + 24, HintPending = Internals + 25, VintPending = Internals + 26;
constexpr size_t CachedWrite = Internals + 34;
constexpr size_t InternalsEnd = Internals + 38;

// The sound block, whose size depends on the build (0xEA9 bytes in the
// usual one): a byte choosing the YM2612 core (0: the one whose context
// follows), that core's context, the PSG's, and last the master clock the
// FM chip's next sample starts after (i32, from the moment).
constexpr size_t Sound = InternalsEnd;
constexpr size_t SoundChoiceSize = 1;
// In the YM2612 context, the chip's general state: address u16 (bit 8 for
// part II), status u8, mode u32 (reg 0x27), fn_h u8, then timer A's value,
// period (1024 - value) and counter, timer B's value, period (16 x (256 -
// value)) and counter, i32 each.
constexpr size_t YmGeneral = 2408;
constexpr size_t YmAddress = 0, YmStatus = 2, YmMode = 4, YmTa = 12, YmTal = 16, YmTac = 20;
constexpr size_t YmTb = 24, YmTbl = 28, YmTbc = 32, YmGeneralSize = 36;
constexpr size_t SampleStartSize = 4;
// In the usual build: the context 3576 bytes, then each operator's detune
// index (24, a byte in every other one), then the PSG's context: clocks,
// latch, noise shift register, regs[8], the four channels' period, counter,
// polarity, then their outputs (i32 each).
constexpr size_t YmContextSize = 3576, DetuneSize = 48;
constexpr size_t Psg = Sound + SoundChoiceSize + YmContextSize + DetuneSize;
constexpr size_t PsgLatch = 4, PsgNoise = 8, PsgPeriods = 44, PsgPolarity = 76;

// The 68000: D0-D7, A0-A7, PC (u32 each), SR u16, USP u32, ISP u32, cycles
// u32 (master clocks past the moment), interrupt level u32, stopped u32 (1
// after STOP, 2 halted).
constexpr size_t M68kUsual = 0x23414, M68kSize = 90, M68kCycles = 78, M68kStopped = 86;
// The Z80 right after it (the core's struct): pc, sp, af, bc, de, hl, ix,
// iy, wz, af', bc', de', hl' (u32 slots, the pair in the low half), then r
// (bits 6-0 counted), r2 (bit 7), iff1, iff2, halt, im, i, the NMI line and
// its pending edge, the IRQ line, after_ei, and at 64 the master-clock
// counter; two host pointers end it.
constexpr size_t Z80R = 52, Z80R2 = 53, Z80Iff1 = 54, Z80Iff2 = 55, Z80Halt = 56, Z80Im = 57, Z80I = 58;
constexpr size_t Z80Irq = 61, Z80AfterEi = 62, Z80Cycles = 64, Z80Read = 68, Z80Size = 88;
// Then the cartridge: 0x40 bank numbers, then 4 mapper registers.

// The fields the layout has no room for (SpareRecord.h), at the buffer's
// end, past all the core reads.
constexpr size_t Spare = StateSize - 32;

}  // namespace formats::gpgx
