#include "display/Explorer.h"

#include "display/Document.h"
#include "display/SaveNames.h"
#include "display/TabView.h"
#include "export/Export.h"
#include "gui/VideoDriver.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "platform/FindFile.h"
#include "text/Hex.h"

#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace display {

namespace {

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

// The tabs in their order; the first, Screen, also answers S and + / - for
// the tabs without a picture or a zoom of their own.
std::vector<std::unique_ptr<TabView>> MakeTabs()
{
    std::vector<std::unique_ptr<TabView>> tabs;
    tabs.push_back(MakeScreenView());
    tabs.push_back(MakePlanesView());
    tabs.push_back(MakeLayersView());
    tabs.push_back(MakeSpritesView());
    tabs.push_back(MakeTilesView());
    tabs.push_back(MakePaletteView());
    tabs.push_back(MakeRegistersView());
    tabs.push_back(MakeEventsView());
    tabs.push_back(MakeLinesView());
    tabs.push_back(MakeProfileView());
    return tabs;
}

// The explorer's shell: the window's title, the tab bar and the colour
// choice above it, the keys, and open, save and export.
class Explorer {
public:
    Explorer(SDL_Window* window, SDL_Renderer* renderer, Document& document)
        : Window(window), Renderer(renderer), Doc(document), Tabs(MakeTabs())
    {}

    // Brings the title and the pictures up to the document; true when
    // anything changed. Called after input and after each frame is shown,
    // never while a frame holds the textures it is drawing.
    bool Settle()
    {
        const bool changed = Doc.TakeChange();
        bool rebuilt = changed;
        for (const std::unique_ptr<TabView>& tab : Tabs)
            if (changed || tab->Stale()) {
                tab->Rebuild(Doc, Renderer);
                rebuilt = true;
            }
        const std::string title = Doc.Title();
        if (title != Title) {
            Title = title;
            SDL_SetWindowTitle(Window, Title.c_str());
        }
        return rebuilt;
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
            Doc.ToggleLayer(key.sym - SDLK_1);
        } else if (key.sym == SDLK_n && Doc.Replaying()) {
            Doc.StepFrame();
        } else if (key.sym == SDLK_s) {
            SaveView();
        } else if (key.sym == SDLK_e) {
            ExportAll();
        } else if (key.sym == SDLK_r) {
            SaveRomRange();
        } else if (key.sym == SDLK_EQUALS || key.sym == SDLK_PLUS || key.sym == SDLK_KP_PLUS) {
            Zoom(+1);
        } else if (key.sym == SDLK_MINUS || key.sym == SDLK_KP_MINUS) {
            Zoom(-1);
        }
        return true;
    }

    void OpenOrSay(const std::string& path)
    {
        std::string error;
        if (!Doc.Open(path, error))
            Doc.Say("could not open " + error);
    }

    void Draw()
    {
        const ImGuiIO& io = ImGui::GetIO();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("explorer", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus);
        Doc.Hover(-1);  // the tab drawn notes the tile under the pointer
        ColourChoice();
        ImGui::SameLine(0, 24);
        ImGui::TextUnformatted(Doc.Status().c_str());
        if (ImGui::BeginTabBar("views")) {
            for (size_t i = 0; i < Tabs.size(); ++i)
                if (ImGui::BeginTabItem(Tabs[i]->Title())) {
                    Current = i;
                    Tabs[i]->Draw(Doc);
                    ImGui::EndTabItem();
                }
            ImGui::EndTabBar();
        }
        ImGui::End();
    }

private:
    void OpenThroughDialog()
    {
        char path[platform::PathBufferSize] = {};
        if (platform::FindFile(0, path, platform::DialogTitle, platform::DialogFilterList,
                               platform::DialogDefaultExtension) == 0)
            return;
        OpenOrSay(path);
    }

    // The colour table: the named ones, and the command line's own list.
    void ColourChoice()
    {
        const std::span<const vdp::NamedRamp> tables = vdp::ColourTables();
        const auto named = [&](const vdp::ColourRamp& ramp) {
            return std::find_if(tables.begin(), tables.end(), [&](const vdp::NamedRamp& t) { return t.Ramp == ramp; });
        };
        const bool custom = named(Doc.GivenColours()) == tables.end();
        const auto current = named(Doc.Colours());
        ImGui::SetNextItemWidth(120);
        if (!ImGui::BeginCombo("colours", current == tables.end() ? "custom" : current->Name))
            return;
        for (const vdp::NamedRamp& t : tables)
            if (ImGui::Selectable(t.Name, t.Ramp == Doc.Colours()))
                Doc.ChooseColours(t.Ramp);
        if (custom && ImGui::Selectable("custom", Doc.GivenColours() == Doc.Colours()))
            Doc.ChooseColours(Doc.GivenColours());
        ImGui::EndCombo();
    }

    void Zoom(int step)
    {
        if (!Tabs[Current]->Zoom(step))
            Tabs.front()->Zoom(step);
    }

    // S: the focused tab's picture as a palette PNG beside the state; the
    // tabs without a picture of their own save the screen.
    void SaveView()
    {
        const picture::IndexedImage* image = nullptr;
        std::string tag;
        if (!Tabs[Current]->Saved(image, tag))
            Tabs.front()->Saved(image, tag);
        if (image->Pixels.empty()) {
            Doc.Say("could not save: the picture shows more than 256 colours, more than a palette PNG holds");
            return;
        }
        const std::string name = FreeName(StateStem(Doc.Path()), tag, ".png", NameTaken);
        std::vector<uint8_t> png;
        std::string error = "no free name";
        if (!name.empty() && picture::EncodePng(*image, png, error) && platform::WriteFileAtomically(name, png, error))
            Doc.Say("saved " + name);
        else
            Doc.Say("could not save " + (name.empty() ? StateStem(Doc.Path()) + tag : name) + ": " + error);
    }

