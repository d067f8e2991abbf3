#include "display/Explorer.h"

#include "display/SaveNames.h"
#include "display/VideoDriver.h"
#include "export/Export.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "state/FindFile.h"
#include "vdp/Readout.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace {

using vdp::PlaneId;

// A palette image of the chip's 192 colours; NoPixel (a left-out backdrop)
// becomes entry 255, transparent.
IndexedImage PaletteImage(const vdp::VdpState& state, const vdp::Frame& frame, const vdp::ColourRamp& ramp)
{
    IndexedImage image = ScreenImage(state, frame, ramp);
    for (uint8_t p : image.Pixels)
        if (p >= image.Palette.size()) {
            image.Palette.resize(256, PaletteColour{0, 0, 0, 0});
            break;
        }
    return image;
}

// A picture on the screen: its palette image (what S writes) and its texture.
class View {
public:
    ~View() { Drop(); }
    void Set(SDL_Renderer* renderer, IndexedImage image)
    {
        Drop();
        Image = std::move(image);
        std::vector<uint8_t> rgba(Image.Pixels.size() * 4);
        for (size_t i = 0; i < Image.Pixels.size(); ++i) {
            // Transparent entries show as the pane's dark grey.
            const PaletteColour c =
                Image.Pixels[i] < Image.Palette.size() ? Image.Palette[Image.Pixels[i]] : PaletteColour{0, 0, 0, 0};
            const bool clear = c.A == 0;
            rgba[4 * i] = clear ? 48 : c.R;
            rgba[4 * i + 1] = clear ? 48 : c.G;
            rgba[4 * i + 2] = clear ? 48 : c.B;
            rgba[4 * i + 3] = 255;
        }
        Texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, Image.Width, Image.Height);
        if (Texture)
            SDL_UpdateTexture(Texture, nullptr, rgba.data(), Image.Width * 4);
    }
    // The picture at a zoom; true with the hovered pixel in (x, y).
    bool Show(int zoom, int& x, int& y, ImVec2& origin) const
    {
        origin = ImGui::GetCursorScreenPos();
        ImGui::Image(reinterpret_cast<ImTextureID>(Texture),
                     ImVec2(static_cast<float>(Image.Width * zoom), static_cast<float>(Image.Height * zoom)));
        if (!ImGui::IsItemHovered())
            return false;
        const ImVec2 mouse = ImGui::GetMousePos();
        x = static_cast<int>((mouse.x - origin.x) / static_cast<float>(zoom));
        y = static_cast<int>((mouse.y - origin.y) / static_cast<float>(zoom));
        return x >= 0 && y >= 0 && x < Image.Width && y < Image.Height;
    }
    IndexedImage Image;

private:
    void Drop()
    {
        if (Texture)
            SDL_DestroyTexture(Texture);
        Texture = nullptr;
    }
    SDL_Texture* Texture = nullptr;
};

enum class Tab { Screen, Planes, Layers, Sprites, Tiles, Palette, Registers };

// The Tiles view's sheet: every pattern, 32 a row (8 x 16 cells in interlace mode 2).
constexpr int TileSheetColumns = 32;

// 16 swatches of 16 x 16 pixels a palette line; with shadow/highlight (reg
// 12 bit 3) the shadowed and highlighted lines follow.
vdp::Frame PaletteSheet(const vdp::VdpState& state)
{
    vdp::Frame sheet;
    const int lines = state.Regs.ShadowHighlight ? 12 : 4;
    sheet.Width = 16 * 16;
    sheet.Height = lines * 16;
    sheet.Pixels.resize(static_cast<size_t>(sheet.Width * sheet.Height));
    for (int y = 0; y < sheet.Height; ++y)
        for (int x = 0; x < sheet.Width; ++x)
            sheet.Pixels[static_cast<size_t>(y * sheet.Width + x)] = static_cast<uint8_t>((y / 16) * 16 + x / 16);
    return sheet;
}

const char* const LayerNames[9] = {"B low",       "B high",       "A low",    "A high",          "window",
                                   "sprites low", "sprites high", "backdrop", "shadow/highlight"};

