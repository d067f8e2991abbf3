// PNG encoding through libspng.
#pragma once

#include "image/Image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace picture {

// An 8-bit palette PNG; a tRNS chunk is written when a palette entry is not opaque.
bool EncodePng(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error);
// An 8-bit RGBA PNG.
bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& out, std::string& error);

// Decoding, for checks: an 8-bit palette PNG's indices and palette (with tRNS alpha).
bool DecodeIndexedPng(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string& error);
// Any PNG decoded to RGBA 8-bit.
bool DecodeRgbaPng(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error);

}  // namespace picture
