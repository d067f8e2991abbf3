// The YM2612 as the CPUs see it, without its sound: the address/data ports,
// the busy flag and timers A and B with their overflow flags, which sound
// drivers poll. Time is the master clock.
#pragma once

#include <cstdint>

namespace machine {

// The chip's clock is the master clock / 7 and it takes 6 of its cycles for
// one of its internal cycles: 42 master clocks.
constexpr int YmCycleClocks = 42;
// A data write keeps the chip busy (status bit 7) for 32 of its cycles.
constexpr int YmBusyCycles = 32;
// One output sample is 24 internal cycles; the timers count samples.
constexpr int YmSampleClocks = 24 * YmCycleClocks;

// Timer A counts 1024 - A samples, timer B 16 x (256 - B).
constexpr int32_t YmPeriodA(uint16_t a) { return 1024 - a; }
constexpr int32_t YmPeriodB(uint8_t b) { return (256 - b) * 16; }

// What a state may keep of the chip's timers.
struct YmTimers {
    uint16_t A = 0;        // regs 0x24 (bits 9-2) and 0x25 (bits 1-0)
    uint8_t B = 0;         // reg 0x26
    uint8_t Mode = 0;      // reg 0x27: bit 0 run A, bit 1 run B, bits 2-3 flag enables
    uint8_t Status = 0;    // bit 0 timer A overflowed, bit 1 timer B
    int32_t CounterA = 0;  // samples to A's overflow
    int32_t CounterB = 0;  // samples to B's overflow
};

// What a state may keep of the chip: its timers, the register latched for
// the next data write and where its own clock stands. Times are master
// clocks from the state's moment (the start of the line it stands at).
struct YmState {
    YmTimers Timers;
    uint16_t Address = 0;                 // the latched register; bit 8 set when latched through part II's port
    int32_t NextSample = YmSampleClocks;  // when the timers next count a sample
    int32_t BusyClocks = 0;               // how long the busy flag stays up
};

class Ym2612 {
public:
    // The chip's RESET: timers stopped and cleared, flags clear, not busy.
    void Reset(int64_t clock);
    // port 0-3: address/data of part I, then of part II (A1 A0).
    void Write(int port, uint8_t value, int64_t clock);
    // Status: bit 7 busy, bit 1 timer B overflowed, bit 0 timer A. Only port
    // 0 answers on the discrete chip; the others read 0.
    uint8_t Read(int port, int64_t clock);
    // The chip as it stands at master clock origin (a state's moment), and
    // taken back at another console's origin.
    YmState Save(int64_t origin) const;
    void Restore(const YmState& state, int64_t origin);
    // The first clock after clock at which the status may read otherwise
    // with no write between (the busy flag dropping, an enabled timer
    // overflowing); INT64_MAX if never.
    int64_t StatusSteadyUntil(int64_t clock);
    // The master clock the frame began at: Genesis Plus GX counts the busy
    // flag's chip cycles on a grid from it.
    void StartFrame(int64_t clock) { frameStart_ = clock; }

private:
    void RunTimers(int64_t clock);
    void WriteRegister(uint8_t reg, uint8_t value);

    YmTimers timers_;
    uint8_t address_ = 0;    // the register the next data write goes to (part I)
    bool partOne_ = true;    // the last address written was part I's
    int64_t busyUntil_ = 0;  // master clock the busy flag drops at
    int64_t frameStart_ = 0;
    // Master clock the timers count their next sample at; the chip's cycles
    // (24 to a sample) keep step with it.
    int64_t nextSample_ = YmSampleClocks;
};

}  // namespace machine
