// Palette: the 64 CRAM colours as swatches (with their shadowed and
// highlighted lines under shadow/highlight), the CRAM words, and the colour
// under the pointer.
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"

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
        Sheet.Set(renderer, PaletteImage(doc.Chip(), PaletteSheet(doc.Chip()), doc.Colours()));
    }

    void Draw(Document& doc) override
    {
        const vdp::VdpState& chip = doc.Chip();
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
    void Swatch(const Document& doc, int line, int entry)
    {
        const vdp::Intensity shade = LineShade(line);
        const int index = (line % 4) * 16 + entry;
        const uint16_t word = doc.Chip().CramWord(static_cast<uint32_t>(index));
        const vdp::Rgb c = vdp::CramColour(word, doc.Chip().Regs.FullColour, shade, doc.Colours());
        ImGui::SameLine();
        ImGui::PushID(line * 16 + entry);
        ImGui::ColorButton("##c", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f), ImGuiColorEditFlags_NoTooltip,
                           ImVec2(28, 28));
        if (ImGui::IsItemHovered())
            Hovered = index | (static_cast<int>(shade) << 8);
        ImGui::PopID();
    }

    Picture Sheet;     // what S saves
    int Hovered = -1;  // the last swatch pointed at: CRAM index | shade << 8
};

}  // namespace

std::unique_ptr<TabView> MakePaletteView() { return std::make_unique<PaletteView>(); }

}  // namespace display
