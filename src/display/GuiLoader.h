// The windowed stages as the program calls them: each loads vistrel-gui.so
// (beside the program, or in ../lib/vistrel/ when installed) on first use.
#pragma once

#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

#include <cstdint>
#include <string>

// As ShowPlaneAndScreen in display/Windows.h; false, with "   > Error: ..."
// on stdout, when the module cannot be loaded.
bool ShowPlaneAndScreenWindows(int32_t width, int32_t height, const std::string& picturePath);

// As RunExplorer in display/Explorer.h; 1, with "vistrel: ..." on stderr,
// when the module cannot be loaded.
int RunExplorerWindow(const StateSource& first, const OpenOptions& options, const vdp::ColourRamp& colours,
                      const replay::RomOptions* rom = nullptr);
