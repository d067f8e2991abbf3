#include "origins/Report.h"

#include "vdp/Geometry.h"
#include "vdp/Screen.h"

#include <algorithm>
#include <map>

namespace origins {

namespace {

constexpr uint32_t RamStart = 0xFF0000;

// Bytes of a pattern: 32, or 64 in interlace mode 2.
uint32_t PatternBytes(const vdp::VdpRegisters& r) { return static_cast<uint32_t>(vdp::CellLines(r)) * 4; }

// unit: 1 for VRAM's bytes, 2 for CRAM's and VSRAM's words.
template <size_t N>
SpanOrigin OriginOfUnits(const Tracker& tracker, const Shadow<N>& shadow, uint32_t first, uint32_t count, uint32_t unit)
{
    SpanOrigin span;
    std::map<uint32_t, int> counts;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = (first + i) % N;
        ++counts[shadow.Id[at]];
        const uint32_t from = shadow.From[at], rom = shadow.Rom[at];
        if (from != NoAddress && from >= RamStart)
            span.Ram.Add({from, from + unit - 1});
        if (rom != NoAddress && rom < tracker.RomSize())
            span.Rom.Add({rom, rom + unit - 1});
    }
    int most = 0;
    for (const auto& [id, n] : counts)
        if (n > most) {
            most = n;
            span.Id = id;
        }
    span.Mixed = counts.size() > 1;
    for (const Range& r : tracker.Origins().At(span.Id).Rom.View())
        span.Rom.Add(r);
    return span;
}

nlohmann::json Ranges(const RangeSet& set)
{
    nlohmann::json list = nlohmann::json::array();
    for (const Range& r : set.View())
        list.push_back({r.First, r.Last});
    return list;
}

nlohmann::json Address(uint32_t address) { return address == NoAddress ? nlohmann::json() : nlohmann::json(address); }

// An entry's origin keys beside its own.
void Describe(nlohmann::json& entry, const Tracker& tracker, const SpanOrigin& span)
{
    const Origin& o = tracker.Origins().At(span.Id);
    entry["how"] = Name(o.Kind);
    entry["rom"] = Ranges(span.Rom);
    if (span.Ram.Count)
        entry["ram"] = Ranges(span.Ram);
    entry["frame"] = o.Frame;
    entry["line"] = o.Line;
    entry["pc"] = Address(o.Pc);
    entry["unpacked_by"] = Address(o.UnpackedBy);
    if (span.Mixed)
        entry["mixed"] = true;
}

bool AnyNonZero(const vdp::VdpState& chip, uint32_t first, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        if (chip.Vram[(first + i) & 0xFFFF])
            return true;
    return false;
}

nlohmann::json MapsJson(const Tracker& tracker, const vdp::VdpState& chip)
{
    nlohmann::json maps = nlohmann::json::array();
    for (const vdp::PlaneId plane : {vdp::PlaneId::A, vdp::PlaneId::B, vdp::PlaneId::Window}) {
        const vdp::NametableLayout layout = vdp::GetNametableLayout(chip.Regs, plane);
        for (int y = 0; y < layout.HeightCells; ++y)
            for (int x = 0; x < layout.WidthCells; ++x) {
                const uint32_t address = vdp::EntryAddress(chip.Regs, plane, x, y) & 0xFFFE;
                const uint16_t value = chip.VramWord(address);
                if (value == 0)
                    continue;
                nlohmann::json entry = {
                    {"plane", vdp::Name(plane)}, {"x", x}, {"y", y}, {"address", address}, {"entry", value}};
                Describe(entry, tracker, VramOrigin(tracker, address, 2));
                maps.push_back(std::move(entry));
            }
    }
    return maps;
}

}  // namespace

SpanOrigin VramOrigin(const Tracker& tracker, uint32_t first, uint32_t bytes)
{
    return OriginOfUnits(tracker, tracker.Vram(), first & 0xFFFF, bytes, 1);
}

SpanOrigin CramOrigin(const Tracker& tracker, uint32_t index)
{
    return OriginOfUnits(tracker, tracker.Cram(), index, 1, 2);
}

