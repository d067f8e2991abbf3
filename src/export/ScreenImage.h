// The frame as a palette image: pixel values 0-191 over the 192 colours of
// one colour table.
#pragma once

#include "image/Image.h"
#include "vdp/Colour.h"
#include "vdp/Screen.h"

namespace rip {

picture::IndexedImage ScreenImage(const vdp::VdpState& state, const vdp::Frame& frame,
                                  const vdp::ColourRamp& ramp = vdp::LinearRamp);

}  // namespace rip