bool& LayerFlag(vdp::LayerMask& m, int i)
{
    bool* flags[9] = {&m.PlaneBLow,  &m.PlaneBHigh,  &m.PlaneALow, &m.PlaneAHigh,     &m.Window,
                      &m.SpritesLow, &m.SpritesHigh, &m.Backdrop,  &m.ShadowHighlight};
    return *flags[i];
}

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

// A picture view's zoom: the largest whole zoom at which the picture fits
// its pane, followed as the window is resized, until the user picks one.
struct ZoomLevel {
    static constexpr int Max = 8;
    int Level = 1;
    bool Chosen = false;

    void Fit(const IndexedImage& image, ImVec2 pane)
    {
        if (Chosen || image.Width <= 0 || image.Height <= 0)
            return;
        const int across = static_cast<int>(pane.x) / image.Width;
        const int down = static_cast<int>(pane.y) / image.Height;
        Level = std::clamp(std::min(across, down), 1, Max);
    }
    void Step(int step)
    {
        Level = std::clamp(Level + step, 1, Max);
        Chosen = true;
    }
};

// Where the pointer is in the window, from the window's own motion and
// crossing events. Dear ImGui 1.86's SDL2 backend reads the pointer only
// while SDL names the window its mouse or keyboard focus, and then (on X11)
// from SDL_GetGlobalMouseState, whose position SDL refreshes only on XInput2
// raw events: a pointer moved without them, or before any focus, left the
// hover readout blank until the first click.
class Pointer {
public:
    void See(const SDL_Event& event)
    {
        if (event.type == SDL_MOUSEMOTION) {
            At = ImVec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            Inside = true;
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_ENTER) {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            At = ImVec2(static_cast<float>(x), static_cast<float>(y));
            Inside = true;
        } else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_LEAVE) {
            // A drag (a scroll bar's) goes on outside: SDL keeps reporting its motion.
            Inside = SDL_GetMouseState(nullptr, nullptr) != 0;
        }
    }
    // After ImGui_ImplSDL2_NewFrame: our position replaces the backend's.
    void Apply(ImGuiIO& io) const { io.MousePos = Inside ? At : ImVec2(-FLT_MAX, -FLT_MAX); }

private:
    bool Inside = false;
    ImVec2 At;
};

// With VISTREL_TRACE_READOUT set, the Screen readout's first line goes to
// stderr as "readout: LINE" whenever it changes ("readout: none" when the
// pointer is off the picture): window tests read the readout from there.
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

class Explorer {
public:
    Explorer(SDL_Window* window, SDL_Renderer* renderer, const OpenOptions& options, const vdp::ColourRamp& colours,
             const replay::RomOptions* rom)
        : Window(window), Renderer(renderer), Options(options), Colours(colours), Given(colours), Rom(rom)
    {}

    // Reads a state (with the ROM, to replay it); on failure the current one
    // stays and the reason shows.
    bool Open(const std::string& path, std::string& error)
    {
        if (Rom) {
            std::unique_ptr<replay::Session> session =
                replay::Session::Open(StateSource::File(path), Options, *Rom, error);
            if (!session)
                return false;
            Replay(std::move(session));
            return true;
        }
        OpenedState opened;
        if (!OpenState(StateSource::File(path), Options, opened, error)) {
            error = path + ": " + error;
            return false;
        }
        Show(std::move(opened.Chip), opened.Facts);
        return true;
    }

    void Show(std::unique_ptr<vdp::VdpState> state, const StateFacts& facts)
    {
        State = std::move(state);
        Facts = facts;
        const std::string& path = Facts.Path;
        const bool incomplete = !Facts.Complete;
        Path = path;
        Sprites = vdp::SpriteList(*State);
        Registers = vdp::DescribeRegisters(State->Regs);
        SelectedSprite = -1;
        SelectedTile = -1;
        Status = incomplete ? path + ": " + CutShortWarning() : "opened " + path;
        ShowTitle();
        Rebuild();
    }

