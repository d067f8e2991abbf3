// VDP register decoding and CRAM colour conversion.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// A colour value is 0x00BBGGRR, each component a 3-bit CRAM level times 32.
// Colour index: palette line * 16 + entry, 0 to 63.
int32_t GetColour(int32_t index, std::span<const int32_t, 128> cram);

// Reg $10: bits 1-0 width code, 5-4 height code; code 2 is prohibited and
// aligned to 3 with a warning pair appended to warnings.
// PlaneSizeCode = width code + 4 * height code, after alignment.
void GetPlaneSize(int32_t register16, int32_t& width, int32_t& height, int32_t& sizeCode,
                  std::string& warnings);

// Backdrop colour, reg $07: bits 5-0 palette line and entry.
int32_t GetBackdropColour(int32_t register7, std::span<const int32_t, 128> cram);

// Table addresses in VRAM, from the whole low byte of each register. They may
// exceed 65,535; every VRAM read wraps its address to 16 bits.
constexpr int32_t PlaneANametableAddress(int32_t register2) { return (register2 & 0xFF) * 0x400; }
constexpr int32_t PlaneBNametableAddress(int32_t register4) { return (register4 & 0xFF) * 0x2000; }
constexpr int32_t HScrollTableAddress(int32_t register13) { return (register13 & 0xFF) * 0x400; }
