// CRAM colours: 3-bit levels per channel, and the 192 colours of a frame
// (normal, shadowed and highlighted) on the chip's 15-step output scale.
#pragma once

#include "vdp/State.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace vdp {

struct Rgb {
    uint8_t R, G, B;
    bool operator==(const Rgb&) const = default;
};

enum class Intensity : uint8_t { Shadow, Normal, Highlight };

// Levels 0-7 of a CRAM word (bits 3-1 red, 7-5 green, 11-9 blue). With
// reg 0 bit 2 clear only the low bit of each level reaches the output.
struct Levels {
    uint8_t R, G, B;
};
Levels CramLevels(uint16_t word, bool fullColour);

// Output step 0-14 of a level: 2L normal, L shadowed, L + 7 highlighted.
constexpr int OutputStep(int level, Intensity intensity)
{
    return intensity == Intensity::Normal ? 2 * level : intensity == Intensity::Shadow ? level : level + 7;
}
// An output step as an 8-bit channel: round(step * 255 / 14).
constexpr uint8_t StepTo8Bit(int step) { return static_cast<uint8_t>((step * 255 * 2 + 14) / 28); }

// The 8-bit value of each output step 0-14, the same for the three channels:
// one colour table. The chip's DAC is not linear; emulators differ in the
// numbers they show for one level.
using ColourRamp = std::array<uint8_t, 15>;

// round(step * 255 / 14).
constexpr ColourRamp LinearRamp = [] {
    ColourRamp ramp{};
    for (int step = 0; step < 15; ++step)
        ramp[static_cast<size_t>(step)] = StepTo8Bit(step);
    return ramp;
}();

// The tables to choose by name, "linear" (the default) first.
struct NamedRamp {
    const char* Name;
    ColourRamp Ramp;
};
std::span<const NamedRamp> ColourTables();
// The table of that name, or null.
const ColourRamp* RampNamed(std::string_view name);

Rgb CramColour(uint16_t word, bool fullColour, Intensity intensity = Intensity::Normal,
               const ColourRamp& ramp = LinearRamp);

// Frame pixel value v: CRAM index v & 63, shadowed for 64-127, highlighted
// for 128-191 (any other value, such as a left-out backdrop, as normal).
constexpr Intensity PixelShade(uint8_t v)
{
    return v >= 64 && v < 128 ? Intensity::Shadow : v >= 128 && v < 192 ? Intensity::Highlight : Intensity::Normal;
}
constexpr uint8_t PixelValue(uint8_t cramIndex, Intensity shade)
{
    const int add = shade == Intensity::Shadow ? 64 : shade == Intensity::Highlight ? 128 : 0;
    return static_cast<uint8_t>((cramIndex & 63) + add);
}

// The colour of each frame pixel value 0-191 from these CRAM words and reg 0 bit 2.
std::array<Rgb, 192> FramePalette(const std::array<uint16_t, 64>& cram, bool fullColour,
                                  const ColourRamp& ramp = LinearRamp);
std::array<Rgb, 192> FramePalette(const VdpState& state, const ColourRamp& ramp = LinearRamp);

}  // namespace vdp