Shown ShownBy(const vdp::VdpState& chip)
{
    Shown shown;
    vdp::Frame frame;
    std::vector<vdp::PixelRecord> records;
    vdp::RenderFrame(chip, frame, {}, &records);
    const uint32_t patternBytes = PatternBytes(chip.Regs);
    for (const vdp::PixelRecord& pixel : records) {
        shown.Colours.insert(pixel.CramIndex);
        if (pixel.Source == vdp::PixelSource::Backdrop)
            continue;
        shown.Patterns.insert(static_cast<int>(pixel.PatternRow / patternBytes));
        if (pixel.Source != vdp::PixelSource::Sprite)
            shown.Entries.insert(pixel.Entry);
    }
    return shown;
}

nlohmann::json OriginsJson(const Tracker& tracker, const vdp::VdpState& chip)
{
    const uint32_t bytes = PatternBytes(chip.Regs);
    nlohmann::json tiles = nlohmann::json::array();
    for (int tile = 0; tile < vdp::PatternCount(chip.Regs); ++tile) {
        const uint32_t first = static_cast<uint32_t>(tile) * bytes;
        if (!AnyNonZero(chip, first, bytes))
            continue;
        nlohmann::json entry = {{"tile", tile}};
        Describe(entry, tracker, VramOrigin(tracker, first, bytes));
        tiles.push_back(std::move(entry));
    }
    nlohmann::json palettes = nlohmann::json::array();
    for (uint32_t index = 0; index < 64; ++index) {
        nlohmann::json entry = {{"index", index}, {"colour", chip.Cram[index]}};
        Describe(entry, tracker, CramOrigin(tracker, index));
        palettes.push_back(std::move(entry));
    }
    const Shown shown = ShownBy(chip);
    return {{"tiles", std::move(tiles)},   {"shown", shown.Patterns},         {"maps", MapsJson(tracker, chip)},
            {"shown_maps", shown.Entries}, {"palettes", std::move(palettes)}, {"shown_colours", shown.Colours}};
}

std::vector<GraphicsRange> RomGraphics(const Tracker& tracker, const vdp::VdpState& chip)
{
    // Each pattern read from the ROM in one piece, by how, then runs that meet joined.
    const uint32_t bytes = PatternBytes(chip.Regs);
    std::vector<GraphicsRange> pieces;
    for (int tile = 0; tile < vdp::PatternCount(chip.Regs); ++tile) {
        const uint32_t first = static_cast<uint32_t>(tile) * bytes;
        if (!AnyNonZero(chip, first, bytes))
            continue;
        const SpanOrigin span = VramOrigin(tracker, first, bytes);
        for (const Range& r : span.Rom.View())
            pieces.push_back({r, 0, tracker.Origins().At(span.Id).Kind});
    }
    std::sort(pieces.begin(), pieces.end(), [](const GraphicsRange& a, const GraphicsRange& b) {
        if (a.Rom.First != b.Rom.First)
            return a.Rom.First < b.Rom.First;
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Rom.Last < b.Rom.Last;
    });
    std::vector<GraphicsRange> ranges;
    for (const GraphicsRange& piece : pieces) {
        if (!ranges.empty() && ranges.back().Kind == piece.Kind && piece.Rom.First <= ranges.back().Rom.Last + 1)
            ranges.back().Rom.Last = std::max(ranges.back().Rom.Last, piece.Rom.Last);
        else
            ranges.push_back(piece);
    }
    for (GraphicsRange& r : ranges)
        r.Patterns = static_cast<int>((r.Rom.Last - r.Rom.First + 1) / bytes);
    return ranges;
}

nlohmann::json GraphicsJson(const std::vector<GraphicsRange>& ranges)
{
    nlohmann::json list = nlohmann::json::array();
    for (const GraphicsRange& r : ranges)
        list.push_back({{"rom", {r.Rom.First, r.Rom.Last}}, {"patterns", r.Patterns}, {"how", Name(r.Kind)}});
    return list;
}

}  // namespace origins
