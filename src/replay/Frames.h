// Replayed frames as pictures: palette PNGs, numbered file names, and an
// animated GIF at the console's frame rate.
#pragma once

#include "image/Image.h"
#include "machine/Replay.h"
#include "vdp/Colour.h"

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// When every row shows its pixels in the colours the first row's 192-colour
// palette gives them, pixel = CRAM index + 64 x shade over that palette (the
// still frame's form); otherwise one palette entry per colour shown. false
// when the frame shows more than 256 colours. The colours are the ramp's.
bool ReplayImage(const machine::ReplayFrame& frame, IndexedImage& image, const vdp::ColourRamp& ramp = vdp::LinearRamp);

// Frame n of count as PATH-nnn.ext: as many digits as count needs, at least 3.
std::string NumberedName(const std::string& path, int n, int count);

// The frames as a looping GIF, framesPerSecond setting the delays: the first
// frame's palette is the global colour table, a frame with other colours
// carries its own. Frames must share the first one's size.
bool EncodeFramesGif(const std::vector<IndexedImage>& frames, int framesPerSecond, std::vector<uint8_t>& out,
                     std::string& error);

}  // namespace replay
