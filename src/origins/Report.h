// What the shadows say about the chip as it stands: each pattern's,
// nametable entry's and colour's origin, what the frame shows, and the ROM's
// graphics ranges, as origins.json and --info give them.
#pragma once

#include "origins/Origins.h"
#include "origins/Packers.h"
#include "vdp/State.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <span>
#include <vector>

namespace origins {

// The origin of a span of the chip's memory: the origin most of its bytes
// have, and the ROM and RAM bytes its values were read from.
struct SpanOrigin {
    uint32_t Id = 0;
    RangeSet Rom, Ram;
    bool Mixed = false;  // its bytes have more than one origin
};
SpanOrigin VramOrigin(const Tracker& tracker, uint32_t first, uint32_t bytes);
SpanOrigin CramOrigin(const Tracker& tracker, uint32_t index);

// What the frame the chip draws now shows: the patterns under its pixels
// (sprites' included), the nametable entries read for them, the colours.
struct Shown {
    std::set<int> Patterns;
    std::map<int, int> Lines;    // pattern -> the palette line its first pixel shown used
    std::set<uint32_t> Entries;  // VRAM addresses
    std::set<int> Colours;       // CRAM indexes
};
Shown ShownBy(const vdp::VdpState& chip);

// The ROM's ranges the patterns (or the nametable entries) came from, in
// ROM order: a run of ROM bytes stored one way.
struct GraphicsRange {
    Range Rom;
    // Stored as is: the whole patterns the bytes hold; unpacked, or bytes of
    // less than one pattern (a word written into a pattern the state held):
    // the patterns they went into.
    int Patterns = 0;
    How Kind = How::RomDma;
    uint32_t UnpackedBy = NoAddress;  // the code that wrote the RAM bytes DMA'd, when any
    // The patterns (VRAM pattern numbers) or nametable entries (VRAM
    // addresses) from it, in the order of the ROM bytes they came from.
    std::vector<int> From;
    // Drawn as the ROM's own bytes (stored as is, a pattern or more of
    // unit bytes), else as the patterns in From.
    bool DrawnFromRom(uint32_t unit) const { return Plain && Rom.Last - Rom.First + 1 >= unit; }
    // With the ROM's bytes: each byte that landed equals the ROM byte it
    // traces back to (stored as is), else the format the guess names.
    bool Plain = false;
    Packer Packed = Packer::Unknown;
};
// "none" for a range stored as is, else its format's name or "unknown".
const char* PackerName(const GraphicsRange& range);

// Without the ROM's bytes no range is found plain and none is guessed.
std::vector<GraphicsRange> RomGraphics(const Tracker& tracker, const vdp::VdpState& chip,
                                       std::span<const uint8_t> rom = {});
// The same for the nametable entries of planes A and B and the window.
std::vector<GraphicsRange> RomMaps(const Tracker& tracker, const vdp::VdpState& chip,
                                   std::span<const uint8_t> rom = {});
nlohmann::json GraphicsJson(const std::vector<GraphicsRange>& ranges);

// {"tiles": [...], "shown": [...], "maps": [...], "shown_maps": [...],
//  "palettes": [...], "shown_colours": [...]}: every pattern holding a
// non-zero byte, every non-zero nametable entry of planes A and B and the
// window, every CRAM word, each with its origin; with the ROM's bytes each
// pattern and entry also names its range's "packer". "z80_ram": the runs of
// Z80 RAM bytes the 68000 moved there from the ROM.
nlohmann::json OriginsJson(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom = {});

}  // namespace origins
