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
        // A value computed from several ROM bytes: every one of them.
        const RangeSet joined = tracker.Ranges(shadow.Tag[at]);  // kept: View() is a span into it
        for (const Range& r : joined.View())
            if (r.Last < tracker.RomSize())
                span.Rom.Add(r);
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
        const int pattern = static_cast<int>(pixel.PatternRow / patternBytes);
        shown.Patterns.insert(pattern);
        shown.Lines.try_emplace(pattern, pixel.CramIndex >> 4);
        if (pixel.Source != vdp::PixelSource::Sprite)
            shown.Entries.insert(pixel.Entry);
    }
    return shown;
}

const char* PackerName(const GraphicsRange& range) { return range.Plain ? "none" : Name(range.Packed); }

namespace {

// One thing that landed: a pattern, or a run of nametable entries on one
// row; keys: the pattern's number or each entry's VRAM address.
struct Item {
    std::vector<int> Keys;
    uint32_t First = 0, Bytes = 0;
    SpanOrigin Span;
};

// The bytes trace back to ROM bytes side by side, in order, and equal them.
bool StoredAsIs(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom, const Item& item)
{
    const uint32_t start = tracker.Vram().Rom[item.First & 0xFFFF];
    for (uint32_t i = 0; i < item.Bytes; ++i) {
        const uint32_t at = (item.First + i) & 0xFFFF, from = tracker.Vram().Rom[at];
        if (from != start + i || from >= rom.size() || rom[from] != chip.Vram[at])
            return false;
    }
    return true;
}

uint32_t RomStart(const Item& item) { return item.Span.Rom.Count ? item.Span.Rom.Items[0].First : NoAddress; }

// An unpacked item's bytes come from a stream's values with its counts
// and codes between: pieces this close are one.
constexpr uint32_t StreamGap = 16;

// The ROM pieces an item names: as they are for one stored as is, those of
// an unpacked one joined across the gaps a stream leaves.
std::vector<Range> PiecesOf(const Item& item, bool plain)
{
    std::vector<Range> pieces;
    for (const Range& r : item.Span.Rom.View()) {
        if (!plain && !pieces.empty() && r.First <= pieces.back().Last + 1 + StreamGap)
            pieces.back().Last = r.Last;
        else
            pieces.push_back(r);
    }
    return pieces;
}

// The items' ROM pieces by how they were stored, in ROM order, joined where
// they meet (an unpacked stream's across its gaps, for one DMA or writer); each
// range then knows its items, whether they are stored as is and, when not,
// the format its first bytes unpack as. unit: the bytes of a pattern or an entry.
std::vector<GraphicsRange> Group(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom,
                                 const std::vector<Item>& items, uint32_t unit)
{
    struct Piece {
        Range Rom;
        How Kind;
        bool Plain;
        size_t Item;
    };
    std::vector<Piece> pieces;
    for (size_t i = 0; i < items.size(); ++i) {
        // Only bytes the 68000 wrote, to the port or to the RAM a DMA read,
        // can have been unpacked: a DMA from the ROM, a copy or a fill of its
        // bytes carries them as stored.
        const How kind = tracker.Origins().At(items[i].Span.Id).Kind;
        const bool written = kind == How::RamDma || kind == How::Cpu;
        const bool plain = !rom.empty() && (!written || StoredAsIs(tracker, chip, rom, items[i]));
        for (const Range& r : PiecesOf(items[i], plain))
            pieces.push_back({r, kind, plain, i});
    }
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        if (a.Rom.First != b.Rom.First)
            return a.Rom.First < b.Rom.First;
        return a.Kind != b.Kind ? a.Kind < b.Kind : a.Rom.Last < b.Rom.Last;
    });
    std::vector<GraphicsRange> ranges;
    std::vector<std::vector<size_t>> members;
    // A piece joins the last range of its kind (stored as is or not) that it meets.
    auto joins = [&](size_t r, const Piece& piece) {
        const GraphicsRange& range = ranges[r];
        if (piece.Rom.First <= range.Rom.Last + 1)
            return true;
        if (piece.Plain)
            return false;
        // Across a stream's gaps: through one DMA or one writing instruction
        // in one frame (the code that filled the RAM may differ byte to byte).
        const Origin& a = tracker.Origins().At(items[members[r].front()].Span.Id);
        const Origin& b = tracker.Origins().At(items[piece.Item].Span.Id);
        return a.Pc == b.Pc && a.Frame == b.Frame && piece.Rom.First <= range.Rom.Last + 1 + StreamGap;
    };
    std::map<std::pair<How, bool>, size_t> last;
    for (const Piece& piece : pieces) {
        const auto open = last.find({piece.Kind, piece.Plain});
        size_t r = ranges.size();
        if (open != last.end() && joins(open->second, piece)) {
            r = open->second;
            ranges[r].Rom.Last = std::max(ranges[r].Rom.Last, piece.Rom.Last);
        } else {
            GraphicsRange range;
            range.Rom = piece.Rom;
            range.Kind = piece.Kind;
            range.Plain = piece.Plain;
            ranges.push_back(std::move(range));
            members.emplace_back();
            last[{piece.Kind, piece.Plain}] = r;
        }
        if (std::find(members[r].begin(), members[r].end(), piece.Item) == members[r].end())
            members[r].push_back(piece.Item);
    }
    for (size_t r = 0; r < ranges.size(); ++r) {
        GraphicsRange& range = ranges[r];
        std::vector<size_t>& in = members[r];
        std::sort(in.begin(), in.end(), [&](size_t a, size_t b) {
            return std::pair(RomStart(items[a]), items[a].Keys[0]) < std::pair(RomStart(items[b]), items[b].Keys[0]);
        });
        Landed landed{{}, unit};
        for (const size_t i : in) {
            const Item& item = items[i];
            range.From.insert(range.From.end(), item.Keys.begin(), item.Keys.end());
            if (range.UnpackedBy == NoAddress)
                range.UnpackedBy = tracker.Origins().At(item.Span.Id).UnpackedBy;
            std::vector<uint8_t> bytes(item.Bytes);
            for (uint32_t k = 0; k < item.Bytes; ++k)
                bytes[k] = chip.Vram[(item.First + k) & 0xFFFF];
            landed.Pieces.push_back(std::move(bytes));
        }
        range.Patterns = range.DrawnFromRom(unit) ? static_cast<int>((range.Rom.Last - range.Rom.First + 1) / unit)
                                                  : static_cast<int>(range.From.size());
        if (!rom.empty() && !range.Plain)
            range.Packed = GuessPacker(rom, range.Rom.First, landed);
    }
    return ranges;
}

