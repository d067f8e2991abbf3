// Animated GIF encoding through giflib: palette frames of one size over one
// colour table or their own, each with its own delay.
#pragma once

#include "image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    const std::vector<uint8_t>* Pixels = nullptr;  // Width x Height indices into the colour table
    int DelayHundredths = 0;                        // how long the frame shows, in 1/100 s
    const std::vector<PaletteColour>* Palette = nullptr;  // a local colour table (1-256), or the global one
};

// A GIF89a that loops for ever: the palette (at most 256 colours, padded to
// a power of two) as its global colour table, every frame whole; a frame
// with a Palette carries it as its local colour table.
bool EncodeGif(int width, int height, const std::vector<PaletteColour>& palette, const std::vector<GifFrame>& frames,
               std::vector<uint8_t>& out, std::string& error);

// The delays that keep n frames of framesPerSecond in step with the clock,
// as close as whole hundredths allow: 1/60 s gives 2, 1, 2, 2, 1, 2, ...
// (5 hundredths every 3 frames); 1/50 s gives 2 each.
std::vector<int> FrameDelays(int n, int framesPerSecond);
