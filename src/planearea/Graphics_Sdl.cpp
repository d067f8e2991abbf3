// The graphics kit over SDL2. One kit thread owns SDL: it creates the
// windows, pumps their events and repaints them; the kit's operations hand
// it their work and wait for it.
#include "planearea/Graphics.h"

#include "gui/VideoDriver.h"
#include "planearea/GraphicsSurface.h"

#include <SDL2/SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace planearea {

namespace {

// Holds one window created by initwindow. Pixels is the off-screen picture that the drawing calls
// change, and Repaint copies it onto the SDL window. Handle adds one to QueuedKeys for each key
// press that passes CountsAsKey. CloseEndsProcess comes from initwindow's closeFlag.
struct KitWindow {
    SDL_Window* Handle = nullptr;
    Surface Pixels;
    int32_t QueuedKeys = 0;
    bool CloseEndsProcess = true;
};

// Maps an SDL key to a KeyPress, and AltHeld is set from either Alt key whatever the kind. Keys
// matched by no case keep Kind Other, for example F13 or a keypad key outside the divide-to-period
// run. The F-key sum relies on SDL's F1 to F12 codes being consecutive, so SDLK_F5 gives
// FunctionNumber 1 + 4 = 5.
KeyPress FromSdl(const SDL_Keysym& key)
{
    KeyPress press;
    press.AltHeld = (key.mod & KMOD_ALT) != 0;
    const SDL_Keycode code = key.sym;
    switch (code) {
    case SDLK_PAGEUP: press.Kind = KeyKind::PageUp; return press;
    case SDLK_PAGEDOWN: press.Kind = KeyKind::PageDown; return press;
    case SDLK_HOME: press.Kind = KeyKind::Home; return press;
    case SDLK_END: press.Kind = KeyKind::End; return press;
    case SDLK_LEFT: press.Kind = KeyKind::Left; return press;
    case SDLK_RIGHT: press.Kind = KeyKind::Right; return press;
    case SDLK_UP: press.Kind = KeyKind::Up; return press;
    case SDLK_DOWN: press.Kind = KeyKind::Down; return press;
    case SDLK_INSERT: press.Kind = KeyKind::Insert; return press;
    case SDLK_DELETE: press.Kind = KeyKind::Delete; return press;
    case SDLK_CLEAR: press.Kind = KeyKind::Clear; return press;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE: press.Kind = KeyKind::Modifier; return press;
    default: break;
    }
    if (code >= SDLK_F1 && code <= SDLK_F12) {
        press.Kind = KeyKind::Function;
        press.FunctionNumber = 1 + (code - SDLK_F1);
    } else if ((code >= 32 && code < 127) || code == SDLK_RETURN || code == SDLK_ESCAPE || code == SDLK_BACKSPACE ||
               code == SDLK_TAB || code == SDLK_KP_ENTER || (code >= SDLK_KP_DIVIDE && code <= SDLK_KP_PERIOD)) {
        press.Kind = KeyKind::Character;
    }
    return press;
}

// Windows and Current are touched only inside Call tasks or in Handle, so in this code only the
// kit thread reads or changes them.
class Kit {
public:
    // Never destroyed: the kit thread runs until the process ends.
    static Kit& Instance()
    {
        static Kit* kit = new Kit;
        return *kit;
    }

    // Runs work on the kit thread and waits for it.
    template <typename Work> void Call(Work work)
    {
        // The task captures work and done by reference. They stay valid because Call does not
        // return until done is set. A Call made from inside a task would wait for itself, since
        // the kit thread is busy running that task. When Running is false the work is skipped, and
        // the caller's defaults stand, such as kbhit's 0.
        std::unique_lock lock(Mutex);
        if (!Running)
            return;  // no window exists yet: nothing to act on
        bool done = false;
        Tasks.emplace_back([&] {
            work();
            std::lock_guard inner(Mutex);
            done = true;
            Done.notify_all();
        });
        // The user event wakes SDL_WaitEventTimeout in Loop, so the task runs at once instead of
        // after up to 20 ms. Done.wait releases Mutex so that RunTasks and the task's completion
        // can lock it.
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
        Done.wait(lock, [&] { return done; });
    }

