// Save states written from a console's moment, for other emulators to load:
// Genesis Plus GX's own layout (as its libretro core loads it on a
// little-endian host) and the Genecyst layout (Gens, Kega Fusion, BlastEm
// .gst). The moment must stand between two frames, at the end of active
// line 223, where both layouts' writers save. What the console does not
// model (the sound chips, the Z80's registers) is written as a freshly reset
// chip holds it. Pure: bytes out, no file I/O.
#pragma once

#include "machine/Moment.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace formats {

enum class WriteFormat { GenesisPlusGx, Genecyst };

// --save-state-format's words: gpgx, genecyst.
bool ParseWriteFormat(const std::string& word, WriteFormat& format);

// What Genesis Plus GX keeps of the console beside the moment: the ROM's
// size sizes its cartridge mapping (each 64 KiB bank of 0x000000-0x3FFFFF
// mirrors the ROM over the next power of two), and a PAL console sets VDP
// status bit 0.
struct ConsoleFacts {
    size_t RomSize = 0;
    bool Pal = false;
};

// The whole file.
std::vector<uint8_t> WriteGenesisPlusGxState(const machine::Moment& moment, const ConsoleFacts& console);
std::vector<uint8_t> WriteGenecystState(const machine::Moment& moment);
std::vector<uint8_t> WriteState(WriteFormat format, const machine::Moment& moment, const ConsoleFacts& console);

}  // namespace formats
