// Palette: the 64 CRAM colours as swatches (with their shadowed and
// highlighted lines under shadow/highlight), the CRAM words, and the colour
// under the pointer; of a replayed frame, the CRAM after its last line or,
// on request, the CRAM the chosen line was shown with.
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"

#include <cstdio>

namespace display {

namespace {

// 16 swatches of 16 x 16 pixels a palette line; with shadow/highlight (reg
// 12 bit 3) the shadowed and highlighted lines follow.
int SheetLines(const vdp::VdpState& state) { return state.Regs.ShadowHighlight ? 12 : 4; }

vdp::Frame PaletteSheet(const vdp::VdpState& state)
{
    vdp::Frame sheet;
    sheet.Width = 16 * 16;
    sheet.Height = SheetLines(state) * 16;
    sheet.Pixels.resize(static_cast<size_t>(sheet.Width * sheet.Height));
    for (int y = 0; y < sheet.Height; ++y)
        for (int x = 0; x < sheet.Width; ++x)
            sheet.Pixels[static_cast<size_t>(y * sheet.Width + x)] = static_cast<uint8_t>((y / 16) * 16 + x / 16);
    return sheet;
}

vdp::Intensity LineShade(int line)
{
    return line < 4 ? vdp::Intensity::Normal : line < 8 ? vdp::Intensity::Shadow : vdp::Intensity::Highlight;
}

class PaletteView final : public TabView {
public:
    const char* Title() const override { return "Palette"; }

    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        Built = Wanted;
        if (Built < 0 || !doc.ChipAtLine(Built, Chip)) {
            Built = -1;
            Chip = doc.Chip();
        }
        Sheet.Set(renderer, PaletteImage(Chip, PaletteSheet(Chip), doc.Colours()));
    }
    bool Stale() const override { return Wanted != Built; }

    void Draw(Document& doc) override
    {
        ChooseCram(doc);
        const vdp::VdpState& chip = Chip;
        const char* rows[3] = {"", " shadowed", " highlighted"};
        for (int line = 0; line < SheetLines(chip); ++line) {
            ImGui::Text("line %d%-12s", line % 4, rows[line / 4]);
            for (int entry = 0; entry < 16; ++entry)
                Swatch(doc, line, entry);
        }
        for (int line = 0; line < 4; ++line) {
            ImGui::Text("line %d:", line);
            for (int entry = 0; entry < 16; ++entry) {
                ImGui::SameLine();
                ImGui::Text("%03X", chip.CramWord(static_cast<uint32_t>(line * 16 + entry)));
            }
        }
        if (Hovered >= 0)
            ColourText(chip, Hovered & 0xFF, static_cast<vdp::Intensity>(Hovered >> 8), doc.Colours());
    }

    bool Saved(const picture::IndexedImage*& image, std::string& tag) const override
    {
        image = &Sheet.Image();
        tag = ".palette";
        return true;
    }

private:
    // The chip's CRAM after the frame, or the chosen line's when asked.
    void ChooseCram(const Document& doc)
    {
        const int line = doc.Drawn() ? doc.SelectedLine() : -1;
        if (line >= 0) {
            char label[48];
            std::snprintf(label, sizeof label, "the CRAM line %d was shown with", line);
            ImGui::Checkbox(label, &OfLine);
        }
        Wanted = OfLine && doc.LineRowOf(line) ? line : -1;
        if (Built >= 0)
            ImGui::TextDisabled("CRAM and reg 0 as line %d took them", Built);
        else
            AfterFrameNote(doc, "CRAM");
    }

    void Swatch(const Document& doc, int line, int entry)
    {
        const vdp::Intensity shade = LineShade(line);
        const int index = (line % 4) * 16 + entry;
        const uint16_t word = Chip.CramWord(static_cast<uint32_t>(index));
        const vdp::Rgb c = vdp::CramColour(word, Chip.Regs.FullColour, shade, doc.Colours());
        ImGui::SameLine();
        ImGui::PushID(line * 16 + entry);
        ImGui::ColorButton("##c", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f), ImGuiColorEditFlags_NoTooltip,
                           ImVec2(28, 28));
        if (ImGui::IsItemHovered())
            Hovered = index | (static_cast<int>(shade) << 8);
        ImGui::PopID();
    }

    Picture Sheet;                // what S saves
    int Hovered = -1;             // the last swatch pointed at: CRAM index | shade << 8
    vdp::VdpState Chip;           // the colours shown: the chip's, or as a line took them
    bool OfLine = false;          // the chosen line's CRAM asked for
    int Wanted = -1, Built = -1;  // the line whose CRAM is asked for, and shown (-1: the chip's)
};

}  // namespace

std::unique_ptr<TabView> MakePaletteView() { return std::make_unique<PaletteView>(); }

}  // namespace display