    // R, with the ROM: the bytes of the ROM range the tile under the pointer
    // came from, as NAME.rom-FIRST-LAST.bin beside the state.
    void SaveRomRange()
    {
        const int tile = Doc.HoveredTile();
        const Document::TileOrigin origin = Doc.OriginOf(tile);
        if (!origin.Known || !origin.Range) {
            Doc.Say(origin.Known ? "tile " + std::to_string(tile) + " came from no ROM range"
                                 : "point at a tile of a replay (--rom) to save its ROM bytes");
            return;
        }
        const origins::Range& rom = origin.Range->Rom;
        const std::string tag = ".rom-" + text::Hex(rom.First, 6) + "-" + text::Hex(rom.Last, 6);
        const std::string name = FreeName(StateStem(Doc.Path()), tag, ".bin", NameTaken);
        std::string error = "no free name";
        if (!name.empty() && platform::WriteFileAtomically(name, Doc.RomBytes(rom), error))
            Doc.Say("saved " + name);
        else
            Doc.Say("could not save " + (name.empty() ? StateStem(Doc.Path()) + tag : name) + ": " + error);
    }

    // E: the whole --export set into NAME-export beside the state, or
    // NAME-export-2, ...: never into a folder that is there.
    void ExportAll()
    {
        const std::string folder = FreeName(StateStem(Doc.Path()), "-export", "", NameTaken);
        std::string error = "no free folder name";
        rip::ExportOptions kit;
        kit.Colours = Doc.Colours();
        if (!folder.empty() && rip::ExportState(Doc.Chip(), Doc.Facts(), folder, kit, error))
            Doc.Say("exported to " + folder);
        else
            Doc.Say("could not export: " + error);
    }

    SDL_Window* Window;
    SDL_Renderer* Renderer;
    Document& Doc;
    std::vector<std::unique_ptr<TabView>> Tabs;
    size_t Current = 0;  // the tab drawn last
    std::string Title;   // the window's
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

// The first state: the file dialog's choice when no path is given (with
// --rom, none is power-on), read (or its replay opened) before any window. false, with the reason on
// stderr as "vistrel: ...".
bool OpenFirst(formats::StateSource source, const formats::OpenOptions& options, const replay::RomOptions* rom,
               Document& document)
{
    if (source.Path.empty() && !rom) {
        char chosen[platform::PathBufferSize] = {};
        if (platform::FindFile(0, chosen, platform::DialogTitle, platform::DialogFilterList,
                               platform::DialogDefaultExtension) == 0) {
            std::fputs("vistrel: no file was selected\n", stderr);
            return false;
        }
        source = formats::StateSource::File(chosen);
    }
    std::string error;
    if (rom) {
        if (!document.OpenReplay(source, error)) {
            std::fprintf(stderr, "vistrel: %s\n", error.c_str());
            return false;
        }
        return true;
    }
    formats::OpenedState opened;
    if (!formats::OpenState(source, options, opened, error)) {
        std::fprintf(stderr, "vistrel: %s: %s\n", source.Path.c_str(), error.c_str());
        return false;
    }
    document.Show(std::move(opened.Chip), opened.Facts);
    return true;
}

// The window and its renderer with Dear ImGui over them, for the run's length.
class ExplorerWindow {
public:
    ExplorerWindow() = default;
    ExplorerWindow(const ExplorerWindow&) = delete;
    ExplorerWindow& operator=(const ExplorerWindow&) = delete;
    ~ExplorerWindow()
    {
        if (Gui) {
            ImGui_ImplSDLRenderer_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (Renderer)
            SDL_DestroyRenderer(Renderer);
        if (Window)
            SDL_DestroyWindow(Window);
        if (Sdl)
            SDL_Quit();
    }

    // false, with the reason, when there is no display or no window on it.
    bool Open(std::string& reason)
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (!gui::ChooseVideoDriver(reason))
            return false;
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            reason = SDL_GetError();
            return false;
        }
        Sdl = true;
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // zoomed pixels stay square
        const SDL_Rect size = FirstWindowSize();
        Window = SDL_CreateWindow("Vistrel - explorer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        Renderer = Window ? SDL_CreateRenderer(Window, -1, 0) : nullptr;
        if (!Renderer) {
            reason = SDL_GetError();
            return false;
        }
        SDL_EventState(SDL_DROPFILE, SDL_ENABLE);

        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplSDL2_InitForSDLRenderer(Window);
        ImGui_ImplSDLRenderer_Init(Renderer);
        Gui = true;
        return true;
    }

    SDL_Window* Window = nullptr;
    SDL_Renderer* Renderer = nullptr;

private:
    bool Sdl = false, Gui = false;
};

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
        if (running && explorer.Settle())
            framesToDraw = 2;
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
        if (explorer.Settle())
            framesToDraw = 2;
    }
}

}  // namespace

int RunExplorer(const formats::StateSource& first, const formats::OpenOptions& options, const vdp::ColourRamp& colours,
                const replay::RomOptions* rom)
{
    // The state first: a file that cannot be read needs no window.
    Document document(options, colours, rom);
    if (!OpenFirst(first, options, rom, document))
        return 1;
    ExplorerWindow window;
    std::string reason;
    if (!window.Open(reason))
        return NoDisplay(reason);
    Explorer explorer(window.Window, window.Renderer, document);
    explorer.Settle();
    EventLoop(explorer, window.Renderer);
    return 0;
}

}  // namespace display