    // The state's replay: the chip as the state holds it, frame 0.
    void Replay(std::unique_ptr<replay::Session> session)
    {
        Replayer = std::move(session);
        Show(std::make_unique<vdp::VdpState>(Replayer->Chip()), Replayer->Facts());
    }

    // Key N: the console one frame on; the chip as it stands after the frame's last active line.
    void StepFrame()
    {
        Replayer->Step();
        State = std::make_unique<vdp::VdpState>(Replayer->Chip());
        Sprites = vdp::SpriteList(*State);
        Registers = vdp::DescribeRegisters(State->Regs);
        Status = "frame " + std::to_string(Replayer->Frame()) + " after the state";
        ShowTitle();
        Rebuild();
    }

    void ShowTitle()
    {
        const std::string frame = Replayer ? " - frame " + std::to_string(Replayer->Frame()) : "";
        SDL_SetWindowTitle(Window, ("Vistrel - " + Path + frame).c_str());
    }

    void Rebuild()
    {
        vdp::Frame frame;
        vdp::RenderFrame(*State, frame, Layers, &ScreenRecord);
        ScreenView.Set(Renderer, PaletteImage(*State, frame, Colours));
        for (int p = 0; p < 3; ++p) {
            const PlaneId plane = static_cast<PlaneId>(p);
            vdp::RenderWholePlane(*State, plane, Layers, frame);
            PlaneViews[p].Set(Renderer, PaletteImage(*State, frame, Colours));
            Outlines[p] = vdp::ScreenOutline(*State, plane);
        }
        RebuildTiles();
        PaletteView.Set(Renderer, PaletteImage(*State, PaletteSheet(*State), Colours));
    }

    void RebuildTiles()
    {
        vdp::Frame sheet;
        vdp::RenderPatternSheet(*State, TileSheetColumns, TileLine, sheet);
        TilesView.Set(Renderer, PaletteImage(*State, sheet, Colours));
        for (int p = 0; p < 3; ++p)
            Uses[p] = SelectedTile >= 0 ? vdp::TileUses(*State, static_cast<PlaneId>(p), SelectedTile)
                                        : std::vector<vdp::PlanePoint>{};
    }

    // false when the run should end.
    bool HandleKey(const SDL_Keysym& key)
    {
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        if (key.sym == SDLK_ESCAPE)
            return false;
        if (ctrl && key.sym == SDLK_o) {
            OpenThroughDialog();
        } else if (ctrl || (key.mod & KMOD_ALT)) {
            return true;
        } else if (key.sym >= SDLK_1 && key.sym <= SDLK_9) {
            bool& flag = LayerFlag(Layers, key.sym - SDLK_1);
            flag = !flag;
            Rebuild();
        } else if (key.sym == SDLK_n && Replayer) {
            StepFrame();
        } else if (key.sym == SDLK_s) {
            SaveView();
        } else if (key.sym == SDLK_e) {
            ExportAll();
        } else if (key.sym == SDLK_EQUALS || key.sym == SDLK_PLUS || key.sym == SDLK_KP_PLUS) {
            Zoom(+1);
        } else if (key.sym == SDLK_MINUS || key.sym == SDLK_KP_MINUS) {
            Zoom(-1);
        }
        return true;
    }

    void OpenThroughDialog()
    {
        char path[PathBufferSize] = {};
        if (FindFile(0, path, DialogTitle, DialogFilterList, DialogDefaultExtension) == 0)
            return;
        OpenOrSay(path);
    }

    void OpenOrSay(const std::string& path)
    {
        std::string error;
        if (!Open(path, error))
            Status = "could not open " + error;
    }

