// The door to replaying a state with its game's ROM: the frames the console
// displays after the state's moment, written as PNGs or an animated GIF, and
// the --info report of the ROM and of what changed in the replayed frame.
#pragma once

#include "machine/Map.h"
#include "state/OpenState.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace replay {

struct RomOptions {
    std::string Rom;                       // --rom GAME.bin
    std::optional<machine::Region> Region; // --region; else the ROM header's
    int Frames = 1;                        // --frames N
    bool Numbered = false;                 // --frames given: FILE-001.png ... FILE-N.png
    std::string Screen;                    // --screen FILE.png
    std::string Gif;                       // --gif FILE.gif
};

// --region's words: auto (the header's), ntsc-jp, ntsc-us, pal.
bool ParseRegion(const std::string& word, std::optional<machine::Region>& region);
// The word --region takes for a region.
const char* RegionWord(machine::Region region);

// The files --screen and --gif write.
std::vector<std::string> OutputFiles(const RomOptions& options);

// --rom with --screen and/or --gif: replays options.Frames frames after the
// state's moment and writes them. Failures are reported as
// "vistrel: PATH: reason" on stderr; 0, or 1 on failure.
int RunRomFrames(const StateSource& state, const OpenOptions& open, const RomOptions& options);

// --rom with --info [--json]: each state's report, the ROM's header and the
// changes of the first replayed frame.
int RunRomInfo(const std::vector<StateSource>& states, bool json, const OpenOptions& open, const RomOptions& options);

}  // namespace replay
