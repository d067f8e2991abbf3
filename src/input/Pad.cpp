#include "input/Input.h"

namespace input {

namespace {

constexpr uint8_t Th = 0x40;          // data and control bit 6: the TH line
constexpr uint8_t AlwaysData = 0x80;  // bit 7 has no pin: it reads the data register
// Quirk: TH released to an input rises through the pad's pull-up, but the
// pad's multiplexer still sees it low for about 172 master clocks (MK-1650).
constexpr uint64_t ThReleaseClocks = 172;

// The pad's six lines, active low (a 1 is a released button), in each phase.
uint8_t HighPhase(Buttons held)  // ?1CBRLDU
{
    const unsigned on = (held & Up ? 0x01 : 0) | (held & Down ? 0x02 : 0) | (held & Left ? 0x04 : 0) |
                        (held & Right ? 0x08 : 0) | (held & B ? 0x10 : 0) | (held & C ? 0x20 : 0);
    return static_cast<uint8_t>(0x3F & ~on);
}

uint8_t LowPhase(Buttons held)  // ?0SA00DU: bits 3-2 low, which tells a pad is there
{
    const unsigned on =
        (held & Up ? 0x01 : 0) | (held & Down ? 0x02 : 0) | 0x0C | (held & A ? 0x10 : 0) | (held & Start ? 0x20 : 0);
    return static_cast<uint8_t>(0x3F & ~on);
}

uint8_t ExtrasPhase(Buttons held)  // ?1CBMXYZ: the fourth TH high of a 6-button pad
{
    const unsigned on = (held & Z ? 0x01 : 0) | (held & Y ? 0x02 : 0) | (held & X ? 0x04 : 0) |
                        (held & Mode ? 0x08 : 0) | (held & B ? 0x10 : 0) | (held & C ? 0x20 : 0);
    return static_cast<uint8_t>(0x3F & ~on);
}

}  // namespace

PadKind PadKindForRom(std::span<const uint8_t> rom)
{
    for (size_t at = 0x190; at < 0x1A0 && at < rom.size(); ++at)
        if (rom[at] == '6')
            return PadKind::SixButton;
    return PadKind::ThreeButton;
}

Pad::Pad(PadKind kind, uint64_t idleClocks) : six_(kind == PadKind::SixButton), idle_(idleClocks) {}

void Pad::Reset()
{
    data_ = control_ = 0;
    th_ = true;
    rises_ = 0;
    lastRise_ = thSettles_ = 0;
}

// A 6-button pad left alone for its idle time starts its sequence again.
void Pad::Forget(uint64_t clock)
{
    if (rises_ > 0 && clock - lastRise_ >= idle_)
        rises_ = 0;
}

// TH follows the data register while bit 6 of the control register drives
// it, else the pull-up. A 6-button pad counts the first 4 driven rises of TH
// after its idle reset; the idle time runs from the last one counted.
void Pad::DriveTh(uint64_t clock)
{
    Forget(clock);
    if (control_ & Th) {
        const bool level = data_ & Th;
        if (level && !th_ && six_ && rises_ < 4) {
            ++rises_;
            lastRise_ = clock;
        }
        th_ = level;
        thSettles_ = 0;
        return;
    }
    if (!th_)
        thSettles_ = clock + ThReleaseClocks;
    th_ = true;
}

// Bit 6 the TH level, bits 5-0 the pad's lines for the phase it is in:
//   TH high ?1CBRLDU, TH low ?0SA00DU (3-button, and the 6-button's others);
//   6-button after 2 rises with TH low ?0SA0000 (bits 3-0 low: a 6-button
//   pad), after 3 rises TH high ?1CBMXYZ and TH low ?0SA1111.
uint8_t Pad::Lines(uint64_t clock) const
{
    const bool high = th_ && clock >= thSettles_;
    const uint8_t thBit = th_ ? Th : 0;
    if (six_ && rises_ == 2 && !high)
        return thBit | (LowPhase(held_) & 0x30);
    if (six_ && rises_ == 3)
        return thBit | (high ? ExtrasPhase(held_) : (LowPhase(held_) | 0x0F));
    return thBit | (high ? HighPhase(held_) : LowPhase(held_));
}

uint8_t Pad::ReadData(uint64_t clock)
{
    Forget(clock);
    const uint8_t driven = AlwaysData | control_;
    return static_cast<uint8_t>((data_ & driven) | (Lines(clock) & ~driven));
}

void Pad::WriteData(uint8_t value, uint64_t clock)
{
    data_ = value;
    DriveTh(clock);
}

void Pad::WriteControl(uint8_t value, uint64_t clock)
{
    control_ = value;
    DriveTh(clock);
}

}  // namespace input
