/*
 * Holds what the explorer shows: a chip state read from a file, or a copy of a ROM replay's chip
 * after each step, along with the selection, chosen line, layer mask, colour table and status
 * line. Open, Show, Replay and StepFrame each replace State and then call ChipChanged. ChipChanged
 * redoes the sprite and register tables and the tile uses, marks the ROM ranges stale and sets
 * Changed, which TakeChange hands out once. Toggling a layer while a frame is shown reruns the
 * replay from its source. The later methods answer per-line questions from the replay's recorded
 * raster table.
 */
#include "display/Document.h"

#include <algorithm>

namespace display {

namespace {

// Maps a layer index to its LayerMask flag, in the same order as LayerName's names; an index out
// of range gives null, which LayerShown and ToggleLayer treat as no layer.
bool* LayerFlag(vdp::LayerMask& m, int layer)
{
    bool* const flags[LayerCount] = {&m.PlaneBLow,  &m.PlaneBHigh,  &m.PlaneALow, &m.PlaneAHigh,     &m.Window,
                                     &m.SpritesLow, &m.SpritesHigh, &m.Backdrop,  &m.ShadowHighlight};
    return layer >= 0 && layer < LayerCount ? flags[layer] : nullptr;
}

}  // namespace

const char* LayerName(int layer)
{
    static const char* const names[LayerCount] = {
        "B low", "B high", "A low", "A high", "window", "sprites low", "sprites high", "backdrop", "shadow/highlight"};
    return layer >= 0 && layer < LayerCount ? names[layer] : "";
}

Document::Document(const formats::OpenOptions& options, const vdp::ColourRamp& colours, const replay::RomOptions* rom)
    : Options(options), Rom(rom), Ramp(colours), Given(colours)
{}

bool Document::Open(const std::string& path, std::string& error)
{
    // With a ROM, every file goes through the replay path, so its errors come back without the
    // path prefix added below.
    if (Rom)
        return OpenReplay(formats::StateSource::File(path), error);
    formats::OpenedState opened;
    if (!formats::OpenState(formats::StateSource::File(path), Options, opened, error)) {
        error = path + ": " + error;
        return false;
    }
    // Show runs only after a successful read, so a failed open leaves the previous state,
    // selection and status as they were.
    Show(std::move(opened.Chip), opened.Facts);
    return true;
}

void Document::Show(std::unique_ptr<vdp::VdpState> state, const formats::StateFacts& facts)
{
    State = std::move(state);
    FileFacts = facts;
    // The selection indices belong to the old state, so they are dropped. Setting HaveFrame to
    // false makes Drawn and the line queries answer nothing until the next step.
    Sprite = -1;
    Tile = -1;
    Line = -1;
    HaveFrame = false;
    // An incomplete read still opens, but the status line carries the warning instead of "opened".
    StatusLine = FileFacts.Complete ? "opened " + Path() : Path() + ": " + formats::CutShortWarning();
    ChipChanged();
}

bool Document::OpenReplay(const formats::StateSource& source, std::string& error)
{
    if (!Rom) {
        error = "no ROM to replay with";
        return false;
    }
    std::unique_ptr<replay::Session> session = replay::Session::Open(source, Options, *Rom, error);
    if (!session)
        return false;
    Replay(std::move(session), source);
    return true;
}

void Document::Replay(std::unique_ptr<replay::Session> session, const formats::StateSource& source)
{
    Replayer = std::move(session);
    Source = source;
    // Recording and the current mask are set before Show, so the first StepFrame already draws
    // with the layers now shown.
    Replayer->RecordPixels(true);
    Replayer->DrawLayers(Shown);
    Show(std::make_unique<vdp::VdpState>(Replayer->Chip()), Replayer->Facts());
}

void Document::StepFrame()
{
    if (!Replayer)
        return;
    // Unlike Show, a step keeps the sprite, tile and line selections; only the tables derived from
    // the chip are redone.
    Frame = Replayer->Step();
    HaveFrame = true;
    State = std::make_unique<vdp::VdpState>(Replayer->Chip());
    StatusLine = "frame " + std::to_string(Replayer->Frame()) + " after the state";
    ChipChanged();
}

// The replay run once more from its moment to the frame shown, that frame
// drawn with only the layers shown; the replay stepped on stays the first.
// The run is checked to be the same (its whole picture against the one kept):
// a ROM or state changed on disk since would draw another frame.
void Document::DrawAgain()
{
    std::string error;
    std::unique_ptr<replay::Session> again = replay::Session::Open(Source, Options, *Rom, error);
    if (!again) {
        StatusLine = "could not draw the frame again: " + error;
        return;
    }
    // For example, if Frame() is 3, this loop makes two plain steps, and the recorded step below
    // draws frame 3, the frame now shown.
    for (int n = 1; n < Replayer->Frame(); ++n)
        again->Step();
    again->RecordPixels(true);
    again->DrawLayers(Shown);
    const machine::ReplayFrame& frame = again->Step();
    if (frame.Pixels.Pixels != Frame.Pixels.Pixels) {
        StatusLine = "could not draw the frame again: the replay ran differently (the ROM or the state changed?)";
        return;
    }
    // Frame keeps its own pixels and takes only the new layered picture and records; on either
    // failure above, the frame shown stays as it was.
    Frame.Layered = frame.Layered;
    Frame.Records = frame.Records;
}

std::string Document::Title() const
{
    const std::string frame = Replayer ? " - frame " + std::to_string(Replayer->Frame()) : "";
    return "Vistrel - " + Path() + frame;
}

void Document::ToggleTile(int tile)
{
    Tile = Tile == tile ? -1 : tile;
    FindTileUses();
}

bool Document::LayerShown(int layer) const
{
    // LayerFlag takes a mutable mask, so a copy is searched to keep this method const.
    vdp::LayerMask mask = Shown;
    const bool* flag = LayerFlag(mask, layer);
    return flag && *flag;
}

void Document::ToggleLayer(int layer)
{
    if (bool* flag = LayerFlag(Shown, layer)) {
        *flag = !*flag;
        Changed = true;
        if (Replayer) {
            Replayer->DrawLayers(Shown);
            if (HaveFrame)
                DrawAgain();
        }
    }
}

void Document::ChooseColours(const vdp::ColourRamp& ramp)
{
    // An equal ramp leaves Changed unset, so picking the current table rebuilds no tab.
    if (ramp == Ramp)
        return;
    Ramp = ramp;
    Changed = true;
}

bool Document::TakeChange()
{
    // Reading the flag clears it, so only the first caller after a change sees true.
    const bool changed = Changed;
    Changed = false;
    return changed;
}

void Document::ChipChanged()
{
    SpriteRows = vdp::SpriteList(*State);
    RegisterRows = vdp::DescribeRegisters(State->Regs);
    FindTileUses();
    // Marking the ranges stale lets OriginOf recompute them lazily, at most once for this chip.
    RangesStale = true;
    Changed = true;
}

void Document::FindTileUses()
{
    // Indices 0 to 2 are cast to PlaneId; with no tile selected, each list is emptied instead of
    // keeping the previous tile's places.
    for (int p = 0; p < 3; ++p)
        Uses[p] =
            Tile >= 0 ? vdp::TileUses(*State, static_cast<vdp::PlaneId>(p), Tile) : std::vector<vdp::PlanePoint>{};
}

}  // namespace display

