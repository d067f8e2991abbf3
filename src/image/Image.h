// Pictures in memory: palette images and RGBA images.
#pragma once

#include <cstdint>
#include <vector>

namespace picture {

struct PaletteColour {
    uint8_t R = 0, G = 0, B = 0, A = 255;
};

// One byte a pixel, an index into Palette (at most 256 entries).
struct IndexedImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
    std::vector<PaletteColour> Palette;
};

// Four bytes a pixel: R, G, B, A.
struct RgbaImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;
};

}  // namespace picture
