// What a replay needs from a state besides the chip's memories: the 68000's
// registers and RAM, the Z80's RAM and bus state, the VDP internals a format
// keeps, and where in the frame the moment falls, read into the moment
// (machine::Moment). Pure parsing of bytes; the readers leave out.Chip as it is.
#pragma once

#include "machine/Moment.h"
#include "state/StateFormats.h"

#include <cstdint>
#include <span>
#include <string>

namespace formats {

enum class CpuPartResult { Ok, NoCpuState, Invalid };

// Genecyst layout: registers at 0x80-0xD9, Z80 at 0x404-0x43F, Z80 RAM
// 0x474, 68000 RAM 0x2478. A file that ends before the 68000 RAM, or whose
// registers are all zero, holds no 68000 state.
CpuPartResult ReadGenecystCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);
// Genesis Plus GX's native state (a RetroArch wrapper's inner core bytes).
CpuPartResult ReadGenesisPlusGxCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);
// BlastEm's native state ("BLSTSZ" sections): the 68000 (1), the Z80 (2),
// the VDP's internals (3), the bus arbiter (6: the Z80's reset and bus
// request, its bank, the DRAM refresh), both RAMs (10, 11).
CpuPartResult ReadBlastEmCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);
// Mednafen's sections, found by name: M68K, MAIN (both RAMs and the Z80's
// bus), Z80, VDP (its internals and where the frame stood).
CpuPartResult ReadMednafenCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);

// PicoDrive's chunks: 68000 (1), RAM (2), Z80 RAM (4), MISC (7: the Z80's
// bus lines and bank), Z80 (9).
CpuPartResult ReadPicoDriveCpuPart(std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);

// The reader for a detected format (the native one for Genecyst, Gens/GS 7,
// Genesis Plus GX, BlastEm, PicoDrive and Mednafen). Any other format keeps
// no 68000 state.
CpuPartResult ReadCpuPart(StateFormat format, std::span<const uint8_t> bytes, machine::Moment& out, std::string& error);

// The checks a register set must pass to be run: PC even and in the
// cartridge space (below 0x400000) or RAM, no SR bits outside T, S, the mask
// and XNZVC. error says which failed.
bool CheckM68k(const m68k::Registers& cpu, std::string& error);
// The PC, when in the cartridge space, inside the ROM of romSize bytes;
// error names the ROM and its size when not.
bool CheckPcInRom(const m68k::Registers& cpu, const std::string& romName, size_t romSize, std::string& error);

}  // namespace formats