    // Starts the kit thread and SDL once; false with the reason when SDL
    // has no video.
    bool Start(std::string& reason)
    {
        // Only the first caller starts the thread, and later callers just wait on Ready. After a
        // failure, Failed stays set, so every later Start returns false at once with the same
        // reason.
        std::unique_lock lock(Mutex);
        if (!Started) {
            Started = true;
            std::thread([this] { Loop(); }).detach();
        }
        Ready.wait(lock, [&] { return Running || Failed; });
        reason = FailReason;
        return Running;
    }

    // Holding unique_ptrs keeps each KitWindow at a fixed address while windows are added, so
    // Current stays valid. Each window's position here is the number initwindow returns.
    std::deque<std::unique_ptr<KitWindow>> Windows;
    KitWindow* Current = nullptr;

    void Repaint(KitWindow& window);

private:
    void Loop();
    void RunTasks();
    void Handle(const SDL_Event& event);
    KitWindow* Find(uint32_t windowId);

    std::mutex Mutex;
    std::condition_variable Ready, Done;
    std::deque<std::function<void()>> Tasks;
    bool Started = false, Running = false, Failed = false;
    std::string FailReason;
};

void Kit::Loop()
{
    // This asks SDL not to install its own SIGINT and SIGTERM handlers.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    std::string reason;
    const bool ok = gui::ChooseVideoDriver(reason) && SDL_Init(SDL_INIT_VIDEO) == 0;
    if (!reason.empty())
        reason = "No display to show the windows on (" + reason + ")";
    {
        std::lock_guard lock(Mutex);
        Running = ok;
        Failed = !ok;
        // An empty reason means success. Otherwise the wrapped driver reason is used, or SDL's
        // error when the driver gave none. A reason given alongside success is dropped.
        FailReason = ok ? "" : reason.empty() ? SDL_GetError() : reason;
        Ready.notify_all();
    }
    if (!ok)
        return;
    // Each turn first runs queued tasks, then waits up to 20 ms for an event and drains every
    // pending event before looking at the tasks again.
    for (;;) {
        RunTasks();
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 20)) {
            Handle(event);
            while (SDL_PollEvent(&event))
                Handle(event);
        }
    }
}

// Each task is popped under the lock but run unlocked, because the task itself locks Mutex to set
// done, and std::mutex is not recursive. Tasks queued while one runs are taken in the same call.
void Kit::RunTasks()
{
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard lock(Mutex);
            if (Tasks.empty())
                return;
            task = std::move(Tasks.front());
            Tasks.pop_front();
        }
        task();
    }
}

KitWindow* Kit::Find(uint32_t windowId)
{
    for (auto& window : Windows)
        if (SDL_GetWindowID(window->Handle) == windowId)
            return window.get();
    return nullptr;
}

// _Exit skips stdio flushing and atexit handlers, so stdout is flushed first to keep the status
// lines. Closing a window whose CloseEndsProcess is false does nothing here.
void Kit::Handle(const SDL_Event& event)
{
    if (event.type == SDL_QUIT) {
        std::fflush(stdout);
        std::_Exit(0);
    }
    if (event.type == SDL_WINDOWEVENT) {
        KitWindow* window = Find(event.window.windowID);
        if (!window)
            return;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE && window->CloseEndsProcess) {
            std::fflush(stdout);
            std::_Exit(0);
        }
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
            event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            Repaint(*window);
    } else if (event.type == SDL_KEYDOWN) {
        KitWindow* window = Find(event.key.windowID);
        if (window && CountsAsKey(FromSdl(event.key.keysym)))
            ++window->QueuedKeys;
    }
}

// Only the overlap of the two sizes is copied. For example, a 640x480 picture on an 800x600
// surface copies 640x480 and leaves the rest as it was. RGB888 is SDL's 32-bit 0x00RRGGBB layout,
// so the pitch is 4 bytes per pixel.
void Kit::Repaint(KitWindow& window)
{
    SDL_Surface* shown = SDL_GetWindowSurface(window.Handle);
    if (!shown)
        return;
    const int32_t width = std::min(shown->w, window.Pixels.Width);
    const int32_t height = std::min(shown->h, window.Pixels.Height);
    if (width > 0 && height > 0)
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, window.Pixels.Pixels.data(), window.Pixels.Width * 4,
                          shown->format->format, shown->pixels, shown->pitch);
    SDL_UpdateWindowSurface(window.Handle);
}

