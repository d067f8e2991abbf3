// The yardstick: the same four passes drawn into a whole picture held in
// memory, written to the file once.
#pragma once

#include "planearea/PlaneArea.h"
#include "planearea/SaveState.h"

#include <cstdint>
#include <string>
#include <vector>

void RenderInMemory(const planearea::SaveStateImage& image, const planearea::PlaneLayout& plane, int32_t backdrop,
                    std::vector<uint8_t>& picture);
bool RenderInMemoryToFile(const std::string& path, const planearea::SaveStateImage& image,
                          const planearea::PlaneLayout& plane, int32_t backdrop);
