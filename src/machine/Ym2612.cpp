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

// Samples counted at next, next + YmSampleClocks, ... up to clock.
int64_t SamplesUpTo(int64_t clock, int64_t next) { return clock < next ? 0 : (clock - next) / YmSampleClocks + 1; }

}  // namespace

void Ym2612::Reset(int64_t clock)
{
    timers_ = {};
    timers_.CounterA = YmPeriodA(0);
    timers_.CounterB = YmPeriodB(0);
    address_ = 0;
    partOne_ = true;
    busyUntil_ = 0;
    // The chip's clock runs on through its reset.
    nextSample_ += SamplesUpTo(clock, nextSample_) * YmSampleClocks;
}

YmState Ym2612::Save(int64_t origin) const
{
    Ym2612 chip = *this;
    chip.RunTimers(origin);
    return {chip.timers_, static_cast<uint16_t>(address_ | (partOne_ ? 0 : 0x100)),
            static_cast<int32_t>(chip.nextSample_ - origin),
            static_cast<int32_t>(std::max<int64_t>(0, busyUntil_ - origin))};
}

void Ym2612::Restore(const YmState& state, int64_t origin)
{
    timers_ = state.Timers;
    address_ = static_cast<uint8_t>(state.Address);
    partOne_ = !(state.Address & 0x100);
    nextSample_ = origin + state.NextSample;
    busyUntil_ = origin + state.BusyClocks;
}

void Ym2612::RunTimers(int64_t clock)
{
    const int64_t n = SamplesUpTo(clock, nextSample_);
    if (n == 0)
        return;
    nextSample_ += n * YmSampleClocks;
    if ((timers_.Mode & RunA) && Count(timers_.CounterA, n, YmPeriodA(timers_.A)) && (timers_.Mode & FlagA))
        timers_.Status |= 0x01;
    if ((timers_.Mode & RunB) && Count(timers_.CounterB, n, YmPeriodB(timers_.B)) && (timers_.Mode & FlagB))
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
            timers_.CounterA = YmPeriodA(timers_.A);
        if ((value & RunB) && !(timers_.Mode & RunB))
            timers_.CounterB = YmPeriodB(timers_.B);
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
    // boundary; Genesis Plus GX counts the cycles from the frame's start.
    const int64_t since = clock - frameStart_;
    const int64_t boundary = frameStart_ + (since + YmCycleClocks - 1) / YmCycleClocks * YmCycleClocks;
    busyUntil_ = boundary + YmBusyCycles * YmCycleClocks;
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
        until = std::min(until, nextSample_ + (timers_.CounterA - 1) * int64_t{YmSampleClocks});
    if ((timers_.Mode & RunB) && (timers_.Mode & FlagB) && !(timers_.Status & 0x02))
        until = std::min(until, nextSample_ + (timers_.CounterB - 1) * int64_t{YmSampleClocks});
    return until;
}

}  // namespace machine
