// What the Genecyst and Genesis Plus GX layouts have no field for, kept by
// this tool's writer in 32 bytes that other emulators' loaders skip: the
// Z80's state beyond its register pairs, where the two CPUs' clocks and the
// bus's refresh stand, and the YM2612's counters, latch and busy time. Values low byte first:
//   0  "VSTL", 4 version (1), 5 flags (bit 0 halted, 1 after EI, 2 after
//   LD A,I/R, 3 INT asserted, 4 IFF2), 6 IM, 7 R, 8 Q, 9 pending prefix,
//   10 WZ, 12 the Z80's clock ahead of the 68000 (i16), 14 the 68000's
//   clocks past the moment, 16 the YM2612's status, 18 its latched address,
//   20 timer A's counter, 22 timer B's, 24 clocks to its next sample,
//   26 clocks it stays busy, 28 68000 cycles to the next DRAM refresh;
//   30-31 zero.
// A layout's own fields come first where it has them. Internal to src/state.
#pragma once

#include "machine/Moment.h"
#include "machine/Timing.h"
#include "state/FormatParts.h"

#include <cstdlib>
#include <cstring>
#include <optional>

namespace formats::spare {

constexpr size_t Size = 32;
constexpr uint8_t Version = 1;
constexpr uint8_t Halted = 0x01, AfterEi = 0x02, AfterLdAir = 0x04, Interrupt = 0x08, Iff2 = 0x10;
// Beyond these a value is no moment's: the record is not taken.
constexpr int32_t LineClocks = 3420, SampleLimit = 2 * machine::YmSampleClocks;
constexpr int32_t BusyLimit = 2 * machine::YmBusyCycles * machine::YmCycleClocks;
constexpr int32_t RefreshLimit = 4 * machine::RefreshPeriodCycles;

struct Fields {
    z80::Registers Z80;  // IFF2, IM, R, WZ, halted, ei, p, q and prefix only
    bool Interrupt = false;
    int32_t Z80ClockAhead = 0;
    int32_t Lead = 0;
    int32_t RefreshIn = 0;
    machine::YmState Ym;  // status, address, both counters, next sample, busy
};

inline void Put16(uint8_t* at, uint32_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

// Into a zeroed area of Size bytes.
inline void Write(uint8_t* at, const machine::Moment& m)
{
    const z80::Registers& z = m.Z80Registers;
    std::memcpy(at, "VSTL", 4);
    at[4] = Version;
    at[5] = static_cast<uint8_t>((z.halted ? Halted : 0) | (z.ei ? AfterEi : 0) | (z.p ? AfterLdAir : 0) |
                                 (m.Z80Interrupt ? Interrupt : 0) | (z.iff2 ? Iff2 : 0));
    at[6] = z.im;
    at[7] = z.r;
    at[8] = z.q;
    at[9] = z.prefix;
    Put16(at + 10, z.wz);
    Put16(at + 12, static_cast<uint16_t>(static_cast<int16_t>(m.Z80ClockAhead)));
    Put16(at + 14, static_cast<uint32_t>(m.Lead));
    const machine::YmState& ym = m.Ym;
    at[16] = ym.Timers.Status;
    Put16(at + 18, ym.Address);
    Put16(at + 20, static_cast<uint32_t>(ym.Timers.CounterA));
    Put16(at + 22, static_cast<uint32_t>(ym.Timers.CounterB));
    Put16(at + 24, static_cast<uint32_t>(ym.NextSample));
    Put16(at + 26, static_cast<uint32_t>(ym.BusyClocks));
    Put16(at + 28, static_cast<uint32_t>(m.RefreshIn));
}

// The record at, when one of this version stands there with values a
// moment can hold.
inline std::optional<Fields> Read(const uint8_t* at)
{
    if (std::memcmp(at, "VSTL", 4) != 0 || at[4] != Version)
        return std::nullopt;
    Fields f;
    z80::Registers& z = f.Z80;
    const uint8_t flags = at[5];
    z.halted = flags & Halted;
    z.ei = flags & AfterEi;
    z.p = flags & AfterLdAir;
    f.Interrupt = flags & Interrupt;
    z.iff2 = flags & Iff2;
    z.im = at[6];
    z.r = at[7];
    z.q = at[8];
    z.prefix = at[9];
    z.wz = Le16(at + 10);
    f.Z80ClockAhead = static_cast<int16_t>(Le16(at + 12));
    f.Lead = Le16(at + 14);
    machine::YmState& ym = f.Ym;
    ym.Timers.Status = at[16] & 3;
    ym.Address = Le16(at + 18);
    ym.Timers.CounterA = Le16(at + 20);
    ym.Timers.CounterB = Le16(at + 22);
    ym.NextSample = Le16(at + 24);
    ym.BusyClocks = Le16(at + 26);
    f.RefreshIn = Le16(at + 28);
    const bool fits = z.im <= 2 && (z.prefix == 0 || z.prefix == 0xDD || z.prefix == 0xFD) &&
                      std::abs(f.Z80ClockAhead) < LineClocks && f.Lead < LineClocks && ym.Address <= 0x1FF &&
                      ym.Timers.CounterA <= 1024 && ym.Timers.CounterB <= 4096 && ym.NextSample <= SampleLimit &&
                      ym.BusyClocks <= BusyLimit && f.RefreshIn <= RefreshLimit;
    if (!fits)
        return std::nullopt;
    return f;
}

}  // namespace formats::spare