    void Draw()
    {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("explorer", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        ColourChoice();
        ImGui::SameLine(0, 24);
        ImGui::TextUnformatted(Status.c_str());
        if (ImGui::BeginTabBar("views")) {
            Item("Screen", Tab::Screen, &Explorer::DrawScreen);
            Item("Planes", Tab::Planes, &Explorer::DrawPlanes);
            Item("Layers", Tab::Layers, &Explorer::DrawLayers);
            Item("Sprites", Tab::Sprites, &Explorer::DrawSprites);
            Item("Tiles", Tab::Tiles, &Explorer::DrawTiles);
            Item("Palette", Tab::Palette, &Explorer::DrawPalette);
            Item("Registers", Tab::Registers, &Explorer::DrawRegisters);
            ImGui::EndTabBar();
        }
        ImGui::End();
    }

private:
    // The colour table: the named ones, and the command line's own list.
    void ColourChoice()
    {
        const std::span<const vdp::NamedRamp> tables = vdp::ColourTables();
        const auto named = [&](const vdp::ColourRamp& ramp) {
            return std::find_if(tables.begin(), tables.end(), [&](const vdp::NamedRamp& t) { return t.Ramp == ramp; });
        };
        const bool custom = named(Given) == tables.end();
        const auto current = named(Colours);
        ImGui::SetNextItemWidth(120);
        if (!ImGui::BeginCombo("colours", current == tables.end() ? "custom" : current->Name))
            return;
        for (const vdp::NamedRamp& t : tables)
            if (ImGui::Selectable(t.Name, t.Ramp == Colours))
                ChooseColours(t.Ramp);
        if (custom && ImGui::Selectable("custom", Given == Colours))
            ChooseColours(Given);
        ImGui::EndCombo();
    }
    void ChooseColours(const vdp::ColourRamp& ramp)
    {
        if (ramp == Colours)
            return;
        Colours = ramp;
        Rebuild();
    }

    void Item(const char* name, Tab tab, void (Explorer::*draw)())
    {
        if (ImGui::BeginTabItem(name)) {
            Current = tab;
            (this->*draw)();
            ImGui::EndTabItem();
        }
    }

    void Zoom(int step) { (Current == Tab::Planes ? PlaneZoom : ScreenZoom).Step(step); }

    // The zoom line above a picture pane: fit, 1x ... 8x. Fitting is
    // settled here, before the picture is drawn in that pane.
    static void ZoomChoice(ZoomLevel& zoom, const View& view, ImVec2 pane)
    {
        zoom.Fit(view.Image, pane);
        ImGui::TextUnformatted("zoom");
        ImGui::SameLine();
        if (ImGui::RadioButton("fit", !zoom.Chosen)) {
            zoom.Chosen = false;
            zoom.Fit(view.Image, pane);
        }
        for (int z = 1; z <= ZoomLevel::Max; ++z) {
            ImGui::SameLine();
            char label[8];
            std::snprintf(label, sizeof label, "%dx", z);
            if (ImGui::RadioButton(label, zoom.Chosen && zoom.Level == z)) {
                zoom.Level = z;
                zoom.Chosen = true;
            }
        }
    }

    // The picture pane's size from the cursor down: the window's width less
    // the readout pane.
    static constexpr float ReadoutWidth = 420;
    static ImVec2 PicturePane()
    {
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        return ImVec2(avail.x - ReadoutWidth, avail.y);
    }
    // The same below one line of buttons, from the start of that line.
    static ImVec2 PicturePaneBelowALine()
    {
        const ImVec2 pane = PicturePane();
        return ImVec2(pane.x, pane.y - ImGui::GetFrameHeightWithSpacing());
    }

    // A picture pane beside a readout pane; the callbacks fill each.
    template <typename Picture, typename Readout> void Panes(const char* id, Picture picture, Readout readout)
    {
        ImGui::BeginChild(id, ImVec2(PicturePane().x, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
        picture();
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("readout", ImVec2(0, 0), true);
        readout();
        ImGui::EndChild();
    }

    void DrawScreen()
    {
        ZoomChoice(ScreenZoom, ScreenView, PicturePaneBelowALine());
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "screen",
            [&] {
                ImVec2 origin;
                hovered = ScreenView.Show(ScreenZoom.Level, x, y, origin);
                if (SelectedSprite >= 0 && SelectedSprite < static_cast<int>(Sprites.size()))
                    OutlineSprite(Sprites[static_cast<size_t>(SelectedSprite)].Entry, origin);
            },
            [&] {
                if (!hovered) {
                    Trace.Note("none");
                    ImGui::TextUnformatted("Point at the screen for a readout.");
                    return;
                }
                const size_t at =
                    static_cast<size_t>(y) * static_cast<size_t>(ScreenView.Image.Width) + static_cast<size_t>(x);
                const vdp::ScreenReadout r = at < ScreenRecord.size() ? vdp::ReadScreen(*State, ScreenRecord[at], x, y)
                                                                      : vdp::ReadScreen(*State, x, y);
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
                ColourText(*State, r.CramIndex, r.Shade, Colours);
            });
    }

    void OutlineSprite(const vdp::SpriteEntry& s, ImVec2 origin)
    {
        const float z = static_cast<float>(ScreenZoom.Level);
        const float x = static_cast<float>(s.ScreenX) * z;
        const float y = static_cast<float>(s.ScreenY) * z;
        const float w = static_cast<float>(s.WidthCells * 8) * z;
        const float h = static_cast<float>(s.HeightCells * vdp::CellLines(State->Regs)) * z;
        // A 2-pixel stroke is centred half a pixel inside the rectangle given:
        // 2 pixels out, it stays off the sprite's own edge pixels, whose
        // antialiased blend would otherwise hide them.
        ImGui::GetWindowDrawList()->AddRect(ImVec2(origin.x + x - 2, origin.y + y - 2),
                                            ImVec2(origin.x + x + w + 2, origin.y + y + h + 2),
                                            IM_COL32(255, 0, 255, 255), 0, 0, 2);
    }

    void DrawPlanes()
    {
        const ImVec2 pane = PicturePaneBelowALine();
        for (int p = 0; p < 3; ++p) {
            if (p)
                ImGui::SameLine();
            ImGui::RadioButton(Name(static_cast<PlaneId>(p)), &PlaneShown, p);
        }
        ImGui::SameLine(0, 24);
        ZoomChoice(PlaneZoom, PlaneViews[PlaneShown], pane);
        const PlaneId plane = static_cast<PlaneId>(PlaneShown);
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "plane",
            [&] {
                ImVec2 o;
                hovered = PlaneViews[PlaneShown].Show(PlaneZoom.Level, x, y, o);
                ImDrawList* draw = ImGui::GetWindowDrawList();
                const float z = static_cast<float>(PlaneZoom.Level);
                const int cellLines = vdp::CellLines(State->Regs);
                for (const vdp::PlanePoint& c : Uses[PlaneShown])
                    draw->AddRect(
                        ImVec2(o.x + static_cast<float>(c.X * 8) * z, o.y + static_cast<float>(c.Y * cellLines) * z),
                        ImVec2(o.x + static_cast<float>(c.X * 8 + 8) * z,
                               o.y + static_cast<float>((c.Y + 1) * cellLines) * z),
                        IM_COL32(0, 255, 255, 255));
                for (const vdp::Segment& s : Outlines[PlaneShown])
                    draw->AddLine(ImVec2(o.x + static_cast<float>(s.X0) * z, o.y + static_cast<float>(s.Y0) * z),
                                  ImVec2(o.x + static_cast<float>(s.X1) * z, o.y + static_cast<float>(s.Y1) * z),
                                  IM_COL32(255, 255, 0, 255), 1.5f);
            },
            [&] {
                if (SelectedTile >= 0)
                    ImGui::Text("tile %d: %zu places on %s", SelectedTile, Uses[PlaneShown].size(), Name(plane));
                if (!hovered) {
                    ImGui::TextUnformatted("Point at the plane for a readout.");
                    return;
                }
                const vdp::CellReadout c = vdp::ReadPlaneCell(*State, plane, x, y);
                CellText(c);
                ColourText(*State, c.CramIndex, vdp::Intensity::Normal, Colours);
            });
    }

    void DrawLayers()
    {
        for (int i = 0; i < 9; ++i) {
            char label[40];
            std::snprintf(label, sizeof label, "%d  %s", i + 1, LayerNames[i]);
            if (ImGui::Checkbox(label, &LayerFlag(Layers, i)))
                Rebuild();
        }
    }

    void DrawSprites()
    {
        ImGui::Text("%zu sprites in link order from entry 0; select one to outline it on Screen", Sprites.size());
        ImGui::TextUnformatted(!State->HasSpriteCache
                                   ? "y, size and link from the table in VRAM (the state keeps no sprite cache)"
                                   : "y, size and link from the chip's sprite cache; VRAM: the table's own y, size, "
                                     "link where they differ");
        if (!ImGui::BeginTable("sprites", 11,
                               ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_Borders))
            return;
        for (const char* heading :
             {"#", "x", "y", "size", "tile", "palette", "priority", "flips", "link", "fate", "VRAM"})
            ImGui::TableSetupColumn(heading);
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableHeadersRow();
        for (size_t i = 0; i < Sprites.size(); ++i) {
            const vdp::SpriteListRow& row = Sprites[i];
            const vdp::SpriteEntry& s = row.Entry;
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            char label[16];
            std::snprintf(label, sizeof label, "%d", s.Number);
            if (ImGui::Selectable(label, SelectedSprite == static_cast<int>(i), ImGuiSelectableFlags_SpanAllColumns))
                SelectedSprite = SelectedSprite == static_cast<int>(i) ? -1 : static_cast<int>(i);
            ImGui::TableNextColumn();
            ImGui::Text("%d", s.X);
            ImGui::TableNextColumn();
            ImGui::Text("%d", s.Y);
            ImGui::TableNextColumn();
            ImGui::Text("%dx%d", s.WidthCells, s.HeightCells);
            ImGui::TableNextColumn();
            ImGui::Text("%d", s.Tile);
            ImGui::TableNextColumn();
            ImGui::Text("%d", s.PaletteLine);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(s.Priority ? "high" : "low");
            ImGui::TableNextColumn();
            ImGui::Text("%s%s", s.HFlip ? "H" : "", s.VFlip ? "V" : "");
            ImGui::TableNextColumn();
            ImGui::Text("%d", s.Link);
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(vdp::Name(row.Fate));
            ImGui::TableNextColumn();
            if (row.CacheDiffers) {
                const int size = (row.VramWords[1] >> 8) & 0x0F;
                ImGui::TextColored(ImVec4(1.f, 0.8f, 0.2f, 1.f), "%d, %dx%d, %d", row.VramWords[0] & 0x3FF,
                                   ((size >> 2) & 3) + 1, (size & 3) + 1, row.VramWords[1] & 0x7F);
            }
        }
        ImGui::EndTable();
    }

    void DrawTiles()
    {
        ImGui::TextUnformatted("palette line");
        for (int line = 0; line < 4; ++line) {
            ImGui::SameLine();
            char label[4];
            std::snprintf(label, sizeof label, "%d", line);
            if (ImGui::RadioButton(label, TileLine == line)) {
                TileLine = line;
                RebuildTiles();
            }
        }
        bool hovered = false;
        int x = 0, y = 0;
        Panes(
            "tiles",
            [&] {
                ImVec2 origin;
                hovered = TilesView.Show(2, x, y, origin);
                const int tile = hovered ? vdp::PatternAtSheet(State->Regs, TileSheetColumns, x, y) : -1;
                if (tile >= 0 && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                    SelectedTile = SelectedTile == tile ? -1 : tile;
                    RebuildTiles();
                }
            },
            [&] {
                if (SelectedTile >= 0)
                    ImGui::Text("selected tile %d: %zu places on plane A, %zu on plane B, %zu on the window",
                                SelectedTile, Uses[0].size(), Uses[1].size(), Uses[2].size());
                else
                    ImGui::TextUnformatted("Click a tile to mark its places on Planes.");
                const int tile = hovered ? vdp::PatternAtSheet(State->Regs, TileSheetColumns, x, y) : -1;
                if (tile >= 0)
                    ImGui::Text("tile %d at $%04X", tile,
                                vdp::PatternAddress(State->Regs, static_cast<uint16_t>(tile)));
            });
    }

    void DrawPalette()
    {
        const char* rows[3] = {"", " shadowed", " highlighted"};
        const int lines = State->Regs.ShadowHighlight ? 12 : 4;
        for (int line = 0; line < lines; ++line) {
            const vdp::Intensity shade = line < 4   ? vdp::Intensity::Normal
                                         : line < 8 ? vdp::Intensity::Shadow
                                                    : vdp::Intensity::Highlight;
            ImGui::Text("line %d%-12s", line % 4, rows[line / 4]);
            for (int entry = 0; entry < 16; ++entry) {
                const int index = (line % 4) * 16 + entry;
                const uint16_t word = State->CramWord(static_cast<uint32_t>(index));
                const vdp::Rgb c = vdp::CramColour(word, State->Regs.FullColour, shade, Colours);
                ImGui::SameLine();
                ImGui::PushID(line * 16 + entry);
                ImGui::ColorButton("##c", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f),
                                   ImGuiColorEditFlags_NoTooltip, ImVec2(28, 28));
                if (ImGui::IsItemHovered())
                    HoveredColour = index | (static_cast<int>(shade) << 8);
                ImGui::PopID();
            }
        }
        for (int line = 0; line < 4; ++line) {
            ImGui::Text("line %d:", line);
            for (int entry = 0; entry < 16; ++entry) {
                ImGui::SameLine();
                ImGui::Text("%03X", State->CramWord(static_cast<uint32_t>(line * 16 + entry)));
            }
        }
        if (HoveredColour >= 0)
            ColourText(*State, HoveredColour & 0xFF, static_cast<vdp::Intensity>(HoveredColour >> 8), Colours);
    }

