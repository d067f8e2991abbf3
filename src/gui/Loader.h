// The windows as the program calls them. Both windowed stages live in a
// module of their own, vistrel-gui.so, that the program loads on first use
// (beside the program, or in ../lib/vistrel/ when installed): SDL2 and the
// forty libraries under it are then mapped only by the runs that show a window.
#pragma once

#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

#include <cstdint>
#include <string>

namespace gui {

// The plane-area run's windows: the width x height BMP at picturePath in the
// plane window, its top-left in the screen window, until a key. false when
// a window cannot be made, or, with "   > Error: ..." on stdout, when the
// module cannot be loaded.
bool ShowPlaneAndScreenWindows(int32_t width, int32_t height, const std::string& picturePath);

// The explorer on the first state (the file dialog asks when its path is
// empty), replayed with rom when given. The process status: 1, with
// "vistrel: ..." on stderr, when the module cannot be loaded.
int RunExplorerWindow(const formats::StateSource& first, const formats::OpenOptions& options,
                      const vdp::ColourRamp& colours, const replay::RomOptions* rom = nullptr);

}  // namespace gui
