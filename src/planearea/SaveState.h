// The four VDP regions of a Genecyst-layout save state, and their loader.
#pragma once

#include "state/GenecystLayout.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

namespace formats {
struct ChipMemories;
}

namespace planearea {

// One file byte per entry: 0 to 255, or -1 where the file ended before it.
struct SaveStateImage {
    std::array<int32_t, 24> VdpRegisters;  // entry n is register n
    std::array<int32_t, 128> Cram;         // 64 colour words, low byte first
    std::array<int32_t, 80> Vsram;         // 40 words, low byte first
    std::array<int32_t, 65536> Vram;       // byte-addressed, words high byte first
};

// VRAM is addressed with 16 bits: any address wraps into the 64 KiB.
constexpr int32_t ReadVram(std::span<const int32_t, 65536> vram, int32_t address)
{
    return vram[static_cast<uint32_t>(address) & 0xFFFFu];
}

// Seeks to offset and reads destination.size() bytes (at most count) one by
// one; every byte past the end of the file is stored as -1.
void FileToRam(std::FILE* stream, std::span<int32_t> destination, int32_t offset, int32_t count);

// Fills all four regions: registers, VRAM, CRAM, VSRAM.
void LoadSaveState(std::FILE* stream, SaveStateImage& image);

// The image of memories a format's loader read, every byte present.
void ImageOfChip(const formats::ChipMemories& chip, SaveStateImage& image);

}  // namespace planearea
