#include "gui/VideoDriver.h"

#include <SDL2/SDL.h>

#include <cstdlib>

namespace gui {

bool ChooseVideoDriver(std::string& reason)
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if (requested && *requested)
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (x11 && *x11)
        return SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (wayland && *wayland)
        return SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    reason = "DISPLAY and WAYLAND_DISPLAY are not set";
    return false;
}

}  // namespace gui
