// What a replay needs from a state besides the VDP part: the 68000's
// registers and RAM, the Z80's RAM and bus state, the VDP internals a format
// keeps, and where in the frame the moment falls. Pure parsing of bytes.
#pragma once

#include "state/StateFormats.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace formats {

struct M68kPart {
    std::array<uint32_t, 8> D{}, A{};  // A[7] is the stack pointer SR's S bit selects
    uint32_t Usp = 0, Ssp = 0, Pc = 0;
    uint16_t Sr = 0x2700;
    bool Stopped = false;  // after STOP, where the format keeps it
};

// VDP state beyond the memories and registers; Present false when the
// format keeps none (the chip then starts with no command latched).
struct VdpInternalsPart {
    bool Present = false;
    bool Pending = false;  // the first word of a command latched
    uint8_t Code = 0;      // CD5-CD0
    uint32_t Address = 0;  // A16-A0
    int HIntCounter = -1;  // -1: not kept (reloaded from reg 10)
    bool HIntPending = false, VIntPending = false;
    uint16_t Status = 0;     // the status bits kept
    uint32_t DmaLength = 0;  // a DMA under way: words or bytes left, 0 if none
    bool HasSpriteCache = false;
    std::array<uint8_t, 0x400> SpriteCache{};  // entry n at bytes 8n-8n+3, VRAM byte order
};

struct CpuPart {
    M68kPart M68k;
    std::array<uint8_t, 0x10000> Ram{};  // 0xFF0000-0xFFFFFF in the 68000's order
    std::array<uint8_t, 0x2000> Z80Ram{};
    bool Z80ResetReleased = false, Z80BusRequested = false;
    uint32_t Z80Bank = 0;
    VdpInternalsPart Vdp;
    // The frame line the replay starts at: the moment stands at its start.
    // BlankStart: the first blank line (224, or 240 with reg 1 bit 3 set),
    // for a state saved at the end of active display.
    static constexpr int BlankStart = -1;
    int StartLine = BlankStart;
};

enum class CpuPartResult { Ok, NoCpuState, Invalid };

// Genecyst layout: registers at 0x80-0xD9, Z80 at 0x404-0x43F, Z80 RAM
// 0x474, 68000 RAM 0x2478. A file that ends before the 68000 RAM, or whose
// registers are all zero, holds no 68000 state.
CpuPartResult ReadGenecystCpuPart(std::span<const uint8_t> bytes, CpuPart& out, std::string& error);
// Genesis Plus GX's native state (a RetroArch wrapper's inner core bytes).
CpuPartResult ReadGenesisPlusGxCpuPart(std::span<const uint8_t> bytes, CpuPart& out, std::string& error);
// BlastEm's native state ("BLSTSZ" sections).
CpuPartResult ReadBlastEmCpuPart(std::span<const uint8_t> bytes, CpuPart& out, std::string& error);

// The reader for a detected format (the native one for Genecyst, Gens/GS 7,
// Genesis Plus GX and BlastEm). PicoDrive and Mednafen states keep a 68000
// part that is not read: Invalid, with error saying so. Any other format
// keeps no 68000 state.
CpuPartResult ReadCpuPart(StateFormat format, std::span<const uint8_t> bytes, CpuPart& out, std::string& error);

// The checks a register set must pass to be run: PC even and in ROM or RAM,
// no SR bits outside T, S, the mask and XNZVC. error says which failed.
bool CheckM68k(const M68kPart& cpu, size_t romSize, std::string& error);

}  // namespace formats
