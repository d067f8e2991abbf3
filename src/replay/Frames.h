// Replayed frames as pictures: palette PNGs, numbered file names, and an
// animated GIF at the console's frame rate.
#pragma once

#include "image/Gif.h"
#include "image/Image.h"
#include "machine/Replay.h"
#include "vdp/Colour.h"

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

// The frame's picture, made once in the ramp's colours: when every row
// shows its pixels in the colours the first row's 192-colour palette gives
// them, pixel = CRAM index + 64 x shade over that palette (the still frame's
// form); otherwise one palette entry per colour shown. false, and image left
// empty, when the frame shows more than 256 colours.
bool ReplayImage(const machine::ReplayFrame& frame, picture::IndexedImage& image,
                 const vdp::ColourRamp& ramp = vdp::LinearRamp);

// The same for the frame's picture drawn with layers left out (Layered), a
// pixel of a left-out backdrop (vdp::NoPixel) taking a transparent entry of
// its own; false, image empty, past 256 colours.
bool LayeredReplayImage(const machine::ReplayFrame& frame, picture::IndexedImage& image,
                        const vdp::ColourRamp& ramp = vdp::LinearRamp);

// Frame n of count as PATH-nnn.ext: as many digits as count needs, at least 3.
std::string NumberedName(const std::string& path, int n, int count);

// The frames as a looping GIF, framesPerSecond setting the delays: the first
// frame's palette is the global colour table, a frame with other colours
// carries its own; sized and fitted as FramesGif below.
bool EncodeFramesGif(const std::vector<picture::IndexedImage>& frames, int framesPerSecond, std::vector<uint8_t>& out,
                     std::string& error);

// The same GIF written frame by frame into a sink as the frames come, so a
// long replay holds one frame at a time: Add each, then Finish.
//
// The GIF's size is the largest of its first second of frames (held until
// then): a run from power-on starts with 256 x 192 Mode 4 frames before the
// game sets its mode. A frame of another size is drawn at the top left,
// cut to the GIF's size or padded with its own top-left pixel.
class FramesGif {
public:
    FramesGif(int framesPerSecond, picture::GifEncoder::Sink sink);
    bool Add(const picture::IndexedImage& frame, std::string& error);
    bool Finish(std::string& error);

private:
    bool Begin(std::string& error);
    bool Write(const picture::IndexedImage& frame, std::string& error);
    std::vector<picture::IndexedImage> held_;  // the first second's frames, until the size is known
    bool begun_ = false;
    picture::GifEncoder encoder_;
    int framesPerSecond_;
    long count_ = 0;
    int width_ = 0, height_ = 0;
    std::vector<picture::PaletteColour> palette_;  // the first frame's: the global colour table
};

}  // namespace replay
