// The console at one moment, as a save state hands it to the replay: the
// 68000's registers, the VDP's memories, registers and internals, both RAMs,
// the Z80's bus state and where in the frame the moment falls. Plain data,
// header only: the state readers fill it without linking the machine.
#pragma once

#include "m68k/Cpu.h"
#include "machine/VdpInternals.h"
#include "machine/Ym2612.h"
#include "vdp/State.h"
#include "z80/Registers.h"

#include <array>
#include <cstdint>

namespace machine {

// The Z80 as the 68000 sees it.
struct Z80Bus {
    bool BusRequested = false;   // 0xA11100 bit 8 written 1
    bool ResetReleased = false;  // 0xA11200 bit 8 written 1
    uint32_t Bank = 0;           // 0xA06000: the 32 KiB of 68000 space the Z80 sees at 0x8000 (A23-A15)
};

struct Moment {
    m68k::Registers M68k;  // A[7] the stack pointer SR's S bit selects
    // VRAM, CRAM, VSRAM, the registers and the sprite cache (taken from the
    // sprite table in VRAM when HasSpriteCache is false).
    vdp::VdpState Chip;
    // The internals a state keeps; as made here, none (no command latch
    // known, the H-interrupt counter worked out from reg 10).
    VdpInternals Vdp{.CommandKnown = false};
    bool HIntCounterKept = false;
    std::array<uint8_t, 0x10000> Ram{};  // 0xFF0000-0xFFFFFF in the 68000's order
    std::array<uint8_t, 0x2000> Z80Ram{};
    Z80Bus Z80;
    // The Z80's registers, when Z80Kept: else the Z80 starts as its reset
    // leaves it (PC 0), running from its RAM if the state's bits let it.
    z80::Registers Z80Registers;
    bool Z80Kept = false;
    // Master clocks the Z80 stands ahead of the 68000 (behind when
    // negative), where the state keeps both clocks.
    int32_t Z80ClockAhead = 0;
    // The YM2612's timers and flags, when YmKept: else stopped and clear.
    YmTimers Ym;
    bool YmKept = false;

    // The frame line the replay starts at: the moment stands at its start.
    // BlankStart: the first blank line (224, or 240 with reg 1 bit 3 set),
    // for a state saved at the end of active display.
    static constexpr int BlankStart = -1;
    int StartLine = BlankStart;
    // Master clocks the 68000 stands past that line's start: its last
    // instruction ended there (0 when a state does not say).
    int Lead = 0;
    // The console just switched on (PowerOnMoment): the frame point, the
    // DRAM refresh and the first frame come from power-on, not from a state.
    bool PowerOn = false;
};

}  // namespace machine
