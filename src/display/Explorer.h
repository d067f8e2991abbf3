// The explorer: one window over Dear ImGui and SDL2 that shows what the
// video chip of a save state holds: the frame, the planes, the sprites, the
// patterns, the colours and the registers, with a readout under the mouse.
// The room's parts: Document (what is shown), TabView (one a tab, drawn from
// the document), and the shell here (the window, keys, open, save, export).
#pragma once

#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

namespace display {

// Opens the state first (the file dialog asks when its path is empty; Ctrl+O
// and a dropped file open theirs with the same options) and
// shows it, in the colours of the table given (a choice in the window),
// until Esc or the window's close. Returns the process status: 0
// when the user ended the run, 1 when the state or the display failed (the
// reason is on stderr as "vistrel: ...").
// With rom, each state opened is replayed with the game's ROM: key N runs the
// console one frame, every view follows, and the title shows the frame number.
int RunExplorer(const formats::StateSource& first, const formats::OpenOptions& options, const vdp::ColourRamp& colours,
                const replay::RomOptions* rom = nullptr);

}  // namespace display
