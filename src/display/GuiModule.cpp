// The entry points of vistrel-gui.so.
#include "display/GuiModule.h"
#include "display/Explorer.h"
#include "planearea/Windows.h"

extern "C" __attribute__((visibility("default"))) bool VistrelShowPlaneAndScreen(int32_t width, int32_t height,
                                                                                 const char* picturePath)
{
    return ShowPlaneAndScreen(width, height, picturePath);
}

extern "C" __attribute__((visibility("default"))) int VistrelRunExplorer(const StateSource* first,
                                                                         const OpenOptions* options,
                                                                         const vdp::ColourRamp* colours,
                                                                         const replay::RomOptions* rom)
{
    return RunExplorer(*first, *options, *colours, rom);
}
