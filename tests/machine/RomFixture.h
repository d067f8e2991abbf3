// Replays of the test ROMs (assembled at build time from tests/machine/roms):
// each starts at its reset vector on a blank chip at the first blank line.
#pragma once

#include "machine/Replay.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

inline std::vector<uint8_t> TestRom(const std::string& name)
{
    std::ifstream in(std::string(TEST_ROM_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline uint32_t RomLong(const std::vector<uint8_t>& rom, size_t at)
{
    return static_cast<uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

// The 68000 at the ROM's reset vectors (SSP, PC, SR 0x2700) on a blank chip
// at startLine.
inline std::unique_ptr<machine::Moment> ResetMoment(const std::vector<uint8_t>& rom, int startLine = 224)
{
    auto moment = std::make_unique<machine::Moment>();
    moment->M68k.Ssp = moment->M68k.A[7] = RomLong(rom, 0);
    moment->M68k.Pc = RomLong(rom, 4);
    moment->M68k.Sr = 0x2700;
    moment->StartLine = startLine;
    return moment;
}

struct RomReplay {
    std::vector<uint8_t> Rom;
    std::unique_ptr<machine::Replay> Run;

    explicit RomReplay(const std::string& name, int startLine = 224) : Rom(TestRom(name))
    {
        Run = std::make_unique<machine::Replay>(Rom, *ResetMoment(Rom, startLine));
    }
    // The first frame sets the scene up; the second shows it.
    const machine::ReplayFrame& SecondFrame()
    {
        Run->NextFrame();
        return Run->NextFrame();
    }
};

// The CRAM word a frame pixel was shown with.
inline uint16_t Shown(const machine::ReplayFrame& frame, int x, int y)
{
    return frame.Rows[static_cast<size_t>(y)].Cram[frame.Pixels.At(x, y) & 63];
}

constexpr uint16_t Blue = 0x0E00, White = 0x0EEE, Red = 0x000E, Green = 0x00E0;
