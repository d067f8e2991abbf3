// Arbitrary bytes as a save state, rendered to a frame: the whole chip model
// (every register value, any VRAM, CRAM and VSRAM) and the PNG encoding.
// Every frame pixel must be a colour of the 192, or NoPixel where the
// backdrop is left out.
//
// One frame an input, the renderer's most costly part: an input of even size
// gets the whole frame and its PNG; an odd one a frame with layers left out,
// picked from its last byte and its size (so that the mutations that insert or
// erase bytes vary them too, and not only those that reach the last byte).
#include "PixelCheck.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "state/OpenState.h"
#include "vdp/Screen.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// The PNG is made of the first rows only: the encoder's work does not depend
// on the picture's height, and deflating the whole frame took an eighth of each
// input's time.
constexpr int PngRows = 8;
// Readouts of a row near the top: the rows above it are drawn again for it.
constexpr int ReadoutRows = 32;

vdp::LayerMask MaskOf(uint8_t pick)
{
    vdp::LayerMask mask;
    mask.PlaneBLow = pick & 1;
    mask.PlaneAHigh = pick & 2;
    mask.Window = pick & 4;
    mask.SpritesLow = pick & 8;
    mask.Backdrop = pick & 16;
    mask.ShadowHighlight = pick & 32;
    return mask;
}

void WholeFrame(const vdp::VdpState& state, vdp::Frame& frame)
{
    vdp::RenderFrame(state, frame);
    if (!AllBelow(frame.Pixels, 192))
        std::abort();
    picture::IndexedImage image = rip::ScreenImage(state, frame);
    image.Height = std::min(image.Height, PngRows);
    image.Pixels.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height));
    std::vector<uint8_t> png;
    std::string error;
    if (!picture::EncodePng(image, png, error))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static formats::OpenedState opened;  // its chip state kept from input to input
    std::string error;
    if (!formats::OpenStateBytes({data, size}, "fuzz", {}, opened, error))
        return 0;
    const vdp::VdpState* state = opened.Chip.get();

    static vdp::Frame frame;  // its pixels kept from input to input
    const uint8_t pick = static_cast<uint8_t>((size ? data[size - 1] : 0) ^ (size >> 1));
    if (size % 2 == 0) {
        WholeFrame(*state, frame);
    } else {
        vdp::RenderFrame(*state, frame, MaskOf(pick));
        if (!AllBelow(frame.Pixels, 192, vdp::NoPixel))
            std::abort();
    }
    if (frame.Pixels.size() != static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height))
        std::abort();
    vdp::LineLayers layers;
    vdp::RenderLineLayers(*state, pick % std::min(frame.Height, ReadoutRows), layers);
    return 0;
}
