// The chip's memories and registers as one value: what every renderer reads.
#pragma once

#include "vdp/Registers.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace vdp {

struct VdpState {
    VdpRegisters Regs;
    std::array<uint8_t, 65536> Vram{};  // as the chip addresses it: words high byte first
    std::array<uint16_t, 64> Cram{};    // 9 bits kept: 0000BBB0GGG0RRR0
    std::array<uint16_t, 40> Vsram{};   // 11 bits kept; even entries plane A, odd plane B
    // The chip's own copy of each sprite entry's first two words (Y, size and
    // link), taken from VRAM writes at the table's address (reg 5) as they
    // are made: the scan reads those fields from here. Entry n at bytes 8n to
    // 8n + 3 (bytes 4-7 of each 8 unused); a state without it reads VRAM.
    bool HasSpriteCache = false;
    std::array<uint8_t, 0x400> SpriteCache{};

    // Every address wraps as the chip's does.
    uint8_t VramByte(uint32_t address) const { return Vram[address & 0xFFFF]; }
    uint16_t VramWord(uint32_t address) const
    {
        const uint32_t a = address & 0xFFFE;
        return static_cast<uint16_t>((Vram[a] << 8) | Vram[a + 1]);
    }
    uint16_t CramWord(uint32_t index) const { return Cram[index & 0x3F]; }
    uint16_t VsramWord(uint32_t index) const { return Vsram[index % 40]; }
};

// The masks that CRAM and VSRAM apply to a written word.
constexpr uint16_t CramMask = 0x0EEE;
constexpr uint16_t VsramMask = 0x07FF;

// Builds a state from register bytes and the three memories as the chip
// holds them (words high byte first); CRAM and VSRAM words are masked.
VdpState MakeState(const std::array<uint8_t, 24>& registers, const std::array<uint8_t, 65536>& vram,
                   const std::array<uint16_t, 64>& cram, const std::array<uint16_t, 40>& vsram);

}  // namespace vdp
