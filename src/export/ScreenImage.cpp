#include "export/ScreenImage.h"

#include "vdp/Colour.h"

namespace rip {

picture::IndexedImage ScreenImage(const vdp::VdpState& state, const vdp::Frame& frame, const vdp::ColourRamp& ramp)
{
    picture::IndexedImage image;
    image.Width = frame.Width;
    image.Height = frame.Height;
    image.Pixels = frame.Pixels;
    for (const vdp::Rgb& c : vdp::FramePalette(state, ramp))
        image.Palette.push_back({c.R, c.G, c.B, 255});
    return image;
}

}  // namespace rip
