// The windowed stages live in a module of their own, vistrel-gui.so, that
// the program loads only when it shows a window: SDL2 and the forty
// libraries under it are then mapped only by the runs that need them.
#pragma once

#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

#include <cstdint>

// The module's entry points, looked up by these names.
extern "C" {
using ShowPlaneAndScreenEntry = bool (*)(int32_t width, int32_t height, const char* picturePath);
using RunExplorerEntry = int (*)(const StateSource* first, const OpenOptions* options, const vdp::ColourRamp* colours,
                                 const replay::RomOptions* rom);
}
constexpr const char* ShowPlaneAndScreenSymbol = "VistrelShowPlaneAndScreen";
constexpr const char* RunExplorerSymbol = "VistrelRunExplorer";
constexpr const char* GuiModuleName = "vistrel-gui.so";