    void DrawRegisters()
    {
        for (const vdp::RegisterDescription& r : Registers)
            ImGui::Text("reg %2d  $%02X  %-20s %s", r.Number, r.Value, r.Name, r.Meaning().c_str());
    }

    // S: the focused view as a palette PNG beside the state; the views
    // without a picture of their own save the screen.
    void SaveView()
    {
        const View* view = &ScreenView;
        std::string tag = ".screen";
        if (Current == Tab::Planes) {
            view = &PlaneViews[PlaneShown];
            tag = PlaneShown == 0 ? ".plane-a" : PlaneShown == 1 ? ".plane-b" : ".window";
        } else if (Current == Tab::Tiles) {
            view = &TilesView;
            tag = ".tiles-" + std::to_string(TileLine);
        } else if (Current == Tab::Palette) {
            view = &PaletteView;
            tag = ".palette";
        }
        const std::string name = FreeName(StateStem(Path), tag, ".png", NameTaken);
        std::vector<uint8_t> png;
        std::string error = "no free name";
        if (!name.empty() && EncodePng(view->Image, png, error) && WriteFileAtomically(name, png, error))
            Status = "saved " + name;
        else
            Status = "could not save " + (name.empty() ? StateStem(Path) + tag : name) + ": " + error;
    }

    // E: the whole --export set into NAME-export beside the state, or
    // NAME-export-2, ...: never into a folder that is there.
    void ExportAll()
    {
        const std::string folder = FreeName(StateStem(Path), "-export", "", NameTaken);
        std::string error = "no free folder name";
        ExportOptions kit;
        kit.Colours = Colours;
        if (!folder.empty() && ExportState(*State, Facts, folder, kit, error))
            Status = "exported to " + folder;
        else
            Status = "could not export: " + error;
    }

