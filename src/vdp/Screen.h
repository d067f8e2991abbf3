// The frame as the chip displays it from a state alone, line by line.
#pragma once

#include "vdp/Line.h"
#include "vdp/State.h"

#include <cstdint>
#include <vector>

namespace vdp {

// Layers a viewer can leave out; all are drawn by default.
struct LayerMask {
    bool PlaneBLow = true, PlaneBHigh = true, PlaneALow = true, PlaneAHigh = true, Window = true;
    bool SpritesLow = true, SpritesHigh = true, Backdrop = true, ShadowHighlight = true;
    bool All() const
    {
        return PlaneBLow && PlaneBHigh && PlaneALow && PlaneAHigh && Window && SpritesLow && SpritesHigh &&
               Backdrop && ShadowHighlight;
    }
};

// Frame pixel value: CRAM index 0-63, + 64 shadowed, + 128 highlighted.
// NoPixel marks a backdrop pixel when the backdrop layer is left out.
constexpr uint8_t NoPixel = 0xFF;

struct Frame {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Width x Height, rows from the top
    uint8_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)]; }
};

// 256 or 320 wide; 224 or 240 lines, or both fields interleaved (field 0
// on the even rows) in interlace mode 2.
void RenderFrame(const VdpState& state, Frame& frame, const LayerMask& layers = {});

// Everything the chip holds for one line, before compositing: for readouts.
struct LineLayers {
    LineBuffer PlaneB{}, PlaneAOrWindow{}, Sprites{}, SpriteNumbers{};
    WindowSpan Window;
    SpriteLine Scan;
    SpriteDrawReport Report;
};
// The layers of frame row y (a row of the frame as RenderFrame lays it out).
// Sprite masking depends on the lines above, so they are scanned too.
void RenderLineLayers(const VdpState& state, int row, LineLayers& out);
LinePosition RowPosition(const VdpRegisters& regs, int row);

}  // namespace vdp
