// The YM2612 saved at one console's moment and taken back at another's
// reads the same from there on: its timers mid-count, its flags, the busy
// time of a data write just made and the phase of its sample clock.
#include "machine/Ym2612.h"

#include <gtest/gtest.h>

using machine::Ym2612;

namespace {

void Reg(Ym2612& ym, uint8_t reg, uint8_t value, int64_t clock)
{
    ym.Write(0, reg, clock);
    ym.Write(1, value, clock);
}

}  // namespace

// A data write makes the chip busy for 32 of its cycles (42 master clocks
// each) from the next cycle boundary, the cycles counted from the frame's
// start.
TEST(Ym2612, BusyForThirtyTwoChipCyclesOnTheFramesGrid)
{
    const struct {
        int64_t FrameStart, Write, BusyUntil;
    } cases[] = {{0, 1008, 2352}, {0, 1009, 2394}, {12, 1008, 2364}, {12, 1020, 2364}};
    for (const auto& c : cases) {
        Ym2612 ym;
        ym.Reset(0);
        ym.StartFrame(c.FrameStart);
        ym.Write(1, 0x00, c.Write);
        EXPECT_EQ(ym.Read(0, c.BusyUntil - 1) & 0x80, 0x80) << c.FrameStart << " " << c.Write;
        EXPECT_EQ(ym.Read(0, c.BusyUntil) & 0x80, 0x00) << c.FrameStart << " " << c.Write;
    }
}

TEST(Ym2612, TakenBackAtAnotherClockItReadsOnAsItWould)
{
    // Timer A 1020 (4 samples), timer B 0xFF (16 samples), both flags on.
    // The origins are far apart and of another phase against the chip's
    // cycles and samples.
    for (const int64_t savedAt : {int64_t{3 * 896040 + 17}, int64_t{5000}, int64_t{10080}}) {
        SCOPED_TRACE(savedAt);
        Ym2612 ym;
        ym.Reset(0);
        Reg(ym, 0x24, 0xFF, 100);
        Reg(ym, 0x26, 0xFF, 100);
        Reg(ym, 0x27, 0x0F, 200);
        Reg(ym, 0x2B, 0x00, savedAt - 300);  // busy past the moment
        ym.Write(2, 0x30, savedAt - 10);     // part II's address latched
        const machine::YmState state = ym.Save(savedAt);
        EXPECT_EQ(state.Address, 0x130);
        EXPECT_GT(state.BusyClocks, 0);

        Ym2612 back;
        back.Reset(0);
        const int64_t origin = 123457;
        back.Restore(state, origin);
        for (int64_t d = 0; d < 40 * machine::YmSampleClocks; d += 97) {
            ASSERT_EQ(back.Read(0, origin + d), ym.Read(0, savedAt + d)) << "at +" << d;
            if (d % 3 == 0) {  // flags cleared on both as the game goes on
                Reg(back, 0x27, 0x3F, origin + d);
                Reg(ym, 0x27, 0x3F, savedAt + d);
            }
        }
        // A write's busy time ends on a chip cycle counted from the frame's
        // start, which the console tells each of them.
        back.StartFrame(origin - savedAt);
        const int64_t d = 40 * machine::YmSampleClocks + 5;
        Reg(back, 0x2B, 0x00, origin + d);
        Reg(ym, 0x2B, 0x00, savedAt + d);
        for (int64_t e = 1300; e < 1400; ++e)
            ASSERT_EQ(back.Read(0, origin + d + e) & 0x80, ym.Read(0, savedAt + d + e) & 0x80) << "at +" << d + e;
    }
}
