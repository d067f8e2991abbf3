// Screen: the frame as the chip composes it (a replayed frame as its lines
// were drawn), the selected sprite outlined, the line chosen marked, and
// where the pixel under the pointer came from.
#include "display/Inside.h"
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/ReplayedPicture.h"
#include "display/TabView.h"

#include <cstdio>

namespace display {

namespace {

class ScreenView final : public TabView {
public:
    const char* Title() const override { return "Screen"; }

    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        Record.clear();
        if (const machine::ReplayFrame* replayed = doc.Drawn()) {
            picture::IndexedImage image;
            Saveable = ReplayedImage(*replayed, doc.Colours(), image);
            Frame.Set(renderer, std::move(image), ReplayedColours(*replayed, doc.Colours()));
            return;
        }
        vdp::Frame frame;
        vdp::RenderFrame(doc.Chip(), frame, doc.Layers(), &Record);
        Frame.Set(renderer, PaletteImage(doc.Chip(), frame, doc.Colours()));
        Saveable = true;
    }

    void Draw(Document& doc) override
    {
        ZoomChoice(FrameZoom, Frame, PicturePaneBelowALine());
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "screen",
            [&] {
                ImVec2 origin;
                hovered = Frame.Show(FrameZoom.Level, x, y, origin);
                const int selected = doc.SelectedSprite();
                if (selected >= 0 && selected < static_cast<int>(doc.Sprites().size()))
                    Outline(doc, doc.Sprites()[static_cast<size_t>(selected)].Entry, origin);
                // Pointing at a line chooses it (its row in Lines, its scroll on Planes).
                if (hovered && doc.Drawn())
                    doc.SelectLine(doc.LineOfRow(y));
                MarkLine(doc, origin);
            },
            [&] { Readout(doc, hovered, x, y); });
    }

    bool Saved(const picture::IndexedImage*& image, std::string& tag) const override
    {
        image = &Frame.Image();  // empty for a frame of more than 256 colours
        tag = ".screen";
        return true;
    }
    bool Zoom(int step) override
    {
        FrameZoom.Step(step);
        return true;
    }

private:
    // Where a pixel came from: of a replayed frame, as its line was drawn.
    const vdp::PixelRecord* RecordAt(const Document& doc, int x, int y) const
    {
        if (const machine::ReplayFrame* replayed = doc.Drawn()) {
            const auto row = static_cast<size_t>(y);
            return row < replayed->Records.size() && static_cast<size_t>(x) < replayed->Records[row].size()
                       ? &replayed->Records[row][static_cast<size_t>(x)]
                       : nullptr;
        }
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(Frame.Width()) + static_cast<size_t>(x);
        return at < Record.size() ? &Record[at] : nullptr;
    }

    void Readout(const Document& doc, bool hovered, int x, int y)
    {
        if (!Saveable)
            ImGui::TextDisabled("This frame shows more than 256 colours: S cannot save it as a palette PNG.");
        if (!hovered) {
            Trace.Note("none");
            ImGui::TextUnformatted("Point at the screen for a readout.");
            OriginText(doc, -1);
            return;
        }
        const vdp::VdpState& chip = doc.Chip();
        const vdp::PixelRecord* record = RecordAt(doc, x, y);
        const vdp::ScreenReadout r = record ? vdp::ReadScreen(chip, *record, x, y) : vdp::ReadScreen(chip, x, y);
        char line[64];
        std::snprintf(line, sizeof line, "screen (%d, %d): %s", x, y, Name(r.Source));
        Trace.Note(line);
        ImGui::TextUnformatted(line);
        const machine::ReplayFrame* replayed = doc.Drawn();
        if (replayed && doc.LineOfRow(y) >= 0)
            ImGui::TextDisabled("line %d as drawn; entries: VRAM after the frame", doc.LineOfRow(y));
        if (r.HasCell)
            CellText(r.Cell);
        if (r.HasSprite) {
            SpriteText(r.Sprite);
            ImGui::Text("pattern pixel %d", r.SpritePatternPixel);
        }
        // The colour in the CRAM the row was shown with.
        const auto row = static_cast<size_t>(y);
        if (replayed && row < replayed->Rows.size()) {
            const machine::RowColours& colours = replayed->Rows[row];
            Colour.Note(ColourText(colours.Cram[static_cast<size_t>(r.CramIndex & 63)], colours.FullColour, r.CramIndex,
                                   r.Shade, doc.Colours()));
        } else {
            ColourText(chip, r.CramIndex, r.Shade, doc.Colours());
        }
        // The pattern the pixel was read from, a plane's or a sprite's.
        const bool drawn = record && record->Source != vdp::PixelSource::Backdrop;
        OriginText(doc, drawn ? record->PatternRow / (vdp::CellLines(chip.Regs) * 4) : -1);
    }

    // The line chosen: white ticks over its rows' first and last 6 pixels
    // on the screen (the pane has no margin beside the picture).
    void MarkLine(const Document& doc, ImVec2 origin) const
    {
        const int first = doc.RowOfLine(doc.SelectedLine());
        if (first < 0)
            return;
        const int rows = doc.LineOfRow(first + 1) == doc.SelectedLine() ? 2 : 1;  // interlace mode 2: two
        const float z = static_cast<float>(FrameZoom.Level);
        const float top = origin.y + static_cast<float>(first) * z;
        const float bottom = top + static_cast<float>(rows) * z;
        const float right = origin.x + static_cast<float>(Frame.Width()) * z;
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddRectFilled(ImVec2(origin.x, top), ImVec2(origin.x + 6, bottom), IM_COL32(255, 255, 255, 255));
        draw->AddRectFilled(ImVec2(right - 6, top), ImVec2(right, bottom), IM_COL32(255, 255, 255, 255));
    }

    void Outline(const Document& doc, const vdp::SpriteEntry& s, ImVec2 origin) const
    {
        const float z = static_cast<float>(FrameZoom.Level);
        const float x = static_cast<float>(s.ScreenX) * z;
        const float y = static_cast<float>(s.ScreenY) * z;
        const float w = static_cast<float>(s.WidthCells * 8) * z;
        const float h = static_cast<float>(s.HeightCells * vdp::CellLines(doc.Chip().Regs)) * z;
        // A 2-pixel stroke is centred half a pixel inside the rectangle given:
        // 2 pixels out, it stays off the sprite's own edge pixels, whose
        // antialiased blend would otherwise hide them.
        ImGui::GetWindowDrawList()->AddRect(ImVec2(origin.x + x - 2, origin.y + y - 2),
                                            ImVec2(origin.x + x + w + 2, origin.y + y + h + 2),
                                            IM_COL32(255, 0, 255, 255), 0, 0, 2);
    }

    Picture Frame;
    bool Saveable = true;                  // Frame.Image() holds the frame
    std::vector<vdp::PixelRecord> Record;  // where each pixel of a still frame came from
    ZoomLevel FrameZoom;
    // With VISTREL_TRACE_READOUT set, the readout's first line ("none" off
    // the picture) and its colour's go to stderr: window tests read them.
    TraceLine Trace{"readout"}, Colour{"colour"};
};

}  // namespace

std::unique_ptr<TabView> MakeScreenView() { return std::make_unique<ScreenView>(); }

}  // namespace display
