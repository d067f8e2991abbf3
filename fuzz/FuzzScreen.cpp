// Arbitrary bytes as a save state, rendered to a frame: the whole chip model
// (every register value, any VRAM, CRAM and VSRAM) and the PNG encoding.
// Every frame pixel must be a colour of the 192, or NoPixel where the
// backdrop is left out.
#include "PixelCheck.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "state/OpenState.h"
#include "vdp/Screen.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static formats::OpenedState opened;  // its chip state kept from input to input
    std::string error;
    if (!formats::OpenStateBytes({data, size}, "fuzz", {}, opened, error))
        return 0;
    const vdp::VdpState* state = opened.Chip.get();

    static vdp::Frame frame;  // its pixels kept from input to input
    vdp::RenderFrame(*state, frame);
    if (frame.Pixels.size() != static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height))
        std::abort();
    if (!AllBelow(frame.Pixels, 192))
        std::abort();
    std::vector<uint8_t> png;
    if (!picture::EncodePng(rip::ScreenImage(*state, frame), png, error))
        std::abort();

    // Layers left out, picked by the last byte, and one row's layers for readouts.
    const uint8_t pick = size ? data[size - 1] : 0;
    vdp::LayerMask mask;
    mask.PlaneBLow = pick & 1;
    mask.PlaneAHigh = pick & 2;
    mask.Window = pick & 4;
    mask.SpritesLow = pick & 8;
    mask.Backdrop = pick & 16;
    mask.ShadowHighlight = pick & 32;
    vdp::RenderFrame(*state, frame, mask);
    if (!AllBelow(frame.Pixels, 192, vdp::NoPixel))
        std::abort();
    vdp::LineLayers layers;
    vdp::RenderLineLayers(*state, pick % frame.Height, layers);
    return 0;
}
