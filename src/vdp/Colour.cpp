#include "vdp/Colour.h"

namespace vdp {

Levels CramLevels(uint16_t word, bool fullColour)
{
    Levels l{static_cast<uint8_t>((word >> 1) & 7), static_cast<uint8_t>((word >> 5) & 7),
             static_cast<uint8_t>((word >> 9) & 7)};
    if (!fullColour) {
        // reg 0 bit 2 clear: the colour value is limited to the low bit of each level
        l.R &= 1;
        l.G &= 1;
        l.B &= 1;
    }
    return l;
}

namespace {

// measured: the DAC levels measured on real consoles (the ones MAME and ares
// show); blastem and gpgx: those emulators' own tables.
constexpr NamedRamp Tables[] = {
    {"linear", LinearRamp},
    {"measured", {0, 29, 52, 70, 87, 101, 116, 130, 144, 158, 172, 187, 206, 228, 255}},
    {"blastem", {0, 27, 49, 71, 87, 103, 119, 130, 146, 157, 174, 190, 206, 228, 255}},
    {"gpgx", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238}},
};

}  // namespace

std::span<const NamedRamp> ColourTables() { return Tables; }

const ColourRamp* RampNamed(std::string_view name)
{
    for (const NamedRamp& table : Tables)
        if (name == table.Name)
            return &table.Ramp;
    return nullptr;
}

Rgb CramColour(uint16_t word, bool fullColour, Intensity intensity, const ColourRamp& ramp)
{
    const Levels l = CramLevels(word, fullColour);
    const auto channel = [&](int level) { return ramp[static_cast<size_t>(OutputStep(level, intensity))]; };
    return {channel(l.R), channel(l.G), channel(l.B)};
}

std::array<Rgb, 192> FramePalette(const std::array<uint16_t, 64>& cram, bool fullColour, const ColourRamp& ramp)
{
    std::array<Rgb, 192> palette{};
    for (size_t v = 0; v < palette.size(); ++v)
        palette[v] = CramColour(cram[v & 63], fullColour, PixelShade(static_cast<uint8_t>(v)), ramp);
    return palette;
}

std::array<Rgb, 192> FramePalette(const VdpState& state, const ColourRamp& ramp)
{
    return FramePalette(state.Cram, state.Regs.FullColour, ramp);
}

}  // namespace vdp