    SDL_Window* Window;
    SDL_Renderer* Renderer;
    const OpenOptions& Options;
    vdp::ColourRamp Colours, Given;             // the table shown; the one the command line gave
    const replay::RomOptions* Rom = nullptr;    // --rom: every state opened is replayed
    std::unique_ptr<replay::Session> Replayer;  // the console stepped by key N
    StateFacts Facts;
    std::unique_ptr<vdp::VdpState> State;
    std::string Path, Status;
    std::vector<vdp::SpriteListRow> Sprites;
    std::vector<vdp::RegisterDescription> Registers;
    std::vector<vdp::PixelRecord> ScreenRecord;  // where each pixel of the screen came from
    vdp::LayerMask Layers;
    View ScreenView, PlaneViews[3], TilesView, PaletteView;
    std::vector<vdp::Segment> Outlines[3];
    std::vector<vdp::PlanePoint> Uses[3];
    Tab Current = Tab::Screen;
    ZoomLevel ScreenZoom, PlaneZoom;
    ReadoutTrace Trace;
    int PlaneShown = 0, TileLine = 0;
    int SelectedSprite = -1, SelectedTile = -1, HoveredColour = -1;
};

int NoDisplay(const std::string& reason)
{
    std::fprintf(stderr, "vistrel: no display: %s\n", reason.c_str());
    return 1;
}