namespace display {

Document::TileOrigin Document::OriginOf(int tile) const
{
    TileOrigin origin;
    // Without a replay, or for a tile past the pattern count the registers allow, the default
    // origin is returned: Known false and Range null.
    if (!Replayer || tile < 0 || tile >= vdp::PatternCount(State->Regs))
        return origin;
    const origins::Tracker& tracker = Replayer->Origins();
    if (RangesStale) {
        // The Range pointer returned below points into this vector and stays valid only until the
        // vector is rebuilt after the next chip change.
        Ranges = origins::RomGraphics(tracker, *State, Replayer->Rom());
        RangesStale = false;
    }
    // A pattern takes 4 bytes per cell line; with 8 lines a tile is 32 bytes, so tile 10 starts at
    // VRAM byte 320.
    const uint32_t bytes = static_cast<uint32_t>(vdp::CellLines(State->Regs)) * 4;
    origin.Known = true;
    origin.Span = origins::VramOrigin(tracker, static_cast<uint32_t>(tile) * bytes, bytes);
    origin.Of = tracker.Origins().At(origin.Span.Id);
    // The first range whose From list holds the tile wins.
    for (const origins::GraphicsRange& r : Ranges)
        if (std::find(r.From.begin(), r.From.end(), tile) != r.From.end()) {
            origin.Range = &r;
            break;
        }
    return origin;
}

const watch::LineRow* Document::LineRowOf(int line) const
{
    if (!HaveFrame || !Replayer)
        return nullptr;
    for (const watch::LineRow& row : Replayer->Recorded().Lines)
        if (row.Line == line)
            return &row;
    return nullptr;
}

// The frame's rows over its lines: one a line, or both fields' in interlace
// mode 2 (as many rows as the raster table has lines, or twice as many).
int Document::LineOfRow(int row) const
{
    const int lines = HaveFrame && Replayer ? static_cast<int>(Replayer->Recorded().Lines.size()) : 0;
    if (lines == 0 || row < 0 || row >= Frame.Pixels.Height)
        return -1;
    // For example, with 448 rows over 224 lines, row 5 gives 5 * 224 / 448 = 2.
    return row * lines / Frame.Pixels.Height;
}

int Document::RowOfLine(int line) const
{
    const int lines = HaveFrame && Replayer ? static_cast<int>(Replayer->Recorded().Lines.size()) : 0;
    if (lines == 0 || line < 0 || line >= lines)
        return -1;
    return line * (Frame.Pixels.Height / lines);
}

bool Document::ChipAtLine(int line, vdp::VdpState& chip) const
{
    const watch::LineRow* row = LineRowOf(line);
    if (!row)
        return false;
    chip = *State;
    chip.Regs = vdp::DecodeRegisters(row->Registers);
    // reg 11 bits 1-0 = 00: one H-scroll row for the whole screen, at reg 13.
    chip.Regs.Raw[11] &= 0xFC;
    chip.Regs.HScroll = vdp::HScrollMode::FullScreen;
    const uint16_t words[2] = {row->HScrollA, row->HScrollB};
    // Plane A's word goes at the table's start and plane B's two bytes on, each written high byte
    // first, with addresses wrapped to 16 bits.
    for (uint32_t plane = 0; plane < 2; ++plane) {
        const uint32_t at = (chip.Regs.HScrollTable + plane * 2) & 0xFFFF;
        chip.Vram[at] = static_cast<uint8_t>(words[plane] >> 8);
        chip.Vram[(at + 1) & 0xFFFF] = static_cast<uint8_t>(words[plane]);
    }
    chip.Vsram = row->Vsram;
    chip.Cram = row->Cram;
    // reg 0 bit 2, as the line's colours were taken.
    chip.Regs.FullColour = row->FullColour;
    chip.Regs.Raw[0] = static_cast<uint8_t>((chip.Regs.Raw[0] & ~0x04) | (row->FullColour ? 0x04 : 0));
    return true;
}

std::span<const uint8_t> Document::RomBytes(const origins::Range& range) const
{
    const std::span<const uint8_t> rom = Replayer ? Replayer->Rom() : std::span<const uint8_t>();
    // The range is inclusive, so First $100 and Last $11F give 32 bytes. A reversed range, one
    // past the ROM's end, or no replay (an empty ROM) gives an empty span.
    if (range.First > range.Last || range.Last >= rom.size())
        return {};
    return rom.subspan(range.First, range.Last - range.First + 1);
}

}  // namespace display
