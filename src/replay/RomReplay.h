// The door to replaying a state with its game's ROM: the frames the console
// displays after the state's moment, written as PNGs or an animated GIF, and
// the --info report of the ROM and of what changed in the replayed frame.
#pragma once

#include "export/Export.h"
#include "input/Input.h"
#include "machine/Map.h"
#include "machine/Replay.h"
#include "origins/Origins.h"
#include "state/OpenState.h"
#include "state/WriteState.h"
#include "vdp/Colour.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace replay {

struct RomOptions {
    std::string Rom;                                    // --rom GAME.bin
    std::optional<machine::Region> Region;              // --region; else the ROM header's
    int Frames = 1;                                     // --frames N
    bool Numbered = false;                              // --frames given: FILE-001.png ... FILE-N.png
    std::string Screen;                                 // --screen FILE.png
    std::string Gif;                                    // --gif FILE.gif
    vdp::ColourRamp Colours = vdp::LinearRamp;          // --colours: the frames' colour table
    std::string Input;                                  // --input MOVIE: what the pads hold, frame by frame
    std::string RecordInput;                            // --record-input FILE: the frames run, in the text form
    input::PadKind Pads = input::PadKind::Unspecified;  // --pads 3|6; else the ROM header's
    // Checks for CI and states for other emulators.
    std::string Expect;                                                          // --expect DIR
    std::string SaveState;                                                       // --save-state FILE
    formats::WriteFormat SaveStateFormat = formats::WriteFormat::GenesisPlusGx;  // --save-state-format
};

// A run with no SAVESTATE starts the console from power-on: this source.
inline bool IsPowerOn(const formats::StateSource& state) { return state.Path.empty() && !state.IsRawDumps; }

// --region's words: auto (the header's), ntsc-jp, ntsc-us, pal.
bool ParseRegion(const std::string& word, std::optional<machine::Region>& region);
// The word --region takes for a region.
const char* RegionWord(machine::Region region);

// The files a run writes, named once: the PNG of each frame in order (none
// without --screen; FILE-001.png ... with --frames), and the GIF ("" for none).
struct OutputNames {
    std::vector<std::string> Screens;
    std::string Gif;
};
OutputNames NamesOf(const RomOptions& options);
// The files --screen, --gif and --save-state write, in one list.
std::vector<std::string> OutputFiles(const RomOptions& options);

// --rom with --screen and/or --gif: replays options.Frames frames after the
// state's moment (or from power-on) and writes them, the pads holding what
// --input gives, and --record-input's movie of them; with --save-state, the
// console after the last frame too. Failures are reported as "vistrel: PATH:
// reason" on stderr; 0, or 1 on failure. With --expect: 0 when every frame
// found in DIR matches, 1 when one differs (or on failure), 2 when DIR holds
// none.
int RunRomFrames(const formats::StateSource& state, const formats::OpenOptions& open, const RomOptions& options);

// --rom with --info [--json]: each state's report, the ROM's header and the
// changes of the first replayed frame.
int RunRomInfo(const std::vector<formats::StateSource>& states, bool json, const formats::OpenOptions& open,
               const RomOptions& options);

// --export DIR with --rom: replays options.Frames frames with the origin of
// every write tracked, then writes the rip kit of the chip as it stands
// into folder and OriginsFile and OriginSheetFile (the ROM's graphics
// ranges as patterns, origins::OriginSheet) beside it. 0, or 1 on failure
// (reported).
constexpr const char* OriginsFile = "origins.json";
constexpr const char* OriginSheetFile = "tiles-by-origin.png";
int RunRomExport(const formats::StateSource& state, const std::string& folder, const rip::ExportOptions& kit,
                 const formats::OpenOptions& open, const RomOptions& options);

// A replay stepped frame by frame, as the explorer does: the ROM, the
// state and the console held together.
class Session {
public:
    // The ROM and the state's moment, checked as --rom checks them; null
    // with error = "PATH: reason" when either fails.
    static std::unique_ptr<Session> Open(const formats::StateSource& state, const formats::OpenOptions& open,
                                         const RomOptions& options, std::string& error);
    // The pads hold nothing unless --input gives a movie.
    // Runs the next frame; the chip then stands at the end of its last active line.
    const machine::ReplayFrame& Step();
    // The frames from the next on also drawn with only these layers (ReplayFrame::Layered).
    void DrawLayers(const vdp::LayerMask& layers) { replay_->DrawLayers(layers); }
    // The frames from the next on keep where each pixel came from (ReplayFrame::Records).
    void RecordPixels(bool on) { replay_->RecordPixels(on); }
    const vdp::VdpState& Chip() const { return replay_->Chip(); }
    const formats::StateFacts& Facts() const { return state_->Facts; }
    int Frame() const { return frame_; }  // frames run since the state's moment
    // Where the chip's bytes came from, tracked from the state's moment on.
    const origins::Tracker& Origins() const { return *origins_; }
    std::span<const uint8_t> Rom() const { return rom_; }

private:
    Session() = default;
    std::vector<uint8_t> rom_;
    std::unique_ptr<origins::Tracker> origins_;
    std::unique_ptr<formats::OpenedState> state_;
    std::unique_ptr<machine::Replay> replay_;
    input::Movie movie_;
    int frame_ = 0;
};

}  // namespace replay
