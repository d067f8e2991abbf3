// Animated GIF encoding through giflib: palette frames of one size over one
// colour table or their own, each with its own delay.
#pragma once

#include "image/Image.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct GifFileType;

namespace picture {

struct GifFrame {
    const std::vector<uint8_t>* Pixels = nullptr;         // Width x Height indices into the colour table
    int DelayHundredths = 0;                              // how long the frame shows, in 1/100 s
    const std::vector<PaletteColour>* Palette = nullptr;  // a local colour table (1-256), or the global one
};

// A GIF89a that loops for ever: the palette (at most 256 colours, padded to
// a power of two) as its global colour table, every frame whole; a frame
// with a Palette carries it as its local colour table.
bool EncodeGif(int width, int height, const std::vector<PaletteColour>& palette, const std::vector<GifFrame>& frames,
               std::vector<uint8_t>& out, std::string& error);

// The same GIF encoded frame by frame into a sink as each frame comes, so
// that no frame need be held once added: Begin, Add for each frame, Finish.
// A sink returns false when it could not take the bytes.
class GifEncoder {
public:
    using Sink = std::function<bool(std::span<const uint8_t>)>;
    explicit GifEncoder(Sink sink);
    ~GifEncoder();
    GifEncoder(const GifEncoder&) = delete;
    GifEncoder& operator=(const GifEncoder&) = delete;

    bool Begin(int width, int height, const std::vector<PaletteColour>& palette, std::string& error);
    bool Add(const GifFrame& frame, std::string& error);
    bool Finish(std::string& error);

private:
    static int Output(GifFileType* gif, const uint8_t* bytes, int length);
    bool Failed(int code, std::string& error);
    Sink sink_;
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0;
};

// The delays that keep n frames of framesPerSecond in step with the clock,
// as close as whole hundredths allow: 1/60 s gives 2, 1, 2, 2, 1, 2, ...
// (5 hundredths every 3 frames); 1/50 s gives 2 each. FrameDelay is the
// delay of frame k (from 0) of them.
std::vector<int> FrameDelays(int n, int framesPerSecond);
int FrameDelay(long k, int framesPerSecond);

}  // namespace picture
