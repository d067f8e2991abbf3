// Planes: plane A, plane B or the window whole, the screen's outline on it
// (placed by the chosen line's scroll and window, with that line marked),
// the selected tile's places, and the cell under the pointer.
#include "display/Inside.h"
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"
#include "vdp/Line.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {

using vdp::PlaneId;

int Wrap(int value, int size) { return size > 0 ? ((value % size) + size) % size : value; }

// Where frame row `row` reads the plane, as runs of plane pixels along a
// plane row: Segment (X0, Y0) to (X1, Y0), X1 past the run's last pixel.
// Plane A gives way to the window where it covers the line; the window
// plane shows only that span.
std::vector<vdp::Segment> LineOnPlane(const vdp::VdpState& chip, PlaneId plane, int line, int row, int width,
                                      int height)
{
    std::vector<vdp::Segment> runs;
    const vdp::WindowSpan span = vdp::GetWindowSpan(chip, line);
    for (int x = 0; x < vdp::ScreenWidth(chip.Regs); ++x) {
        if ((plane == PlaneId::Window) != span.Covers(x))
            continue;
        const vdp::PlanePoint p = vdp::ScreenToPlane(chip, plane, x, row);
        const int px = Wrap(p.X, width), py = Wrap(p.Y, height);
        if (!runs.empty() && runs.back().X1 == px && runs.back().Y0 == py)
            ++runs.back().X1;
        else
            runs.push_back({px, py, px + 1, py});
    }
    return runs;
}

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
        }
        PlaceOutlines(doc);
    }

    void Draw(Document& doc) override
    {
        if (doc.SelectedLine() != OutlinedLine)
            PlaceOutlines(doc);
        AfterFrameNote(doc, "The planes");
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
    // The screen's outline on each plane: with a line chosen, as that
    // line's scroll and window would place the whole screen, and the line
    // itself; else as the chip stands after the frame (each line's own
    // H-scroll).
    void PlaceOutlines(const Document& doc)
    {
        OutlinedLine = doc.SelectedLine();
        vdp::VdpState chip;
        const bool atLine = doc.ChipAtLine(OutlinedLine, chip);
        const vdp::VdpState& from = atLine ? chip : doc.Chip();
        const int row = doc.RowOfLine(OutlinedLine);
        for (int p = 0; p < 3; ++p) {
            const PlaneId plane = static_cast<PlaneId>(p);
            Outlines[p] = vdp::ScreenOutline(from, plane);
            LineRuns[p] = atLine ? LineOnPlane(chip, plane, OutlinedLine, row, Planes[p].Width(), Planes[p].Height())
                                 : std::vector<vdp::Segment>{};
            char where[80];
            const vdp::PlanePoint corner = vdp::ScreenToPlane(from, plane, 0, std::max(row, 0));
            std::snprintf(where, sizeof where, "planes-box %s %s at %d %d", Name(plane),
                          atLine ? ("line " + std::to_string(OutlinedLine)).c_str() : "after the frame",
                          Wrap(corner.X, Planes[p].Width()), Wrap(corner.Y, Planes[p].Height()));
            Boxes[p] = where;
        }
        OutlineByLine = atLine;
    }

    // The selected tile's cells in cyan, the screen's outline in yellow, the
    // chosen line in white.
    void Marks(const Document& doc, ImVec2 o)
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
        for (const vdp::Segment& s : LineRuns[Shown])
            draw->AddRectFilled(ImVec2(o.x + static_cast<float>(s.X0) * z, o.y + static_cast<float>(s.Y0) * z),
                                ImVec2(o.x + static_cast<float>(s.X1) * z, o.y + static_cast<float>(s.Y0 + 1) * z),
                                IM_COL32(255, 255, 255, 160));
        Box.Note(Boxes[Shown]);
    }

    void Readout(const Document& doc, bool hovered, int x, int y) const
    {
        const PlaneId plane = static_cast<PlaneId>(Shown);
        if (OutlineByLine)
            ImGui::Text("outline: line %d's scroll; white: that line", OutlinedLine);
        else if (doc.Drawn())
            ImGui::TextUnformatted("outline: the chip after the frame; choose a line");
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
    std::vector<vdp::Segment> LineRuns[3];  // the chosen line on each plane
    int OutlinedLine = -1;                  // the line the outlines were placed for
    bool OutlineByLine = false;             // that line had a row in the raster table
    std::string Boxes[3];                   // where each outline's corner lies, for window tests
    TraceLine Box{"layout"};
    ZoomLevel PlaneZoom;
    int Shown = 0;  // PlaneId: A, B, window
};

}  // namespace

std::unique_ptr<TabView> MakePlanesView() { return std::make_unique<PlanesView>(); }

}  // namespace display
