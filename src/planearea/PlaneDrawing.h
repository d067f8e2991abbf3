// One pass over a scroll plane's nametable: the map tiles of one priority
// class, with the plane's horizontal and vertical scroll and wrap.
#pragma once

#include "planearea/CanvasStream.h"

#include <array>
#include <cstdint>
#include <span>

namespace planearea {

// Scroll masks by 2-bit size code: the plane edge in pixels less one.
constexpr std::array<int32_t, 4> ScrollMaskTable = {255, 511, 1023, 1023};

// priority 0 draws map tiles with bit 15 clear, any other value those with
// it set. The H-scroll word is read from VRAM high byte first; the V-scroll
// word from VSRAM at vScrollIndex, low byte first as save states store it.
void DrawPlaneTiles(int32_t priority, int32_t width, int32_t height, int32_t sizeCode,
                    std::span<const int32_t, 65536> vram, CanvasStream& file, int32_t nametableAddress,
                    std::span<const int32_t, 128> cram, int32_t hScrollAddress, std::span<const int32_t, 80> vsram,
                    int32_t vScrollIndex);

// The V-scroll word at index of VSRAM, as stored in a save state.
int32_t ReadVScroll(std::span<const int32_t, 80> vsram, int32_t index);
// The H-scroll word at address of VRAM, high byte first.
int32_t ReadHScroll(std::span<const int32_t, 65536> vram, int32_t address);

}  // namespace planearea