std::vector<Item> PatternItems(const Tracker& tracker, const vdp::VdpState& chip)
{
    const uint32_t bytes = PatternBytes(chip.Regs);
    std::vector<Item> items;
    for (int tile = 0; tile < vdp::PatternCount(chip.Regs); ++tile) {
        const uint32_t first = static_cast<uint32_t>(tile) * bytes;
        if (AnyNonZero(chip, first, bytes))
            items.push_back({{tile}, first, bytes, VramOrigin(tracker, first, bytes)});
    }
    return items;
}

// Runs of non-zero entries side by side on a row with one origin.
std::vector<Item> EntryItems(const Tracker& tracker, const vdp::VdpState& chip)
{
    std::vector<Item> items;
    for (const vdp::PlaneId plane : {vdp::PlaneId::A, vdp::PlaneId::B, vdp::PlaneId::Window}) {
        const vdp::NametableLayout layout = vdp::GetNametableLayout(chip.Regs, plane);
        for (int y = 0; y < layout.HeightCells; ++y) {
            Item run;
            uint32_t id = 0;
            auto close = [&] {
                if (!run.Keys.empty()) {
                    run.Span = VramOrigin(tracker, run.First, run.Bytes);
                    items.push_back(std::move(run));
                }
                run = Item{};
            };
            for (int x = 0; x < layout.WidthCells; ++x) {
                const uint32_t address = vdp::EntryAddress(chip.Regs, plane, x, y) & 0xFFFE;
                if (chip.VramWord(address) == 0) {
                    close();
                    continue;
                }
                const uint32_t its = VramOrigin(tracker, address, 2).Id;
                if (!run.Keys.empty() && (its != id || address != run.First + run.Bytes))
                    close();
                if (run.Keys.empty())
                    run.First = address;
                id = its;
                run.Keys.push_back(static_cast<int>(address));
                run.Bytes += 2;
            }
            close();
        }
    }
    return items;
}

