// The entry table of vistrel-gui.so: what the loader looks up and the module
// defines, by these names, with C linkage so that no C++ name is part of it.
#pragma once

#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

#include <cstdint>

namespace gui {

extern "C" {
using ShowPlaneAndScreenEntry = bool (*)(int32_t width, int32_t height, const char* picturePath);
using RunExplorerEntry = int (*)(const formats::StateSource* first, const formats::OpenOptions* options,
                                 const vdp::ColourRamp* colours, const replay::RomOptions* rom);
}
constexpr const char* ShowPlaneAndScreenSymbol = "VistrelShowPlaneAndScreen";
constexpr const char* RunExplorerSymbol = "VistrelRunExplorer";
constexpr const char* ModuleName = "vistrel-gui.so";

}  // namespace gui
