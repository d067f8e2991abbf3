// Screen: the frame as the chip composes it, the selected sprite outlined,
// and where the pixel under the pointer came from.
#include "display/Panes.h"
#include "display/Readouts.h"
#include "display/TabView.h"

#include <cstdio>
#include <cstdlib>

namespace display {

namespace {

// With VISTREL_TRACE_READOUT set, the readout's first line goes to stderr as
// "readout: LINE" whenever it changes ("readout: none" when the pointer is
// off the picture): window tests read the readout from there.
class ReadoutTrace {
public:
    ReadoutTrace() : On(std::getenv("VISTREL_TRACE_READOUT") != nullptr) {}
    void Note(const std::string& line)
    {
        if (!On || line == Last)
            return;
        Last = line;
        std::fprintf(stderr, "readout: %s\n", line.c_str());
        std::fflush(stderr);
    }

private:
    bool On;
    std::string Last;
};

class ScreenView final : public TabView {
public:
    const char* Title() const override { return "Screen"; }

    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        vdp::Frame frame;
        vdp::RenderFrame(doc.Chip(), frame, doc.Layers(), &Record);
        Frame.Set(renderer, PaletteImage(doc.Chip(), frame, doc.Colours()));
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
            },
            [&] { Readout(doc, hovered, x, y); });
    }

    bool Saved(const picture::IndexedImage*& image, std::string& tag) const override
    {
        image = &Frame.Image();
        tag = ".screen";
        return true;
    }
    bool Zoom(int step) override
    {
        FrameZoom.Step(step);
        return true;
    }

private:
    void Readout(const Document& doc, bool hovered, int x, int y)
    {
        if (!hovered) {
            Trace.Note("none");
            ImGui::TextUnformatted("Point at the screen for a readout.");
            OriginText(doc, -1);
            return;
        }
        const vdp::VdpState& chip = doc.Chip();
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(Frame.Image().Width) + static_cast<size_t>(x);
        const vdp::ScreenReadout r =
            at < Record.size() ? vdp::ReadScreen(chip, Record[at], x, y) : vdp::ReadScreen(chip, x, y);
        char line[64];
        std::snprintf(line, sizeof line, "screen (%d, %d): %s", x, y, Name(r.Source));
        Trace.Note(line);
        ImGui::TextUnformatted(line);
        if (r.HasCell)
            CellText(r.Cell);
        if (r.HasSprite) {
            SpriteText(r.Sprite);
            ImGui::Text("pattern pixel %d", r.SpritePatternPixel);
        }
        ColourText(chip, r.CramIndex, r.Shade, doc.Colours());
        // The pattern the pixel was read from, a plane's or a sprite's.
        const bool drawn = at < Record.size() && Record[at].Source != vdp::PixelSource::Backdrop;
        OriginText(doc, drawn ? Record[at].PatternRow / (vdp::CellLines(chip.Regs) * 4) : -1);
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
    std::vector<vdp::PixelRecord> Record;  // where each pixel of the frame came from
    ZoomLevel FrameZoom;
    ReadoutTrace Trace;
};

}  // namespace

std::unique_ptr<TabView> MakeScreenView() { return std::make_unique<ScreenView>(); }

}  // namespace display
