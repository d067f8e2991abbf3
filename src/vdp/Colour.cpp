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

Rgb CramColour(uint16_t word, bool fullColour, Intensity intensity)
{
    const Levels l = CramLevels(word, fullColour);
    return {StepTo8Bit(OutputStep(l.R, intensity)), StepTo8Bit(OutputStep(l.G, intensity)),
            StepTo8Bit(OutputStep(l.B, intensity))};
}

std::array<Rgb, 192> FramePalette(const VdpState& state)
{
    std::array<Rgb, 192> palette{};
    static constexpr Intensity Rows[3] = {Intensity::Normal, Intensity::Shadow, Intensity::Highlight};
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 64; ++i)
            palette[static_cast<size_t>(row * 64 + i)] = CramColour(state.Cram[static_cast<size_t>(i)],
                                                                    state.Regs.FullColour, Rows[row]);
    return palette;
}

}  // namespace vdp
