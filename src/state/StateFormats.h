// The save-state formats people have, detected by content, each decoded into
// the chip's memories as the chip holds them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

// Gzip is what SignedFormat names a gzip file, whose format its content tells.
enum class StateFormat {
    Genecyst,
    GensGs7,
    GenesisPlusGx,
    RetroArch,
    BlastEm,
    PicoDrive,
    Mednafen,
    Gzip,
    RawDumps,
    Unrecognised
};

// Which byte of each VSRAM word comes first in a Genecyst file.
enum class VsramOrder { Auto, Low, High };

// Which of the four regions came whole from the file (a short Genecyst-layout
// file ends inside one; the bytes past its end read as 0).
struct RegionsPresent {
    bool Registers = true;
    bool Cram = true;
    bool Vsram = true;
    bool Vram = true;
};

struct StateInfo {
    StateFormat Format = StateFormat::Unrecognised;
    std::string FormatName;  // "Genecyst (Gens)", "RetroArch (Genesis Plus GX)", ...
    std::string Version;     // "version byte 7", "GENPLUS-GX 1.7.5", "VDP section version 5"
    std::string Details;     // signature form and bytes 0x50/0x51, compression, ... ("" if none)
    std::string Moment;      // where in the frame the state was taken ("end of active line 223", ...)
};

// The VDP's memories and registers as the chip holds them: register bytes,
// VRAM bytes (words high byte first), CRAM and VSRAM words as the file holds
// them (not yet masked to the 9 and 11 bits the chip keeps).
struct ChipMemories {
    std::array<uint8_t, 24> Registers{};
    std::array<uint8_t, 65536> Vram{};
    std::array<uint16_t, 64> Cram{};
    std::array<uint16_t, 40> Vsram{};
    // The chip's own copy of each sprite entry's Y, size and link (the scan
    // reads those fields from it), where the format keeps it: entry n at
    // bytes 8n to 8n + 3 in VRAM byte order, bytes 4-7 of each 8 zero.
    bool HasSpriteCache = false;
    std::array<uint8_t, 0x400> SpriteCache{};
};

// What a loader makes of a file. About 65 KiB: keep one on the heap.
struct LoadedState {
    ChipMemories Chip;
    StateInfo Info;
    size_t FileSize = 0;
    bool Complete = true;  // every region whole
    RegionsPresent Regions;
    size_t VsramWordsRead = 40;   // whole VSRAM words in the file (fewer when it ends inside VSRAM)
    bool VsramOrderOpen = false;  // the format does not fix VSRAM's byte order (the Genecyst layout)
    // Set before loading when the 68000 part is wanted: a wrapped state
    // (RetroArch, gzip) then keeps its inner state's bytes and format, inflated
    // whole where compressed, which the 68000 part is read from. Inner stays
    // empty for a bare state, or when KeepInner is false.
    bool KeepInner = false;
    std::vector<uint8_t> Inner;
    StateFormat InnerFormat = StateFormat::Unrecognised;
};

// Detects the format by content and decodes it into out.
//  - Genecyst layout ("GST" then 0x40 0xE0 at bytes 3-4, or 0xE0 0x40 at 6-7):
//    the regions at their fixed offsets; a file cut before the end of VRAM is
//    an error. Gens/GS version 7 (byte 0x50 = 7) must hold its extra block.
//  - Genesis Plus GX ("GENPLUS-GX x.y.z", 1.7.5 and later, Mega Drive layout),
//    RetroArch ("RASTATE" blocks, "#RZIPv1#" chunks, or a zlib stream) around
//    one of them or a PicoDrive state, BlastEm ("BLSTSZ" sections), PicoDrive
//    ("PicoSEXT" or "PicoSMCD" chunks), Mednafen ("MDFNSVST" sections).
//  - A gzip file is inflated (at most StateFileLimit bytes) and its content
//    must be one of the formats above.
//  - A file of a kind known but not read is refused with what it is: a MAME
//    state, an archive, a picture, a ROM, another console's state.
//  - Any other file of at least SaveStateSize bytes is read as the Genecyst
//    layout at fixed offsets; a shorter one is refused (no Genecyst-layout state ends before its VRAM does).
// A file that is cut short, broken or refused returns false with error set
// (e.g. "Genesis Plus GX state cut short at byte 9000 ..."); out is then
// unspecified.
bool LoadStateBytes(std::span<const uint8_t> bytes, LoadedState& out, std::string& error);

// The formats read, each under the name the report gives it (the wrapping
// formats name what they hold), in words for the help text.
std::vector<std::string> ReadFormatNames();

// The format a file's first bytes name: RetroArch, GenesisPlusGx, BlastEm,
// PicoDrive, Mednafen, Gzip (told by its content once inflated), Genecyst
// (signed), or Unrecognised (read as the Genecyst layout, or of a kind not
// read). 16 bytes are enough to tell.
constexpr size_t SignatureBytes = 16;
StateFormat SignedFormat(std::span<const uint8_t> head);

// Raw dumps as the chip holds them, words high byte first: VRAM 65,536 bytes,
// CRAM 128 bytes, VSRAM 80 bytes (or 128, of which the first 80 are used), and
// optionally the registers, 24 bytes (or 32, of which the first 24 are used).
// Without registers, these defaults show plane A and plane B sensibly:
//   reg 0  = 0x04  (colour bit set)
//   reg 1  = 0x44  display on, mode 5
//   reg 2  = 0x30  plane A nametable at 0xC000
//   reg 3  = 0x3C  window nametable at 0xF000
//   reg 4  = 0x07  plane B nametable at 0xE000
//   reg 5  = 0x6C  sprite table at 0xD800
//   reg 12 = 0x81  H40 (320 pixels wide)
//   reg 13 = 0x3F  horizontal scroll table at 0xFC00
//   reg 15 = 0x02  auto-increment 2
//   reg 16 = 0x01  planes 64 x 32 tiles
//   every other register 0 (backdrop colour 0, full-screen scrolling).
bool LoadRawDumps(std::span<const uint8_t> vram, std::span<const uint8_t> cram, std::span<const uint8_t> vsram,
                  const std::span<const uint8_t>* registers, LoadedState& out, std::string& error);

// The register values LoadRawDumps uses when no registers are given.
std::array<uint8_t, 24> DefaultRawDumpRegisters();

// Which byte order VSRAM words read low byte first were written in.
// VSRAM entries are 11-bit values that games often write sign-extended (0xFF8F
// for -113), so each reading counts the entries whose top 5 bits are all 0 or
// all 1; the reading with more such entries wins, a tie goes to Low.
VsramOrder DetectVsramOrder(std::span<const uint16_t> words);

// Puts the VSRAM words read from a Genecyst-layout file low byte first, from
// the order chosen (Auto detects from the whole words read); returns the order
// applied (Low or High).
VsramOrder ApplyVsramOrder(LoadedState& state, VsramOrder chosen);

// Reads a whole regular file into bytes; false with error set when it cannot
// be opened, is not a regular file, or is larger than limit bytes.
constexpr size_t StateFileLimit = size_t{64} << 20;
bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                   size_t limit = StateFileLimit);

}  // namespace formats
