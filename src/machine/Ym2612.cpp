#include "machine/Ym2612.h"

#include <algorithm>
#include <cstdint>

namespace machine {

namespace {

// Reg 0x27: bits 0-1 run timers A and B (a rising edge reloads the
// counter), bits 2-3 let their overflow set the flag, bits 4-5 clear the
// flags (they read 0).
constexpr uint8_t RunA = 0x01, RunB = 0x02, FlagA = 0x04, FlagB = 0x08;
constexpr uint8_t TimerRegA = 0x24, TimerRegALow = 0x25, TimerRegB = 0x26, TimerMode = 0x27;
// Timer A counts 1024 - A samples, timer B 16 x (256 - B).
int32_t PeriodA(uint16_t a) { return 1024 - a; }
int32_t PeriodB(uint8_t b) { return (256 - b) * 16; }

// Whole overflows of a counter spending n samples, and the counter after.
bool Count(int32_t& counter, int64_t n, int32_t period)
{
    if (n < counter) {
        counter -= static_cast<int32_t>(n);
        return false;
    }
    n -= counter;
    counter = period - static_cast<int32_t>(n % period);
    return true;
}

}  // namespace

void Ym2612::Reset(int64_t clock)
{
    timers_ = {};
    timers_.CounterA = PeriodA(0);
    timers_.CounterB = PeriodB(0);
    address_ = 0;
    partOne_ = true;
    busyUntil_ = 0;
    sample_ = clock / YmSampleClocks;
}

void Ym2612::SetTimers(const YmTimers& timers, int64_t clock)
{
    timers_ = timers;
    sample_ = clock / YmSampleClocks;
}

void Ym2612::RunTimers(int64_t clock)
{
    const int64_t now = clock / YmSampleClocks;
    const int64_t n = now - sample_;
    if (n <= 0)
        return;
    sample_ = now;
    if ((timers_.Mode & RunA) && Count(timers_.CounterA, n, PeriodA(timers_.A)) && (timers_.Mode & FlagA))
        timers_.Status |= 0x01;
    if ((timers_.Mode & RunB) && Count(timers_.CounterB, n, PeriodB(timers_.B)) && (timers_.Mode & FlagB))
        timers_.Status |= 0x02;
}

void Ym2612::WriteRegister(uint8_t reg, uint8_t value)
{
    switch (reg) {
    case TimerRegA: timers_.A = static_cast<uint16_t>((timers_.A & 0x003) | value << 2); break;
    case TimerRegALow: timers_.A = static_cast<uint16_t>((timers_.A & 0x3FC) | (value & 3)); break;
    case TimerRegB: timers_.B = value; break;
    case TimerMode:
        if ((value & RunA) && !(timers_.Mode & RunA))
            timers_.CounterA = PeriodA(timers_.A);
        if ((value & RunB) && !(timers_.Mode & RunB))
            timers_.CounterB = PeriodB(timers_.B);
        timers_.Status &= static_cast<uint8_t>(~value >> 4);
        timers_.Mode = value;
        break;
    default: break;  // the sound itself is not modelled
    }
}

void Ym2612::Write(int port, uint8_t value, int64_t clock)
{
    RunTimers(clock);
    if (!(port & 1)) {
        address_ = value;
        partOne_ = !(port & 2);
        return;
    }
    // Busy from this write for 32 chip cycles, counted from the next cycle
    // boundary.
    busyUntil_ = ((clock + YmCycleClocks - 1) / YmCycleClocks + YmBusyCycles) * YmCycleClocks;
    if (partOne_)
        WriteRegister(address_, value);
}

uint8_t Ym2612::Read(int port, int64_t clock)
{
    if (port != 0)
        return 0x00;
    RunTimers(clock);
    return static_cast<uint8_t>((clock < busyUntil_ ? 0x80 : 0x00) | timers_.Status);
}

int64_t Ym2612::StatusSteadyUntil(int64_t clock)
{
    RunTimers(clock);
    int64_t until = clock < busyUntil_ ? busyUntil_ : INT64_MAX;
    // A flag not yet set is set at the sample its counter runs out.
    if ((timers_.Mode & RunA) && (timers_.Mode & FlagA) && !(timers_.Status & 0x01))
        until = std::min(until, (sample_ + timers_.CounterA) * YmSampleClocks);
    if ((timers_.Mode & RunB) && (timers_.Mode & FlagB) && !(timers_.Status & 0x02))
        until = std::min(until, (sample_ + timers_.CounterB) * YmSampleClocks);
    return until;
}

}  // namespace machine
