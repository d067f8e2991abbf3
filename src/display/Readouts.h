// The readout lines the tabs share: a plane cell, a colour, a sprite.
#pragma once

#include "display/Document.h"
#include "vdp/Colour.h"
#include "vdp/Readout.h"
#include "vdp/State.h"

namespace display {

void CellText(const vdp::CellReadout& c);
// CRAM entry index in a shade, with a swatch of its colour.
void ColourText(const vdp::VdpState& state, int index, vdp::Intensity shade, const vdp::ColourRamp& ramp);
// The same from the CRAM word and reg 0 bit 2 a line was shown with; returns
// the first line ("CRAM 0 = $E00 -> #...").
std::string ColourText(uint16_t word, bool fullColour, int index, vdp::Intensity shade, const vdp::ColourRamp& ramp);
// Over a view of the chip's memories while a replayed frame is shown: they
// stand as after the frame's last line, which its lines may not have seen.
void AfterFrameNote(const Document& doc, const char* what);
void SpriteText(const vdp::SpriteEntry& s);
// With the ROM: where the tile came from (how, ROM bytes, writer, frame,
// line, its range and packer), noted as the tile the R key saves. With
// VISTREL_TRACE_READOUT set, its first line goes to stderr as "origin: LINE"
// whenever it changes.
void OriginText(const Document& doc, int tile);
// The first line of that readout.
std::string OriginLine(const Document& doc, int tile);

}  // namespace display
