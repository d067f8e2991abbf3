// The program's old name for the windows' door, which is gui/Loader.h.
#pragma once

#include "gui/Loader.h"

using gui::RunExplorerWindow;
using gui::ShowPlaneAndScreenWindows;
