#include "display/ReplayedPicture.h"

#include "replay/Frames.h"

namespace display {

picture::RgbaImage ReplayedColours(const machine::ReplayFrame& frame, const vdp::ColourRamp& ramp)
{
    const vdp::Frame& shown = frame.Layered.Height > 0 ? frame.Layered : frame.Pixels;
    picture::RgbaImage image;
    image.Width = shown.Width;
    image.Height = shown.Height;
    image.Pixels.resize(shown.Pixels.size() * 4);
    for (int y = 0; y < shown.Height; ++y) {
        const auto row = static_cast<size_t>(y);
        const std::array<vdp::Rgb, 192> palette =
            row < frame.Rows.size() ? vdp::FramePalette(frame.Rows[row].Cram, frame.Rows[row].FullColour, ramp)
                                    : std::array<vdp::Rgb, 192>{};
        for (int x = 0; x < shown.Width; ++x) {
            const size_t i = row * static_cast<size_t>(shown.Width) + static_cast<size_t>(x);
            const uint8_t p = shown.Pixels[i];
            const vdp::Rgb c = p < palette.size() ? palette[p] : vdp::Rgb{};
            uint8_t* out = &image.Pixels[4 * i];
            const bool clear = p >= palette.size();
            out[0] = clear ? ClearGrey : c.R;
            out[1] = clear ? ClearGrey : c.G;
            out[2] = clear ? ClearGrey : c.B;
            out[3] = 255;
        }
    }
    return image;
}

bool ReplayedImage(const machine::ReplayFrame& frame, const vdp::ColourRamp& ramp, picture::IndexedImage& image)
{
    return frame.Layered.Height == 0 ? replay::ReplayImage(frame, image, ramp)
                                     : replay::LayeredReplayImage(frame, image, ramp);
}

}  // namespace display
