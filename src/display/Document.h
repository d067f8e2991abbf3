// What the explorer shows: the state opened (or its replay, stepped frame by
// frame, with the frame as the replay drew it line by line), the choices made
// over it (the selection, the line chosen, the layers, the colour table) and
// the status line. The tabs draw from it; none holds a copy.
#pragma once

#include "origins/Report.h"
#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"
#include "vdp/Readout.h"
#include "vdp/Registers.h"
#include "vdp/Screen.h"
#include "vdp/State.h"

#include <memory>
#include <string>
#include <vector>

namespace display {

// The nine layers in the order of keys 1-9 and of the Layers tab.
constexpr int LayerCount = 9;
const char* LayerName(int layer);

class Document {
public:
    // colours: the command line's table, the one first shown. With rom,
    // every state opened is replayed with it.
    Document(const formats::OpenOptions& options, const vdp::ColourRamp& colours, const replay::RomOptions* rom);

    // Reads a state (with the ROM, to replay it); on failure the current one
    // stays and error says why.
    bool Open(const std::string& path, std::string& error);
    // A state read: shown as it is, the selection cleared.
    void Show(std::unique_ptr<vdp::VdpState> state, const formats::StateFacts& facts);
    // Replays the state (power-on for an empty source) with the ROM; on
    // failure the current one stays and error says why.
    bool OpenReplay(const formats::StateSource& source, std::string& error);
    // A state's replay, opened from source: the chip as the state holds it,
    // frame 0.
    void Replay(std::unique_ptr<replay::Session> session, const formats::StateSource& source);
    bool Replaying() const { return Replayer != nullptr; }
    const replay::Session* Replayed() const { return Replayer.get(); }
    // The console one frame on: the frame as the replay drew it (Drawn), and
    // the chip as it stands after the frame's last active line. Only while
    // replaying.
    void StepFrame();
    // The frame last replayed as its lines were drawn: the pixels with each
    // row's colours, the picture with only the layers shown (Layered, when
    // some are left out) and where each pixel shown came from (Records).
    // Null before the first step and without the ROM.
    const machine::ReplayFrame* Drawn() const { return HaveFrame ? &Frame : nullptr; }

    const vdp::VdpState& Chip() const { return *State; }
    const formats::StateFacts& Facts() const { return FileFacts; }
    const std::string& Path() const { return FileFacts.Path; }
    std::string Title() const;  // "Vistrel - PATH", and " - frame N" while replaying
    const std::string& Status() const { return StatusLine; }
    void Say(std::string status) { StatusLine = std::move(status); }

    // What the chip holds, worked out once for each state or frame.
    const std::vector<vdp::SpriteListRow>& Sprites() const { return SpriteRows; }
    const std::vector<vdp::RegisterDescription>& Registers() const { return RegisterRows; }

    // The selection: a row of the sprite list (outlined on Screen) and a
    // tile (its places marked on Planes); -1 for none. Choosing the one
    // chosen clears it.
    int SelectedSprite() const { return Sprite; }
    void ToggleSprite(int row) { Sprite = Sprite == row ? -1 : row; }
    int SelectedTile() const { return Tile; }
    void ToggleTile(int tile);
    // The selected tile's places on plane A, B or the window (PlaneId order).
    const std::vector<vdp::PlanePoint>& TileUses(int plane) const { return Uses[plane]; }

    // With the ROM: where a pattern came from, and the ROM range it lies in
    // (null when none), worked out once a frame. Known false without the ROM.
    struct TileOrigin {
        bool Known = false;
        origins::Origin Of;
        origins::SpanOrigin Span;
        const origins::GraphicsRange* Range = nullptr;
    };
    TileOrigin OriginOf(int tile) const;
    // The ROM's bytes of a range.
    std::span<const uint8_t> RomBytes(const origins::Range& range) const;
    // The tile under the pointer, as the view drawn last noted it (-1: none).
    void Hover(int tile) const { Hovered = tile; }
    int HoveredTile() const { return Hovered; }

    // The line chosen (pointed at on Screen, clicked in Lines), shared by
    // the tabs; -1 for none. Kept from frame to frame, cleared by a new state.
    int SelectedLine() const { return Line; }
    void SelectLine(int line) { Line = line; }
    // The raster table's row of a line of the frame last replayed, or null.
    const watch::LineRow* LineRowOf(int line) const;
    // The line a row of the frame drawn shows (two rows a line in interlace
    // mode 2), and the first row of a line; -1 outside the frame.
    int LineOfRow(int row) const;
    int RowOfLine(int line) const;
    // The chip after the frame with what the line took instead: its
    // registers, both planes' H-scroll (put in the table as one full-screen
    // row), VSRAM and CRAM; so the chip's own rules place the line's scroll
    // and window. false, chip untouched, when the line has no row.
    bool ChipAtLine(int line, vdp::VdpState& chip) const;

    // The layers shown. A change while a replayed frame is shown draws that
    // frame again line by line without the layers left out.
    const vdp::LayerMask& Layers() const { return Shown; }
    bool LayerShown(int layer) const;
    void ToggleLayer(int layer);

    // The table shown, and the one the command line gave.
    const vdp::ColourRamp& Colours() const { return Ramp; }
    const vdp::ColourRamp& GivenColours() const { return Given; }
    void ChooseColours(const vdp::ColourRamp& ramp);

    // true once after the chip, the layers or the colours changed: the
    // pictures are to be made again.
    bool TakeChange();

private:
    void ChipChanged();
    void FindTileUses();
    void DrawAgain();

    const formats::OpenOptions& Options;
    const replay::RomOptions* Rom;              // --rom: every state opened is replayed
    std::unique_ptr<replay::Session> Replayer;  // the console stepped by StepFrame
    formats::StateSource Source;                // the replay's, for running it again
    machine::ReplayFrame Frame;                 // the frame last replayed
    bool HaveFrame = false;
    int Line = -1;
    std::unique_ptr<vdp::VdpState> State;
    formats::StateFacts FileFacts;
    std::string StatusLine;
    std::vector<vdp::SpriteListRow> SpriteRows;
    std::vector<vdp::RegisterDescription> RegisterRows;
    std::vector<vdp::PlanePoint> Uses[3];
    int Sprite = -1, Tile = -1;
    mutable int Hovered = -1;
    mutable std::vector<origins::GraphicsRange> Ranges;  // the ROM's graphics ranges, once a frame
    mutable bool RangesStale = true;
    vdp::LayerMask Shown;
    vdp::ColourRamp Ramp, Given;
    bool Changed = false;
};

}  // namespace display
