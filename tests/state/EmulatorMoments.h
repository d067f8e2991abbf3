// Writes a console's moment as BlastEm and Mednafen save their states, byte
// by byte from their layouts, so that the readers of the 68000, Z80 and bus
// parts meet the files those emulators' save code makes.
#pragma once

#include "machine/Moment.h"

#include <cstdint>
#include <vector>

// BlastEm's native state: "BLSTSZ", its two ident bytes, then the sections
// in the order genesis_serialize writes them (68000, Z80, VDP, YM2612, PSG,
// bus arbiter, I/O, work RAM, Z80 RAM). The moment stands where a save
// waits: the start of the first blank line (VCounter), or past its
// V-interrupt when the moment's flag is up.
struct BlastEmForm {
    bool NewCore = false;       // the 90-byte 68000 section (flags in the 68000's order), else 85 bytes
    uint8_t VdpVersion = 5;     // 0 writes the oldest section (no version byte)
    uint16_t VCounter = 224;    // the VDP's line
    bool WithRefresh = true;    // the bus arbiter's last sync and refresh counter
    bool WithZ80 = true;        // the Z80 section
    uint8_t FifoEntries = 0;    // FIFO entries written (their values zero)
    int64_t M68kClock = 50000;  // the 68000's master clock; the Z80's is its own lead past it
};
std::vector<uint8_t> WriteBlastEmState(const machine::Moment& moment, const BlastEmForm& form = {});

// Mednafen's MDFNSS_SaveSM before its gzip: header, a preview picture, and
// sections MDFNRINP, MAIN, Z80, IO, VDP, SND, M68K. The moment stands where
// the emulator's frame ends: the first blank line's V-interrupt just raised,
// the Z80's INT with it, the H-interrupt counter stepped for that line.
struct MednafenMomentForm {
    bool BigEndianHost = false;
    uint32_t Version = 0x00102900;
    uint32_t PreviewWidth = 8, PreviewHeight = 4;
    bool WithZ80 = true;
};
std::vector<uint8_t> WriteMednafenState(const machine::Moment& moment, const MednafenMomentForm& form = {});