// 1280 x 800, or less on a display whose usable area is smaller.
SDL_Rect FirstWindowSize()
{
    SDL_Rect size{0, 0, 1280, 800};
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        size.w = std::min(size.w, usable.w);
        size.h = std::min(size.h, usable.h);
    }
    return size;
}

// Runs the window until the user ends it: draws only after input or a
// change, and otherwise sleeps in SDL_WaitEvent.
void EventLoop(Explorer& explorer, SDL_Renderer* renderer)
{
    // ImGui settles hover and layout over a frame or two after each event.
    int framesToDraw = 2;
    Pointer pointer;
    for (bool running = true; running;) {
        SDL_Event event;
        bool have = framesToDraw > 0 ? SDL_PollEvent(&event) != 0 : SDL_WaitEvent(&event) != 0;
        while (have && running) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            pointer.See(event);
            framesToDraw = 2;
            if (event.type == SDL_QUIT ||
                (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
                running = false;
            else if (event.type == SDL_KEYDOWN && !ImGui::GetIO().WantTextInput)
                running = explorer.HandleKey(event.key.keysym);
            else if (event.type == SDL_DROPFILE) {
                explorer.OpenOrSay(event.drop.file);
                SDL_free(event.drop.file);
            }
            have = SDL_PollEvent(&event) != 0;
        }
        if (!running || framesToDraw == 0)
            continue;
        --framesToDraw;
        ImGui_ImplSDLRenderer_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        pointer.Apply(ImGui::GetIO());
        ImGui::NewFrame();
        explorer.Draw();
        ImGui::Render();
        SDL_SetRenderDrawColor(renderer, 32, 32, 32, 255);
        SDL_RenderClear(renderer);
        ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
        SDL_RenderPresent(renderer);
    }
}

}  // namespace

