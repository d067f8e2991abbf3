#include "input/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace input;

namespace {

constexpr uint8_t Th = 0x40;

// Toggles TH as output from high, reading after each write: the reads of
// the phases H1 L1 H2 L2 H3 L3 H4 L4 H5 L5.
std::vector<uint8_t> Sequence(Pad& pad, uint64_t& clock)
{
    std::vector<uint8_t> reads;
    pad.WriteData(Th, clock += 10);  // TH high before it is driven: no rise
    pad.WriteControl(Th, clock += 10);
    for (int i = 0; i < 10; ++i) {
        pad.WriteData(i % 2 ? 0 : Th, clock += 10);
        reads.push_back(pad.ReadData(clock += 10));
    }
    return reads;
}

struct PhaseCase {
    Buttons Held;
    std::vector<uint8_t> Three, Six;
};

}  // namespace

// ?1CBRLDU / ?0SA00DU for a 3-button pad, whatever the toggles; the
// 6-button's third low gives 0000 in bits 3-0, its fourth high MXYZ and its
// fourth low 1111, then the 3-button values again.
TEST(Pad, ReadsEachPhaseForEachButtonSet)
{
    const PhaseCase cases[] = {
        {0,
         {0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x33},
         {0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F, 0x7F, 0x33}},
        {Up | A | C | X | Mode,
         {0x5E, 0x22, 0x5E, 0x22, 0x5E, 0x22, 0x5E, 0x22, 0x5E, 0x22},
         {0x5E, 0x22, 0x5E, 0x22, 0x5E, 0x20, 0x53, 0x2F, 0x5E, 0x22}},
        {Down | Right | B | Start | Y | Z,
         {0x65, 0x11, 0x65, 0x11, 0x65, 0x11, 0x65, 0x11, 0x65, 0x11},
         {0x65, 0x11, 0x65, 0x11, 0x65, 0x10, 0x6C, 0x1F, 0x65, 0x11}},
        {AllButtons,
         {0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x00},
         {0x40, 0x00, 0x40, 0x00, 0x40, 0x00, 0x40, 0x0F, 0x40, 0x00}},
    };
    for (const PhaseCase& c : cases) {
        uint64_t clock = 0;
        Pad three(PadKind::ThreeButton), six(PadKind::SixButton);
        three.Hold(c.Held);
        six.Hold(c.Held);
        EXPECT_EQ(Sequence(three, clock), c.Three) << "held " << c.Held;
        EXPECT_EQ(Sequence(six, clock), c.Six) << "held " << c.Held;
    }
}

// The sequence starts again once TH has not risen for the idle time, counted
// from the last rise that advanced it; a shorter pause keeps the place.
TEST(Pad, SixButtonCounterResetsAfterItsIdleTime)
{
    const uint64_t idle = SixButtonIdleClocks(NtscMasterClockHz);
    EXPECT_EQ(idle, 80539u);  // 1.5 ms of 53.693175 MHz
    struct Case {
        uint64_t Pause;
        uint8_t Read;  // TH low after the pause: third low (0000) kept, or the first low again
    } cases[] = {{idle - 30, 0x30}, {idle, 0x33}, {10 * idle, 0x33}};
    for (const Case& c : cases) {
        Pad pad(PadKind::SixButton);
        uint64_t clock = 1000;
        pad.WriteData(Th, clock);
        pad.WriteControl(Th, clock);
        for (int rise = 0; rise < 2; ++rise) {
            pad.WriteData(0, clock += 10);
            pad.WriteData(Th, clock += 10);
        }
        // 2 rises counted; the next low is the third, unless the pad forgot.
        pad.WriteData(0, clock + c.Pause - 20);
        EXPECT_EQ(pad.ReadData(clock + c.Pause), c.Read) << "pause " << c.Pause;
    }

    // After the 4th rise further toggles do not advance it until the reset.
    Pad pad(PadKind::SixButton);
    uint64_t clock = 0;
    Sequence(pad, clock);
    pad.WriteData(Th, clock += 10);
    pad.WriteData(0, clock += 10);
    EXPECT_EQ(pad.ReadData(clock += 10), 0x33);
    const uint64_t later = clock + idle;
    pad.WriteData(Th, later);
    pad.WriteData(0, later + 10);
    pad.WriteData(Th, later + 20);
    pad.WriteData(0, later + 30);
    EXPECT_EQ(pad.ReadData(later + 40), 0x30);  // the third low of a new sequence
}

// Pins set as outputs read back the data register; bit 7 always does; input
// pins read the pad, TH as an input pulled high.
TEST(Pad, ControlRegisterChoosesDataOrPadPerBit)
{
    struct Case {
        uint8_t Control, Data, Read;
    } cases[] = {
        {0x00, 0x00, 0x5E},                      // every pin an input: TH pulled high, ?1CBRLDU (Up, C held)
        {0x00, 0xFF, 0xDE},                      // bit 7 reads the data register
        {0x7F, 0x55, 0x55},                      // every pin an output: the data register
        {0x7F, 0x2A, 0x2A}, {0x40, 0x00, 0x22},  // TH driven low: ?0SA00DU (Up, A held)
        {0x0F, 0x30, 0x50},                      // bits 3-0 driven 0000, bits 5-4 from the pad, TH pulled high
        {0xC0, 0x80, 0xA2},                      // bit 7 of control (TH interrupt) leaves TH driven low
    };
    for (const Case& c : cases) {
        Pad pad(PadKind::SixButton);
        pad.Hold(Up | A | C);
        pad.WriteData(c.Data, 0);
        pad.WriteControl(c.Control, 0);
        EXPECT_EQ(pad.ReadData(10), c.Read) << "control " << int(c.Control) << " data " << int(c.Data);
        EXPECT_EQ(pad.ReadControl(), c.Control);
    }
}

// Releasing a low TH to input: bit 6 reads high at once, but the pad's
// lines stay in the TH-low phase for 172 master clocks.
TEST(Pad, ReleasedThSettlesLate)
{
    Pad pad(PadKind::ThreeButton);
    pad.Hold(Up | A | C);
    pad.WriteControl(Th, 0);
    pad.WriteData(0, 0);
    pad.WriteControl(0, 1000);
    EXPECT_EQ(pad.ReadData(1000 + 171), 0x62);
    EXPECT_EQ(pad.ReadData(1000 + 172), 0x5E);

    pad.Reset();
    EXPECT_EQ(pad.ReadControl(), 0);
    EXPECT_EQ(pad.ReadData(2000), 0x5E);
}

TEST(Pad, KindFromTheRomHeadersIoField)
{
    struct Case {
        std::string Field;
        size_t RomBytes;
        PadKind Kind;
    } cases[] = {
        {"J               ", 0x200, PadKind::ThreeButton},
        {"J6              ", 0x200, PadKind::SixButton},
        {"               6", 0x200, PadKind::SixButton},
        {"JD6", 0x192, PadKind::ThreeButton},  // the '6' is past the ROM's end
        {"JD6", 0x193, PadKind::SixButton},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rom(0x200, ' ');
        std::copy(c.Field.begin(), c.Field.end(), rom.begin() + 0x190);
        rom[0x18F] = '6';  // the field's neighbours do not count
        rom[0x1A0] = '6';
        rom.resize(c.RomBytes);
        EXPECT_EQ(PadKindForRom(rom), c.Kind) << c.Field << " in " << c.RomBytes << " bytes";
    }
}
