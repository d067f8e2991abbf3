// Tiles: every pattern in VRAM in one palette line; a click selects a tile
// and marks its places on Planes.
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"

#include <cstdio>

namespace display {

namespace {

// The sheet: every pattern, 32 a row (8 x 16 cells in interlace mode 2).
constexpr int SheetColumns = 32;

// A tab showing every VRAM pattern as one sheet in the chosen palette line, where a click selects
// a tile for Planes.
class TilesView final : public TabView {
public:
    const char* Title() const override { return "Tiles"; }

    // Renders the sheet in Line and records that line in SheetLine, which Stale compares against.
    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        vdp::Frame sheet;
        vdp::RenderPatternSheet(doc.Chip(), SheetColumns, Line, sheet);
        Sheet.Set(renderer, PaletteImage(doc.Chip(), sheet, doc.Colours()));
        SheetLine = Line;
    }
    // True after a radio button changes Line, until the next Rebuild draws the sheet in that line.
    bool Stale() const override { return SheetLine != Line; }

    void Draw(Document& doc) override
    {
        AfterFrameNote(doc, "VRAM");
        ImGui::TextUnformatted("palette line");
        for (int line = 0; line < 4; ++line) {
            ImGui::SameLine();
            // Four bytes hold a one-digit label and its terminator.
            char label[4];
            std::snprintf(label, sizeof label, "%d", line);
            if (ImGui::RadioButton(label, Line == line))
                Line = line;
        }
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "tiles",
            [&] {
                ImVec2 origin;
                // When Show returns true it has filled x and y with the pointed position. That
                // position is mapped to a pattern number, where -1 means none.
                hovered = Sheet.Show(2, x, y, origin);
                const int tile = hovered ? vdp::PatternAtSheet(doc.Chip().Regs, SheetColumns, x, y) : -1;
                // A left click on a pattern toggles it as the document's selected tile.
                if (tile >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
                    doc.ToggleTile(tile);
            },
            [&] { Readout(doc, hovered, x, y); });
    }

    bool Saved(const picture::IndexedImage*& image, std::string& tag) const override
    {
        image = &Sheet.Image();
        tag = ".tiles-" + std::to_string(Line);
        return true;
    }

private:
    static void Readout(const Document& doc, bool hovered, int x, int y)
    {
        // A negative number means no tile is selected.
        const int selected = doc.SelectedTile();
        if (selected >= 0)
            ImGui::Text("selected tile %d: %zu places on plane A, %zu on plane B, %zu on the window", selected,
                        doc.TileUses(0).size(), doc.TileUses(1).size(), doc.TileUses(2).size());
        else
            ImGui::TextUnformatted("Click a tile to mark its places on Planes.");
        const vdp::VdpRegisters& regs = doc.Chip().Regs;
        const int tile = hovered ? vdp::PatternAtSheet(regs, SheetColumns, x, y) : -1;
        if (tile >= 0)
            ImGui::Text("tile %d at $%04X", tile, vdp::PatternAddress(regs, static_cast<uint16_t>(tile)));
        // Also called with -1, when the pointer is off the sheet.
        OriginText(doc, tile);
    }

    Picture Sheet;
    int Line = 0;       // the palette line chosen
    int SheetLine = 0;  // the one the sheet is drawn in
};

}  // namespace

std::unique_ptr<TabView> MakeTilesView() { return std::make_unique<TilesView>(); }

}  // namespace display
