#include "display/Readouts.h"

#include "text/Hex.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>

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
    ColourText(state.CramWord(static_cast<uint32_t>(index)), state.Regs.FullColour, index, shade, ramp);
}

std::string ColourText(uint16_t word, bool fullColour, int index, vdp::Intensity shade, const vdp::ColourRamp& ramp)
{
    const vdp::Rgb c = vdp::CramColour(word, fullColour, shade, ramp);
    char line[80];
    std::snprintf(line, sizeof line, "CRAM %d = $%03X -> #%02X%02X%02X%s", index, word, c.R, c.G, c.B,
                  shade == vdp::Intensity::Shadow      ? " (shadowed)"
                  : shade == vdp::Intensity::Highlight ? " (highlighted)"
                                                       : "");
    ImGui::TextUnformatted(line);
    ImGui::SameLine();
    ImGui::ColorButton("##colour", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f), ImGuiColorEditFlags_NoTooltip,
                       ImVec2(14, 14));
    return line;
}

void AfterFrameNote(const Document& doc, const char* what)
{
    if (doc.Drawn())
        ImGui::TextDisabled("%s as after frame %d's last line (its lines may have seen others)", what,
                            doc.Replayed()->Frame());
}

void SpriteText(const vdp::SpriteEntry& s)
{
    ImGui::Text("sprite %d at $%04X: %04X %04X %04X %04X", s.Number, s.Address, s.Words[0], s.Words[1], s.Words[2],
                s.Words[3]);
    ImGui::Text("x %d, y %d, %d x %d cells, link %d", s.X, s.Y, s.WidthCells, s.HeightCells, s.Link);
    ImGui::Text("tile %d, palette line %d, priority %s, H flip %s, V flip %s", s.Tile, s.PaletteLine,
                s.Priority ? "high" : "low", s.HFlip ? "yes" : "no", s.VFlip ? "yes" : "no");
}

namespace {

std::string Ranges(const origins::RangeSet& set)
{
    std::string text;
    for (const origins::Range& r : set.View())
        text += (text.empty() ? "" : ", ") + text::Hex(r.First, 6) + "-" + text::Hex(r.Last, 6);
    return text.empty() ? "no ROM bytes" : "ROM " + text;
}

std::string Pc(uint32_t pc) { return pc == origins::NoAddress ? "none" : text::Hex(pc, 6); }

void Trace(const std::string& line)
{
    static const bool on = std::getenv("VISTREL_TRACE_READOUT") != nullptr;
    static std::string last;
    if (!on || line == last)
        return;
    last = line;
    std::fprintf(stderr, "origin: %s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

std::string OriginLine(const Document& doc, int tile)
{
    const Document::TileOrigin o = doc.OriginOf(tile);
    if (!o.Known)
        return "";
    const char* packer = o.Range ? origins::PackerName(*o.Range) : "none";
    return "tile " + std::to_string(tile) + ": " + origins::Name(o.Of.Kind) + ", " + Ranges(o.Span.Rom) + ", pc " +
           Pc(o.Of.Pc) + ", frame " + std::to_string(o.Of.Frame) + ", line " + std::to_string(o.Of.Line) + ", packer " +
           packer;
}

void OriginText(const Document& doc, int tile)
{
    doc.Hover(tile);
    if (!doc.Replaying())
        return;
    const std::string line = OriginLine(doc, tile);
    Trace(tile < 0 ? "none" : line);
    if (line.empty())
        return;
    ImGui::TextUnformatted(("origin of " + line).c_str());
    const Document::TileOrigin o = doc.OriginOf(tile);
    if (o.Of.UnpackedBy != origins::NoAddress)
        ImGui::Text("unpacked into RAM by %s", Pc(o.Of.UnpackedBy).c_str());
    if (o.Range)
        ImGui::Text("in ROM range %s-%s (%s, %d patterns): R saves its bytes", text::Hex(o.Range->Rom.First, 6).c_str(),
                    text::Hex(o.Range->Rom.Last, 6).c_str(), origins::Name(o.Range->Kind), o.Range->Patterns);
}

}  // namespace display
