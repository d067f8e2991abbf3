// What the shadows say about the chip as it stands: each pattern's,
// nametable entry's and colour's origin, what the frame shows, and the ROM's
// graphics ranges, as origins.json and --info give them.
#pragma once

#include "origins/Origins.h"
#include "vdp/State.h"

#include <nlohmann/json.hpp>

#include <set>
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
    std::set<uint32_t> Entries;  // VRAM addresses
    std::set<int> Colours;       // CRAM indexes
};
Shown ShownBy(const vdp::VdpState& chip);

// {"tiles": [...], "shown": [...], "maps": [...], "shown_maps": [...],
//  "palettes": [...], "shown_colours": [...]}: every pattern holding a
// non-zero byte, every non-zero nametable entry of planes A and B and the
// window, every CRAM word, each with its origin.
nlohmann::json OriginsJson(const Tracker& tracker, const vdp::VdpState& chip);

// The ROM's graphics ranges the patterns came from, in ROM order: a run of
// ROM bytes holding whole patterns stored one way.
struct GraphicsRange {
    Range Rom;
    int Patterns = 0;
    How Kind = How::RomDma;
};
std::vector<GraphicsRange> RomGraphics(const Tracker& tracker, const vdp::VdpState& chip);
nlohmann::json GraphicsJson(const std::vector<GraphicsRange>& ranges);

}  // namespace origins
