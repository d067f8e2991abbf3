// The readout lines the tabs share: a plane cell, a colour, a sprite.
#pragma once

#include "vdp/Colour.h"
#include "vdp/Readout.h"
#include "vdp/State.h"

namespace display {

void CellText(const vdp::CellReadout& c);
// CRAM entry index in a shade, with a swatch of its colour.
void ColourText(const vdp::VdpState& state, int index, vdp::Intensity shade, const vdp::ColourRamp& ramp);
void SpriteText(const vdp::SpriteEntry& s);

}  // namespace display
