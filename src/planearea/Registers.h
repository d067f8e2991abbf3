// VDP register decoding and CRAM colour conversion.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace planearea {

// A colour value is 0x00BBGGRR, each component a 3-bit CRAM level times 32.
// Colour index: palette line * 16 + entry, 0 to 63.
// CRAM holds 64 words; the index is taken modulo 64 so that no read leaves
// the array (indices 0 to 63 are unchanged).
inline int32_t GetColour(int32_t index, std::span<const int32_t, 128> cram)
{
    const int32_t i = (index & 0x3F) * 2;
    const int32_t lo = cram[i];      // bits 3-1 red, 7-5 green
    const int32_t hi = cram[i + 1];  // bits 3-1 blue
    const int32_t red = (lo & 0x0E) << 4;
    const int32_t green = (lo & 0xE0) << 8;
    const int32_t blue = (hi & 0x0E) << 20;
    return (red + green + blue) & 0x00E0E0E0;
}

// Reg $10: bits 1-0 width code, 5-4 height code; code 2 is prohibited and
// aligned to 3 with a warning pair appended to warnings.
// PlaneSizeCode = width code + 4 * height code, after alignment.
void GetPlaneSize(int32_t register16, int32_t& width, int32_t& height, int32_t& sizeCode, std::string& warnings);

// Backdrop colour, reg $07: bits 5-0 palette line and entry.
int32_t GetBackdropColour(int32_t register7, std::span<const int32_t, 128> cram);

// Table addresses in VRAM, from the whole low byte of each register. They may
// exceed 65,535; every VRAM read wraps its address to 16 bits.
constexpr int32_t PlaneANametableAddress(int32_t register2) { return (register2 & 0xFF) * 0x400; }
constexpr int32_t PlaneBNametableAddress(int32_t register4) { return (register4 & 0xFF) * 0x2000; }
constexpr int32_t HScrollTableAddress(int32_t register13) { return (register13 & 0xFF) * 0x400; }

}  // namespace planearea
