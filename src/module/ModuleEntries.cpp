// The entry points of vistrel-gui.so, the window module: the one place where
// both windowed stages, the plane-area windows and the explorer, come together.
#include "display/Explorer.h"
#include "gui/Module.h"
#include "planearea/Windows.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool VistrelShowPlaneAndScreen(int32_t width, int32_t height,
                                                                                 const char* picturePath)
{
    return planearea::ShowPlaneAndScreen(width, height, picturePath);
}

extern "C" __attribute__((visibility("default"))) int VistrelRunExplorer(const formats::StateSource* first,
                                                                         const formats::OpenOptions* options,
                                                                         const vdp::ColourRamp* colours,
                                                                         const replay::RomOptions* rom)
{
    return display::RunExplorer(*first, *options, *colours, rom);
}

// The loader calls these through its entry table: their types must match it.
static_assert(std::is_same_v<decltype(&VistrelShowPlaneAndScreen), gui::ShowPlaneAndScreenEntry>);
static_assert(std::is_same_v<decltype(&VistrelRunExplorer), gui::RunExplorerEntry>);
