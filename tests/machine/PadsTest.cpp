// The pads on the I/O ports, read by test ROMs through the console's map,
// and the console from power-on.
#include "RomFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace input;

std::vector<uint8_t> RamBytes(const machine::Replay& replay, size_t at, size_t count)
{
    const auto ram = replay.Ram();
    return {ram.begin() + static_cast<long>(at), ram.begin() + static_cast<long>(at + count)};
}

// pad6 reads TH high, low, high, low, high, low, high, low in each V-interrupt.
TEST(Pads, SixButtonProtocolThroughThePort)
{
    struct Case {
        const char* Name;
        PadKind Kind;
        Buttons Held;
        std::vector<uint8_t> Reads;
    };
    // Bit 7 reads the data register (0), bit 6 the TH driven; bits 5-0 low = held.
    const Case cases[] = {
        {"6-button, nothing", PadKind::Unspecified, 0, {0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F}},
        // C, Up: ?1CBRLDU 0x5E; A, Start, Up: ?0SA00DU 0x02; 3rd low ?0SA0000;
        // 4th high ?1CBMXYZ with X; 4th low ?0SA1111.
        {"6-button, A C Start Up X",
         PadKind::Unspecified,
         A | C | Start | Up | X,
         {0x5E, 0x02, 0x5E, 0x02, 0x5E, 0x00, 0x5B, 0x0F}},
        {"6-button, Mode Z Y", PadKind::SixButton, Mode | Z | Y, {0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x30, 0x74, 0x3F}},
        {"3-button, A C Start Up X",
         PadKind::ThreeButton,
         A | C | Start | Up | X,
         {0x5E, 0x02, 0x5E, 0x02, 0x5E, 0x02, 0x5E, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<uint8_t> rom = TestRom("pad6");
        const std::unique_ptr<machine::Moment> moment = ResetMoment(rom);
        machine::ReplayOptions options;
        options.Pads = {c.Kind, c.Kind};
        machine::Replay replay(rom, *moment, options);
        Held held;
        held.Pads[0] = c.Held;
        replay.Hold(held);
        // Each frame's sequence starts afresh: the pad's idle time passed.
        for (int frame = 1; frame <= 3; ++frame) {
            replay.NextFrame();
            if (frame >= 2) {
                EXPECT_EQ(RamBytes(replay, 0, 8), c.Reads) << "frame " << frame;
            }
        }
    }
}

TEST(Pads, HoldChangesWhatTheNextFrameReads)
{
    const std::vector<uint8_t> rom = TestRom("power_on");
    machine::Replay replay(rom, machine::PowerOnMoment(rom));
    for (Buttons held : {Buttons{0}, Buttons(B | Right), Buttons(Up), Buttons{0}}) {
        replay.Hold(Held{{held, 0}});
        const machine::ReplayFrame& frame = replay.NextFrame();
        if (frame.Number < 3)
            continue;  // the chip is set up in frame 2
        // ?1CBRLDU, low = held: B bit 4, Right bit 3, Up bit 0.
        const uint16_t expect =
            static_cast<uint16_t>(0x3F & ~((held & B ? 0x10 : 0) | (held & Right ? 0x08 : 0) | (held & Up ? 0x01 : 0)));
        EXPECT_EQ(replay.Ram()[0x12], expect) << "frame " << frame.Number;
    }
}

TEST(PowerOn, StartsAtTheResetVectorOnAClearedConsole)
{
    const std::vector<uint8_t> rom = TestRom("power_on");
    const machine::Moment moment = machine::PowerOnMoment(rom);
    EXPECT_EQ(moment.M68k.Pc, RomLong(rom, 4));
    EXPECT_EQ(moment.M68k.A[7], RomLong(rom, 0));
    EXPECT_EQ(moment.M68k.Sr, 0x2700);
    EXPECT_TRUE(moment.PowerOn);
    machine::Replay replay(rom, moment);
    // The first frame: the VDP's registers all 0 (Mode 4), 256 x 192 of
    // backdrop; the 68000 ran its last 33 lines. Rows 0-159 show the
    // cleared chip's (CRAM 16); from row 160 on the chip is in Mode 5, its
    // backdrop CRAM reg 7.
    const machine::ReplayFrame& first = replay.NextFrame();
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(first.Pixels.Width, 256);
    EXPECT_EQ(first.Pixels.Height, 192);
    for (size_t i = 0; i < first.Pixels.Pixels.size(); ++i)
        ASSERT_EQ(first.Pixels.Pixels[i], i / 256 < 160 ? 0x10 : (replay.Chip().Regs.Backdrop & 0x3F)) << i / 256;
    // The version register: overseas, NTSC, no expansion unit.
    EXPECT_EQ(replay.Ram()[2], 0xA0);
    // The first HV read of the Mode 4 frame: line 159.
    EXPECT_EQ(replay.Ram()[0], 0x9F);
    EXPECT_EQ(replay.Ram()[0x10] << 8 | replay.Ram()[0x11], 0);  // no V-interrupt in the first frame
    // Frame 2 is the chip's Mode 5 picture, its V-interrupt at its start.
    const machine::ReplayFrame& second = replay.NextFrame();
    EXPECT_EQ(second.Pixels.Width, 320);
    EXPECT_EQ(second.Pixels.Height, 224);
    EXPECT_EQ(replay.Ram()[0x10] << 8 | replay.Ram()[0x11], 1);
}

TEST(PowerOn, ThePointInTheFrame)
{
    // Reset leaves the 68000 111,858 master clocks before the blank NTSC
    // (32 lines + 2418), 204,196 PAL (59 lines + 2416); its reset sequence
    // takes 40 cycles (280 clocks) of that.
    EXPECT_EQ(machine::PowerOnClocksBeforeBlank(false), 111858 - 280);
    EXPECT_EQ(machine::PowerOnClocksBeforeBlank(true), 204196 - 280);
}

}  // namespace
