// Animated GIF encoding through giflib: palette frames of one size and one
// colour table, each with its own delay.
#pragma once

#include "image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

struct GifFrame {
    const std::vector<uint8_t>* Pixels = nullptr;  // Width x Height indices into the colour table
    int DelayHundredths = 0;                        // how long the frame shows, in 1/100 s
};

// A GIF89a that loops for ever: the palette (at most 256 colours, padded to
// a power of two) as its global colour table, every frame whole.
bool EncodeGif(int width, int height, const std::vector<PaletteColour>& palette, const std::vector<GifFrame>& frames,
               std::vector<uint8_t>& out, std::string& error);

// The delays that keep n frames of framesPerSecond in step with the clock,
// as close as whole hundredths allow: 1/60 s gives 2, 1, 2, 2, 1, 2, ...
// (5 hundredths every 3 frames); 1/50 s gives 2 each.
std::vector<int> FrameDelays(int n, int framesPerSecond);
