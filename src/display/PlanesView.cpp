// Planes: plane A, plane B or the window whole, the screen's outline on it,
// the selected tile's places, and the cell under the pointer.
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"

namespace display {

namespace {

using vdp::PlaneId;

class PlanesView final : public TabView {
public:
    const char* Title() const override { return "Planes"; }

    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        vdp::Frame frame;
        for (int p = 0; p < 3; ++p) {
            const PlaneId plane = static_cast<PlaneId>(p);
            vdp::RenderWholePlane(doc.Chip(), plane, doc.Layers(), frame);
            Planes[p].Set(renderer, PaletteImage(doc.Chip(), frame, doc.Colours()));
            Outlines[p] = vdp::ScreenOutline(doc.Chip(), plane);
        }
    }

    void Draw(Document& doc) override
    {
        const ImVec2 pane = PicturePaneBelowALine();
        for (int p = 0; p < 3; ++p) {
            if (p)
                ImGui::SameLine();
            ImGui::RadioButton(Name(static_cast<PlaneId>(p)), &Shown, p);
        }
        ImGui::SameLine(0, 24);
        ZoomChoice(PlaneZoom, Planes[Shown], pane);
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "plane",
            [&] {
                ImVec2 origin;
                hovered = Planes[Shown].Show(PlaneZoom.Level, x, y, origin);
                Marks(doc, origin);
            },
            [&] { Readout(doc, hovered, x, y); });
    }

    bool Saved(const picture::IndexedImage*& image, std::string& tag) const override
    {
        image = &Planes[Shown].Image();
        tag = Shown == 0 ? ".plane-a" : Shown == 1 ? ".plane-b" : ".window";
        return true;
    }
    bool Zoom(int step) override
    {
        PlaneZoom.Step(step);
        return true;
    }

private:
    // The selected tile's cells in cyan, the screen's outline in yellow.
    void Marks(const Document& doc, ImVec2 o) const
    {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float z = static_cast<float>(PlaneZoom.Level);
        const int cellLines = vdp::CellLines(doc.Chip().Regs);
        for (const vdp::PlanePoint& c : doc.TileUses(Shown))
            draw->AddRect(
                ImVec2(o.x + static_cast<float>(c.X * 8) * z, o.y + static_cast<float>(c.Y * cellLines) * z),
                ImVec2(o.x + static_cast<float>(c.X * 8 + 8) * z, o.y + static_cast<float>((c.Y + 1) * cellLines) * z),
                IM_COL32(0, 255, 255, 255));
        for (const vdp::Segment& s : Outlines[Shown])
            draw->AddLine(ImVec2(o.x + static_cast<float>(s.X0) * z, o.y + static_cast<float>(s.Y0) * z),
                          ImVec2(o.x + static_cast<float>(s.X1) * z, o.y + static_cast<float>(s.Y1) * z),
                          IM_COL32(255, 255, 0, 255), 1.5f);
    }

    void Readout(const Document& doc, bool hovered, int x, int y) const
    {
        const PlaneId plane = static_cast<PlaneId>(Shown);
        if (doc.SelectedTile() >= 0)
            ImGui::Text("tile %d: %zu places on %s", doc.SelectedTile(), doc.TileUses(Shown).size(), Name(plane));
        if (!hovered) {
            ImGui::TextUnformatted("Point at the plane for a readout.");
            OriginText(doc, -1);
            return;
        }
        const vdp::CellReadout c = vdp::ReadPlaneCell(doc.Chip(), plane, x, y);
        CellText(c);
        ColourText(doc.Chip(), c.CramIndex, vdp::Intensity::Normal, doc.Colours());
        OriginText(doc, c.Tile);
    }

    Picture Planes[3];
    std::vector<vdp::Segment> Outlines[3];
    ZoomLevel PlaneZoom;
    int Shown = 0;  // PlaneId: A, B, window
};

}  // namespace

std::unique_ptr<TabView> MakePlanesView() { return std::make_unique<PlanesView>(); }

}  // namespace display
