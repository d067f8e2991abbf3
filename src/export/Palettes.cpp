#include "export/Kit.h"

#include "vdp/Colour.h"

#include <string>

namespace rip {

namespace {

// The 64 CRAM colours, opaque, as the frame shows them.
std::array<vdp::Rgb, 64> Colours(const vdp::VdpState& state, const vdp::ColourRamp& ramp)
{
    const std::array<vdp::Rgb, 192> frame = vdp::FramePalette(state, ramp);
    std::array<vdp::Rgb, 64> colours{};
    std::copy_n(frame.begin(), 64, colours.begin());
    return colours;
}

std::string Triple(const vdp::Rgb& c, const char* between)
{
    return std::to_string(c.R) + between + std::to_string(c.G) + between + std::to_string(c.B);
}

std::vector<uint8_t> WordsHighByteFirst(const uint16_t* words, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < count; ++i) {
        bytes.push_back(static_cast<uint8_t>(words[i] >> 8));
        bytes.push_back(static_cast<uint8_t>(words[i]));
    }
    return bytes;
}

}  // namespace

std::string GimpPalette(const vdp::VdpState& state, const vdp::ColourRamp& ramp)
{
    std::string out = "GIMP Palette\nName: CRAM\nColumns: 16\n#\n";
    int index = 0;
    for (const vdp::Rgb& c : Colours(state, ramp)) {
        out += Triple(c, " ") + "\tline " + std::to_string(index / 16) + " colour " + std::to_string(index % 16) + "\n";
        ++index;
    }
    return out;
}

std::string JascPalette(const vdp::VdpState& state, const vdp::ColourRamp& ramp)
{
    std::string out = "JASC-PAL\r\n0100\r\n64\r\n";
    for (const vdp::Rgb& c : Colours(state, ramp))
        out += Triple(c, " ") + "\r\n";
    return out;
}

std::vector<uint8_t> AdobeColourTable(const vdp::VdpState& state, const vdp::ColourRamp& ramp)
{
    // 256 RGB triples, then the number of colours used and the transparent
    // index, both 16 bits high byte first: 772 bytes.
    std::vector<uint8_t> out(772, 0);
    size_t at = 0;
    for (const vdp::Rgb& c : Colours(state, ramp)) {
        out[at++] = c.R;
        out[at++] = c.G;
        out[at++] = c.B;
    }
    out[769] = 64;
    out[770] = 0xFF;  // no transparent colour
    out[771] = 0xFF;
    return out;
}

picture::IndexedImage PaletteImage(const vdp::VdpState& state, const vdp::ColourRamp& ramp)
{
    constexpr int Swatch = 16;
    picture::IndexedImage image;
    image.Width = 16 * Swatch;
    image.Height = 4 * Swatch;
    for (const vdp::Rgb& c : Colours(state, ramp))
        image.Palette.push_back({c.R, c.G, c.B, 255});
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x)
            image.Pixels.push_back(static_cast<uint8_t>(y / Swatch * 16 + x / Swatch));
    return image;
}

std::vector<uint8_t> RawCram(const vdp::VdpState& state)
{
    return WordsHighByteFirst(state.Cram.data(), state.Cram.size());
}
std::vector<uint8_t> RawVsram(const vdp::VdpState& state)
{
    return WordsHighByteFirst(state.Vsram.data(), state.Vsram.size());
}

}  // namespace rip
