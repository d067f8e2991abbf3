// A game's ROM file and its header (0x100-0x1FF).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace replay {

// The cartridge space the 68000 sees before a mapper: 0x000000-0x7FFFFF.
constexpr size_t RomLimit = size_t{8} << 20;

// Reads a ROM file, opened read-only; false with error when it cannot be
// read, is empty or is larger than RomLimit.
bool ReadRom(const std::string& path, std::vector<uint8_t>& rom, std::string& error);

struct RomHeader {
    bool Sega = false;         // "SEGA" at 0x100 (what the TMSS boot ROM checks)
    std::string Console;       // 0x100-0x10F
    std::string DomesticName;  // 0x120-0x14F
    std::string OverseasName;  // 0x150-0x17F
    std::string Regions;       // 0x1F0-0x1F2: "JUE" letters or a hex digit
    uint16_t Checksum = 0;     // the word at 0x18E
    uint16_t Sum = 0;          // the words from 0x200 to the end, added in 16 bits
    bool ChecksumHolds() const { return Checksum == Sum; }
};

// Header fields past the ROM's end read as empty (0 for the checksum).
RomHeader ReadRomHeader(std::span<const uint8_t> rom);

// The 16-bit sum of the big-endian words from 0x200 to the end (an odd last
// byte as a word's high byte).
uint16_t RomSum(std::span<const uint8_t> rom);

}  // namespace replay