// A message box when SDL's video is up, else (or when the box fails) the
// console line.
void ShowFailure(const std::string& reason, bool videoUp = true)
{
    // A nonzero return from the box means it failed, and the console line is printed instead.
    // initwindow passes false whenever the kit has not started.
    if (!videoUp || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", reason.c_str(), nullptr) != 0) {
        std::printf("   > Error: %s\n", reason.c_str());
        std::fflush(stdout);
    }
}

// Puts the window's outer top-left corner, frame included, at (left, top).
void PlaceOuterCorner(SDL_Window* window, int left, int top)
{
    int frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
    // SDL places the client area, so shifting by the frame puts the outer corner at (left, top).
    // When the borders are unknown or zero, the position from SDL_CreateWindow stays.
    if (SDL_GetWindowBordersSize(window, &frameTop, &frameLeft, &frameBottom, &frameRight) == 0 &&
        (frameTop || frameLeft))
        SDL_SetWindowPosition(window, left + frameLeft, top + frameTop);
}

}  // namespace

// The size is checked before the kit starts. A window that fails to create leaves number at -1 and
// reason holding SDL's error. A new window becomes Current.
int initwindow(int width, int height, const char* title, int left, int top, bool, bool closeFlag)
{
    Kit& kit = Kit::Instance();
    std::string reason;
    if (width <= 0 || height <= 0) {
        ShowFailure("The window size is not valid", false);
        return -1;
    }
    if (!kit.Start(reason)) {
        ShowFailure(reason, false);
        return -1;
    }
    int number = -1;
    kit.Call([&] {
        SDL_Window* handle = SDL_CreateWindow(title, left, top, width, height, SDL_WINDOW_SHOWN);
        if (!handle) {
            reason = SDL_GetError();
            return;
        }
        PlaceOuterCorner(handle, left, top);
        auto window = std::make_unique<KitWindow>();
        window->Handle = handle;
        window->Pixels = Surface(width, height);
        window->CloseEndsProcess = closeFlag;
        kit.Repaint(*window);
        kit.Current = window.get();
        kit.Windows.push_back(std::move(window));
        number = static_cast<int>(kit.Windows.size()) - 1;
    });
    if (number < 0)
        ShowFailure(reason);
    return number;
}

void readimagefile(const char* name, int left, int top, int right, int bottom)
{
    // Reading and decoding run on the caller's thread. Only the drawing goes through Call. A
    // missing or unreadable file, or one DecodeBmp rejects, returns silently.
    std::vector<uint8_t> bytes;
    try {
        std::ifstream in(name ? name : "", std::ios::binary);
        if (!in)
            return;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::bad_alloc&) {
        ShowFailure("Insufficient memory to read image");
        return;
    }
    Surface picture;
    if (!DecodeBmp(bytes, picture))
        return;
    Kit& kit = Kit::Instance();
    kit.Call([&] {
        if (!kit.Current)
            return;
        DrawScaled(kit.Current->Pixels, picture, left, top, right, bottom);
        kit.Repaint(*kit.Current);
    });
}

unsigned imagesize(int left, int top, int right, int bottom) { return ImageBlockSize(left, top, right, bottom); }

void getimage(int left, int top, int right, int bottom, void* block)
{
    Kit& kit = Kit::Instance();
    // With no window, block is left as it was.
    kit.Call([&] {
        if (kit.Current)
            CopyToBlock(kit.Current->Pixels, left, top, right, bottom, block);
    });
}

void putimage(int left, int top, const void* block, int operation)
{
    Kit& kit = Kit::Instance();
    kit.Call([&] {
        if (!kit.Current)
            return;
        PutBlock(kit.Current->Pixels, left, top, block, operation);
        kit.Repaint(*kit.Current);
    });
}

int kbhit()
{
    Kit& kit = Kit::Instance();
    int queued = 0;
    // The count is read without being changed, so repeated calls give the same value until more
    // keys arrive.
    kit.Call([&] { queued = kit.Current ? kit.Current->QueuedKeys : 0; });
    return queued;
}

}  // namespace planearea
