// The Z80 in the console: its CPU at the master clock / 15, its 8 KiB of
// RAM, the bank register, the YM2612's status and the window it has on the
// 68000's bus, with the bus-request and reset lines the 68000 drives.
//
// The Z80's map: 0x0000-0x3FFF RAM (8 KiB, twice), 0x4000-0x5FFF the
// YM2612 (four ports, mirrored), 0x6000-0x60FF the bank register,
// 0x7F00-0x7FFF the VDP's ports (the PSG at 0x7F11), 0x8000-0xFFFF the
// 68000's space at bank << 15.
#pragma once

#include "machine/Timing.h"
#include "machine/Ym2612.h"
#include "origins/Origins.h"
#include "z80/Cpu.h"

#include <array>
#include <cstdint>

namespace machine {

class Map;

// The 68000's bus serves a Z80 access to the window or the VDP in about
// 3.3 Z80 cycles on average: the Z80 waits 3 here.
constexpr int Z80WindowWaitStates = 3;

class Z80Side {
public:
    explicit Z80Side(Map& map);

    std::array<uint8_t, 0x2000>& Ram() { return ram_; }
    const std::array<uint8_t, 0x2000>& Ram() const { return ram_; }
    z80::Cpu& Cpu() { return cpu_; }
    Ym2612& Ym() { return ym_; }
    uint32_t Bank() const { return bank_; }
    void SetBank(uint32_t bank) { bank_ = bank & 0xFF8000; }
    bool BusRequested() const { return busRequested_; }
    bool ResetReleased() const { return resetReleased_; }
    // The 68000 reaches the Z80's side only while it holds the bus of a Z80
    // out of reset.
    bool BusGranted() const { return busRequested_ && resetReleased_; }
    bool Running() const { return resetReleased_ && !busRequested_; }

    // The lines as a state leaves them, at master clock clock: no reset is
    // made.
    void Restore(bool busRequested, bool resetReleased, int64_t clock);
    // 0xA11100 bit 8 and 0xA11200 bit 8 written by the 68000 at clock.
    void WriteBusRequest(bool requested, int64_t clock);
    void WriteReset(bool released, int64_t clock);
    // The Z80's INT line (the VDP's V-interrupt).
    void SetInterrupt(bool asserted) { cpu_.SetInterruptLine(asserted, 0xFF); }

    // Runs the Z80 up to master clock until (whole instructions: it may
    // pass it); a Z80 held off does not run and its time passes.
    void RunTo(int64_t until);
    int64_t Clock() const { return origin_ + cpu_.Cycles() * Z80Divider; }

    // The Z80's area as the 68000 reaches it (0xA00000-0xA0FFFF), at clock.
    uint8_t Read68k(uint16_t address, int64_t clock);
    void Write68k(uint16_t address, uint8_t value, int64_t clock);
    // The writes to the Z80's RAM told to tracker too (null: none).
    void Track(origins::Tracker* tracker) { origins_ = tracker; }

private:
    uint8_t Read(uint16_t address);
    void Write(uint16_t address, uint8_t value);
    // Quirk: each write shifts its bit 0 in at A23, one bit at a time.
    void ShiftBank(uint8_t value) { bank_ = ((bank_ >> 1) | (uint32_t(value & 1) << 23)) & 0xFF8000; }
    // Where the Z80 stands: clock at a whole Z80 cycle from now on.
    void HoldAt(int64_t clock);

    Map& map_;
    z80::Cpu cpu_;
    Ym2612 ym_;
    std::array<uint8_t, 0x2000> ram_{};
    uint32_t bank_ = 0;
    bool busRequested_ = false;
    bool resetReleased_ = false;
    int64_t origin_ = 0;  // master clock = Z80 T-states x 15 + origin_
    origins::Tracker* origins_ = nullptr;
};

}  // namespace machine
