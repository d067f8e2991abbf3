#include "display/Readouts.h"

#include <imgui.h>

namespace display {

void CellText(const vdp::CellReadout& c)
{
    ImGui::Text("%s (%d, %d), cell (%d, %d)", Name(c.Plane), c.X, c.Y, c.CellX, c.CellY);
    ImGui::Text("nametable $%04X: $%04X", c.EntryAddress, c.Entry);
    ImGui::Text("tile %d (pattern byte $%04X), palette line %d", c.Tile, c.PatternAddress, c.PaletteLine);
    ImGui::Text("priority %s, H flip %s, V flip %s", c.Priority ? "high" : "low", c.HFlip ? "yes" : "no",
                c.VFlip ? "yes" : "no");
    ImGui::Text("pattern pixel %d -> CRAM %d", c.PatternPixel, c.CramIndex);
}

void ColourText(const vdp::VdpState& state, int index, vdp::Intensity shade, const vdp::ColourRamp& ramp)
{
    const uint16_t word = state.CramWord(static_cast<uint32_t>(index));
    const vdp::Rgb c = vdp::CramColour(word, state.Regs.FullColour, shade, ramp);
    ImGui::Text("CRAM %d = $%03X -> #%02X%02X%02X%s", index, word, c.R, c.G, c.B,
                shade == vdp::Intensity::Shadow      ? " (shadowed)"
                : shade == vdp::Intensity::Highlight ? " (highlighted)"
                                                     : "");
    ImGui::SameLine();
    ImGui::ColorButton("##colour", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f), ImGuiColorEditFlags_NoTooltip,
                       ImVec2(14, 14));
}

void SpriteText(const vdp::SpriteEntry& s)
{
    ImGui::Text("sprite %d at $%04X: %04X %04X %04X %04X", s.Number, s.Address, s.Words[0], s.Words[1], s.Words[2],
                s.Words[3]);
    ImGui::Text("x %d, y %d, %d x %d cells, link %d", s.X, s.Y, s.WidthCells, s.HeightCells, s.Link);
    ImGui::Text("tile %d, palette line %d, priority %s, H flip %s, V flip %s", s.Tile, s.PaletteLine,
                s.Priority ? "high" : "low", s.HFlip ? "yes" : "no", s.VFlip ? "yes" : "no");
}

}  // namespace display