int RunExplorer(const StateSource& first, const OpenOptions& options, const vdp::ColourRamp& colours,
                const replay::RomOptions* rom)
{
    StateSource source = first;
    if (source.Path.empty()) {
        char chosen[PathBufferSize] = {};
        if (FindFile(0, chosen, DialogTitle, DialogFilterList, DialogDefaultExtension) == 0) {
            std::fputs("vistrel: no file was selected\n", stderr);
            return 1;
        }
        source = StateSource::File(chosen);
    }
    // The state first: a file that cannot be read needs no window.
    std::string error;
    OpenedState opened;
    std::unique_ptr<replay::Session> session;
    if (rom && !(session = replay::Session::Open(source, options, *rom, error))) {
        std::fprintf(stderr, "vistrel: %s\n", error.c_str());
        return 1;
    }
    if (!rom && !OpenState(source, options, opened, error)) {
        std::fprintf(stderr, "vistrel: %s: %s\n", source.Path.c_str(), error.c_str());
        return 1;
    }

    std::string reason;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!ChooseVideoDriver(reason))
        return NoDisplay(reason);
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return NoDisplay(SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // zoomed pixels stay square
    const SDL_Rect size = FirstWindowSize();
    SDL_Window* window = SDL_CreateWindow("Vistrel - explorer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                                          size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (!renderer) {
        const std::string sdlError = SDL_GetError();
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
        return NoDisplay(sdlError);
    }
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForSDLRenderer(window);
    ImGui_ImplSDLRenderer_Init(renderer);
    {
        Explorer explorer(window, renderer, options, colours, rom);
        if (session)
            explorer.Replay(std::move(session));
        else
            explorer.Show(std::move(opened.Chip), opened.Facts);
        EventLoop(explorer, renderer);
    }
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
