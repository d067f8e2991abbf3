// What the VDP holds besides its memories and registers: the command latch,
// the interrupt flags and counter, the status bits it keeps. Plain data, as
// the console runs it and as a save state hands it over.
#pragma once

#include <cstdint>

namespace machine {

// The status register (read at 0xC00004).
namespace status {
constexpr uint16_t Fixed = 0x3400;  // bits 15-10: open bus, read as 001101
constexpr uint16_t FifoEmpty = 0x200, FifoFull = 0x100;
constexpr uint16_t VInt = 0x80;       // bit 7: a V-interrupt is pending
constexpr uint16_t Overflow = 0x40;   // bit 6: more sprites on a line than the scan takes
constexpr uint16_t Collision = 0x20;  // bit 5: two opaque sprite pixels met
constexpr uint16_t OddFrame = 0x10;   // bit 4: odd frame, interlace only
constexpr uint16_t VBlank = 0x08, HBlank = 0x04, DmaBusy = 0x02, Pal = 0x01;
}  // namespace status

struct VdpInternals {
    bool Pending = false;      // the first word of a two-word command is latched
    uint8_t Code = 0;          // CD5-CD0: bits 3-0 target and direction, bit 5 DMA
    uint32_t Address = 0;      // A16-A0
    bool VIntPending = false;  // status bit 7
    bool HIntPending = false;
    int HIntCounter = 0;           // counts reg 10 down once an active line
    bool SpriteOverflow = false;   // status bit 6
    bool SpriteCollision = false;  // status bit 5
    bool OddFrame = false;         // status bit 4, interlace only
    bool FillPending = false;      // a VRAM fill waits for its data-port write
    uint16_t HvLatch = 0;          // the HV counter as reg 0 bit 1 froze it
    // A VDP reset leaves the HV latch holding 0: in Mode 4 the H counter
    // reads its low byte while V runs on; enabling Mode 5 (reg 1 bit 2)
    // frees it, or latches the counter there when reg 0 bit 1 is set.
    bool ResetLatch = false;
    // False while the code and address registers are unknown (a state that
    // keeps no command latch), until the 68000 writes a whole command.
    bool CommandKnown = true;
    // Data-port reads and writes made while the command was unknown: the
    // chip did something with them that the state cannot tell.
    uint32_t UnknownCommandAccesses = 0;

    // The sprite and frame bits of a status word as the chip keeps them.
    void TakeStatus(uint16_t word)
    {
        SpriteOverflow = word & status::Overflow;
        SpriteCollision = word & status::Collision;
        OddFrame = word & status::OddFrame;
    }
};

}  // namespace machine
