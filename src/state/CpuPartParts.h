// Pieces the CPU-part readers of the formats share: the moment cleared, the
// stack pointers settled, the Z80's clock taken, the moment placed at the
// V-interrupt's rise. Internal to src/state.
#pragma once

#include "machine/Moment.h"

#include <cstdint>

namespace formats {

// 68000 SR: T bit 15, S bit 13, interrupt mask bits 10-8, X N Z V C bits 4-0.
constexpr uint16_t SrBits = 0xA71F;
constexpr uint16_t SupervisorBit = 0x2000;

// Everything but the chip's memories, as a state that keeps none of it
// leaves it: no command latch known, the moment at the first blank line.
void ClearCpuPart(machine::Moment& out);

// A7 is the stack pointer SR's S bit selects; otherSp is the one not in use.
void TakeStacks(m68k::Registers& cpu, uint32_t otherSp);

// The Z80's lead over the 68000 in master clocks, when the two clocks of a
// state are the same frame's (less than a line apart); else 0.
int32_t Z80Lead(int64_t z80Clock, int64_t m68kClock);

// A moment on the first blank line just as its V-interrupt was raised
// (reg 12 bit 0: H40, which moves the rise): the flag is already up, so
// the replay does not raise it a second time.
void StandAtVInt(machine::Moment& out, uint8_t reg12);

}  // namespace formats