// key -> the packer of the first range that holds it.
std::map<int, const char*> PackerOf(const std::vector<GraphicsRange>& ranges)
{
    std::map<int, const char*> of;
    for (const GraphicsRange& r : ranges)
        for (const int key : r.From)
            of.try_emplace(key, PackerName(r));
    return of;
}

void NamePackers(nlohmann::json& list, const char* key, const std::map<int, const char*>& of)
{
    for (nlohmann::json& entry : list) {
        const auto it = of.find(entry[key].get<int>());
        entry["packer"] = it == of.end() ? nlohmann::json() : nlohmann::json(it->second);
    }
}

// Z80 RAM's bytes that trace back to the ROM, as runs: bytes side by side
// from ROM bytes side by side, written by one instruction.
nlohmann::json Z80RamJson(const Tracker& tracker)
{
    nlohmann::json runs = nlohmann::json::array();
    const std::span<const uint32_t> rom = tracker.Z80RamRom(), pc = tracker.Z80RamWriters();
    for (uint32_t at = 0; at < rom.size();) {
        if (rom[at] == NoAddress) {
            ++at;
            continue;
        }
        uint32_t end = at + 1;
        while (end < rom.size() && rom[end] == rom[end - 1] + 1 && pc[end] == pc[at])
            ++end;
        runs.push_back({{"z80", {at, end - 1}}, {"rom", {rom[at], rom[end - 1]}}, {"pc", Address(pc[at])}});
        at = end;
    }
    return runs;
}

}  // namespace

nlohmann::json OriginsJson(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom)
{
    nlohmann::json tiles = nlohmann::json::array();
    for (const Item& item : PatternItems(tracker, chip)) {
        nlohmann::json entry = {{"tile", item.Keys[0]}};
        Describe(entry, tracker, item.Span);
        tiles.push_back(std::move(entry));
    }
    nlohmann::json palettes = nlohmann::json::array();
    for (uint32_t index = 0; index < 64; ++index) {
        nlohmann::json entry = {{"index", index}, {"colour", chip.Cram[index]}};
        Describe(entry, tracker, CramOrigin(tracker, index));
        palettes.push_back(std::move(entry));
    }
    nlohmann::json maps = MapsJson(tracker, chip);
    if (!rom.empty()) {
        NamePackers(tiles, "tile", PackerOf(RomGraphics(tracker, chip, rom)));
        NamePackers(maps, "address", PackerOf(RomMaps(tracker, chip, rom)));
    }
    const Shown shown = ShownBy(chip);
    return {{"tiles", std::move(tiles)},     {"shown", shown.Patterns},         {"maps", std::move(maps)},
            {"shown_maps", shown.Entries},   {"palettes", std::move(palettes)}, {"shown_colours", shown.Colours},
            {"z80_ram", Z80RamJson(tracker)}};
}

std::vector<GraphicsRange> RomGraphics(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom)
{
    return Group(tracker, chip, rom, PatternItems(tracker, chip), PatternBytes(chip.Regs));
}

std::vector<GraphicsRange> RomMaps(const Tracker& tracker, const vdp::VdpState& chip, std::span<const uint8_t> rom)
{
    return Group(tracker, chip, rom, EntryItems(tracker, chip), 2);
}

nlohmann::json GraphicsJson(const std::vector<GraphicsRange>& ranges)
{
    nlohmann::json list = nlohmann::json::array();
    for (const GraphicsRange& r : ranges)
        list.push_back({{"rom", {r.Rom.First, r.Rom.Last}},
                        {"patterns", r.Patterns},
                        {"how", Name(r.Kind)},
                        {"unpacked_by", Address(r.UnpackedBy)},
                        {"packer", PackerName(r)}});
    return list;
}

}  // namespace origins
