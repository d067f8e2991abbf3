// Where the VDP regions stand in a Genecyst-layout save state (byte offsets):
// 24 register bytes, 64 CRAM words, 40 VSRAM words, then 64 KiB of VRAM.
#pragma once

#include <cstdint>

namespace formats {

constexpr int32_t RegistersOffset = 250;  // 0xFA
constexpr int32_t CramOffset = 274;       // 0x112
constexpr int32_t VsramOffset = 402;      // 0x192
constexpr int32_t VramOffset = 74872;     // 0x12478
constexpr int32_t SaveStateSize = VramOffset + 65536;

}  // namespace formats
