#include "display/Document.h"

#include <algorithm>

namespace display {

namespace {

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
    if (Rom) {
        std::unique_ptr<replay::Session> session =
            replay::Session::Open(formats::StateSource::File(path), Options, *Rom, error);
        if (!session)
            return false;
        Replay(std::move(session));
        return true;
    }
    formats::OpenedState opened;
    if (!formats::OpenState(formats::StateSource::File(path), Options, opened, error)) {
        error = path + ": " + error;
        return false;
    }
    Show(std::move(opened.Chip), opened.Facts);
    return true;
}

void Document::Show(std::unique_ptr<vdp::VdpState> state, const formats::StateFacts& facts)
{
    State = std::move(state);
    FileFacts = facts;
    Sprite = -1;
    Tile = -1;
    StatusLine = FileFacts.Complete ? "opened " + Path() : Path() + ": " + formats::CutShortWarning();
    ChipChanged();
}

void Document::Replay(std::unique_ptr<replay::Session> session)
{
    Replayer = std::move(session);
    Show(std::make_unique<vdp::VdpState>(Replayer->Chip()), Replayer->Facts());
}

void Document::StepFrame()
{
    if (!Replayer)
        return;
    Replayer->Step();
    State = std::make_unique<vdp::VdpState>(Replayer->Chip());
    StatusLine = "frame " + std::to_string(Replayer->Frame()) + " after the state";
    ChipChanged();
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
    vdp::LayerMask mask = Shown;
    const bool* flag = LayerFlag(mask, layer);
    return flag && *flag;
}

void Document::ToggleLayer(int layer)
{
    if (bool* flag = LayerFlag(Shown, layer)) {
        *flag = !*flag;
        Changed = true;
    }
}

void Document::ChooseColours(const vdp::ColourRamp& ramp)
{
    if (ramp == Ramp)
        return;
    Ramp = ramp;
    Changed = true;
}

bool Document::TakeChange()
{
    const bool changed = Changed;
    Changed = false;
    return changed;
}

void Document::ChipChanged()
{
    SpriteRows = vdp::SpriteList(*State);
    RegisterRows = vdp::DescribeRegisters(State->Regs);
    FindTileUses();
    RangesStale = true;
    Changed = true;
}

void Document::FindTileUses()
{
    for (int p = 0; p < 3; ++p)
        Uses[p] =
            Tile >= 0 ? vdp::TileUses(*State, static_cast<vdp::PlaneId>(p), Tile) : std::vector<vdp::PlanePoint>{};
}

}  // namespace display

namespace display {

Document::TileOrigin Document::OriginOf(int tile) const
{
    TileOrigin origin;
    if (!Replayer || tile < 0 || tile >= vdp::PatternCount(State->Regs))
        return origin;
    const origins::Tracker& tracker = Replayer->Origins();
    if (RangesStale) {
        Ranges = origins::RomGraphics(tracker, *State, Replayer->Rom());
        RangesStale = false;
    }
    const uint32_t bytes = static_cast<uint32_t>(vdp::CellLines(State->Regs)) * 4;
    origin.Known = true;
    origin.Span = origins::VramOrigin(tracker, static_cast<uint32_t>(tile) * bytes, bytes);
    origin.Of = tracker.Origins().At(origin.Span.Id);
    for (const origins::GraphicsRange& r : Ranges)
        if (std::find(r.From.begin(), r.From.end(), tile) != r.From.end()) {
            origin.Range = &r;
            break;
        }
    return origin;
}

std::span<const uint8_t> Document::RomBytes(const origins::Range& range) const
{
    const std::span<const uint8_t> rom = Replayer ? Replayer->Rom() : std::span<const uint8_t>();
    if (range.First > range.Last || range.Last >= rom.size())
        return {};
    return rom.subspan(range.First, range.Last - range.First + 1);
}

}  // namespace display
