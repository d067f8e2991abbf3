// The expected plane area buffer of a scene, computed straight from the
// picture rule: image pixel (x, y) shows plane pixel ((x - h) mod W,
// (y + v) mod H) of the first of A high, B high, A low, B low whose pixel
// there is not 0, else the backdrop.
#pragma once

#include "SaveStateBuilder.h"

#include <cstdint>
#include <vector>

std::vector<uint8_t> ExpectedPicture(const Scene& scene);
