// A replayed frame as a picture, apart from the window so it can be tested.
#pragma once

#include "image/Image.h"
#include "machine/Replay.h"
#include "vdp/Colour.h"

namespace display {

// Where nothing is drawn (a left-out backdrop), a picture shows the pane's
// dark grey.
constexpr uint8_t ClearGrey = 48;

// A replayed frame as its lines were drawn: the picture shown (Layered when
// drawn, else Pixels) in the colours each row was shown with; a pixel of a
// left-out backdrop is transparent. Shown: RGBA, always. Saved: a palette
// image, false (image empty) when the frame shows more than 256 colours.
picture::RgbaImage ReplayedColours(const machine::ReplayFrame& frame, const vdp::ColourRamp& ramp);
bool ReplayedImage(const machine::ReplayFrame& frame, const vdp::ColourRamp& ramp, picture::IndexedImage& image);

}  // namespace display
