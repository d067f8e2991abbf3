// tiles-by-origin.png: the ROM's graphics ranges laid out as patterns in
// ROM order, 16 to a row, each range under a band labelled with its first
// and last ROM address. A range stored as is shows its own ROM bytes; an
// unpacked one the patterns it became, in the order of the ROM bytes they
// came from. Each pattern is drawn in the palette line the frame showed it
// in, else in a grey ramp. Pure: the picture in memory.
#pragma once

#include "image/Image.h"
#include "origins/Report.h"

#include <nlohmann/json.hpp>

#include <span>
#include <vector>

namespace origins {

constexpr int SheetColumns = 16;
constexpr int SheetBand = 8;  // the label band's rows above each range
// Colour indexes of the sheet: CRAM's 64, then the grey ramp (pixel value v
// at GreyFirst + v), the band and the label.
constexpr uint8_t GreyFirst = 64, BandColour = 80, LabelColour = 81;
// A range draws at most this many patterns (a range joined over a wide gap
// is not drawn whole).
constexpr int SheetMostPatterns = 2048;

struct SheetBlock {
    size_t Range = 0;  // index into the ranges laid out
    int Top = 0;       // the first row of its patterns (its band right above)
    int Patterns = 0;  // drawn
};
struct Sheet {
    picture::IndexedImage Image;
    std::vector<SheetBlock> Blocks;
};

Sheet OriginSheet(const std::vector<GraphicsRange>& ranges, const Tracker& tracker, const vdp::VdpState& chip,
                  std::span<const uint8_t> rom);
// Where each range lies in the picture: [{"rom", "how", "packer", "top", "patterns"}].
nlohmann::json SheetJson(const Sheet& sheet, const std::vector<GraphicsRange>& ranges);

}  // namespace origins
