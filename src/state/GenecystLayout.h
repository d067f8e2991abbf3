// Where the parts stand in a Genecyst-layout save state (byte offsets): the
// VDP's 24 register bytes, 64 CRAM words, 40 VSRAM words, 64 KiB of VRAM,
// and the CPU part.
#pragma once

#include <cstddef>
#include <cstdint>

namespace formats {

constexpr int32_t RegistersOffset = 250;  // 0xFA
constexpr int32_t CramOffset = 274;       // 0x112
constexpr int32_t VsramOffset = 402;      // 0x192
constexpr int32_t VramOffset = 74872;     // 0x12478
constexpr int32_t SaveStateSize = VramOffset + 65536;

// The CPU part, values low byte first.
namespace gst {
constexpr size_t D = 0x80, A = 0xA0, Pc = 0xC8, Sr = 0xD0, Usp = 0xD2, Ssp = 0xD6;
// The YM2612's registers: part I's 0x00-0xFF, then part II's.
constexpr size_t YmRegs = 0x1E4;
// The fields the layout has no room for (SpareRecord.h), in the 32 bytes
// no loader reads between the YM2612's registers and the Z80's.
constexpr size_t Spare = 0x3E4;
// The Z80: register pairs low byte first (F before A), each in a 4-byte
// slot; the shadow set 0x20 further on. A halted Z80's PC stands on its HALT.
constexpr size_t Z80Af = 0x404, Z80Bc = 0x408, Z80De = 0x40C, Z80Hl = 0x410, Z80Ix = 0x414, Z80Iy = 0x418;
constexpr size_t Z80Pc = 0x41C, Z80Sp = 0x420, Z80Shadow = 0x20, Z80I = 0x434, Z80Iff1 = 0x436;
// 1 when the Z80's reset is released, 1 when the 68000 holds its bus, its bank.
constexpr size_t Z80Running = 0x438, Z80BusHeld = 0x439, Z80Bank = 0x43C;
constexpr size_t Z80Ram = 0x474, M68kRam = 0x2478;  // the 68000's RAM in its own order
}  // namespace gst

}  // namespace formats
