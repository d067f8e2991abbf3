// The plane area buffer file as a whole: created with its backdrop, then
// drawn with the four passes.
#pragma once

#include "state/SaveState.h"

#include <cstdint>
#include <string>

struct PlaneLayout {
    int32_t Width = 0, Height = 0, SizeCode = 0;
    int32_t HScrollTable = 0, PlaneBNametable = 0, PlaneANametable = 0;
};

enum class BufferResult { Written, CannotOpen, WriteFailed };

// Creates (or empties) the file: header for sizeCode, every pixel backdrop.
BufferResult CreatePlaneBuffer(const std::string& path, int32_t sizeCode, int32_t backdrop);

// Reopens the file for update and draws B low, A low, B high, A high.
BufferResult DrawPlaneArea(const std::string& path, const SaveStateImage& image, const PlaneLayout& plane);
