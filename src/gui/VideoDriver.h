// Which SDL video driver a window of the module may show on.
#pragma once

#include <string>

namespace gui {

// Only a driver that shows windows to a person will do: without a display
// SDL would fall back on an invisible one and a wait for input would never
// end. SDL_VIDEODRIVER, when set, is taken as it is; else x11 when DISPLAY
// is set, wayland when WAYLAND_DISPLAY is. false, with the reason, when
// neither is set.
bool ChooseVideoDriver(std::string& reason);

}  // namespace gui
