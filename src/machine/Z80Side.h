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
#include "machine/Watcher.h"
#include "machine/Ym2612.h"
#include "origins/Origins.h"
#include "z80/Cpu.h"

#include <array>
#include <cstdint>
#include <utility>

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
    const z80::Cpu& Cpu() const { return cpu_; }
    Ym2612& Ym() { return ym_; }
    const Ym2612& Ym() const { return ym_; }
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
    // The Z80's INT line (the VDP's V-interrupt), changed at clock.
    void SetInterrupt(bool asserted, int64_t clock);
    // Reports the Z80's own accesses and interrupts to watcher (null: none);
    // while watched it runs an instruction at a time to know each one's PC.
    void Watch(Watcher* watcher)
    {
        watcher_ = watcher;
        pc_ = cpu_.GetRegisters().pc;  // between instructions, the one about to run
    }
    // Where the Z80 stands: its clock, and the PC of its instruction running.
    Where Here() const;
    uint16_t InstructionPc() const { return pc_; }
    bool Interrupt() const { return interrupt_; }

    // Runs the Z80 up to master clock until (whole instructions: it may
    // pass it); a Z80 held off does not run and its time passes. One already
    // run ahead past it stays where it is.
    void RunTo(int64_t until);
    // Runs a running Z80 ahead of the 68000 (which stands at now), up to
    // horizon at most, while nothing it does reaches the 68000's side: its
    // RAM, the YM2612, the bank register, the ROM and the PSG through the
    // window. Any other access ends the run unmade. What it ran ahead is
    // taken back to the right point when the 68000 changes a line the Z80
    // sees (bus request, reset, INT) before the Z80's clock.
    void RunAhead(int64_t now, int64_t horizon);
    // The Z80 as a plain run to clock leaves it, nothing kept ahead.
    void Settle(int64_t clock);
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
    // Whole instructions to until, spending idle loops at once.
    void Execute(int64_t until);
    // Steps through one pass of a loop, if the Z80 is in one that touches
    // nothing but reads, and spends as many more passes as meet the same
    // values before until.
    void SkipIdleLoop(int64_t until);
    // An access the 68000's side could see or change: made when the Z80 is
    // not ahead; ahead, the run ends and is taken back.
    bool Seen();
    // Notes a RAM byte before a write changes it, while ahead.
    void Touch(uint16_t address, uint8_t value);
    void Keep();
    void GoBack();
    void Commit();

    void RunWatched(int64_t until);

    Map& map_;
    std::array<uint8_t, 0x2000> ram_{};  // before cpu_, which reads it directly
    z80::Cpu cpu_;
    Watcher* watcher_ = nullptr;
    uint16_t pc_ = 0;         // the instruction running, while watched
    bool interrupt_ = false;  // INT asserted
    Ym2612 ym_;
    uint32_t bank_ = 0;
    bool busRequested_ = false;
    bool resetReleased_ = false;
    int64_t origin_ = 0;  // master clock = Z80 T-states x 15 + origin_
    origins::Tracker* origins_ = nullptr;
    // The last run's target: the Z80 stands at the first instruction
    // boundary at or past it.
    int64_t runTarget_ = 0;

    // Running ahead: the side as it stood when the run began, and the RAM
    // bytes the run changed since (address, old value).
    bool ahead_ = false;
    bool spoiled_ = false;  // the run ahead met an access it may not make
    struct Kept {
        Ym2612 Ym;
        uint32_t Bank = 0;
        int64_t Origin = 0, RunTarget = 0;
    } kept_;
    static constexpr size_t UndoCapacity = 4096;
    std::array<std::pair<uint16_t, uint8_t>, UndoCapacity> undo_{};
    size_t undoCount_ = 0;
    int64_t aheadLimit_ = 16 * ClocksPerLine;  // master clocks the next run ahead may span
    int64_t noAheadBefore_ = 0;                // no run ahead while the 68000 is before this
    int64_t aheadBackoff_ = 8 * ClocksPerLine;

    // Idle loops: a pass being tried, and whether it touched anything.
    bool probing_ = false, touched_ = false;
    int64_t ymSteadyUntil_ = 0;  // the YM2612's status holds until then
    int64_t nextProbe_ = 0;      // the clock of the next try
    int64_t probeGap_ = 0;       // after a try that found none
};

}  // namespace machine
