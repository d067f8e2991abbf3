#include "replay/ReplaySummary.h"

#include "replay/RomReplay.h"
#include "vdp/Registers.h"

#include <set>

namespace replay {

namespace {

using vdp::Hex;

// The kinds of change listed by line, with their JSON keys and text names.
struct LineKind {
    machine::ChangeKind Kind;
    const char* Key;
    const char* Text;
};
constexpr LineKind LineKinds[] = {
    {machine::ChangeKind::Register, "register_lines", "register writes"},
    {machine::ChangeKind::Cram, "cram_lines", "CRAM writes"},
    {machine::ChangeKind::Vsram, "vsram_lines", "VSRAM writes"},
    {machine::ChangeKind::HScroll, "hscroll_lines", "H-scroll table writes"},
    {machine::ChangeKind::HInt, "hint_lines", "H-interrupts"},
    {machine::ChangeKind::VInt, "vint_lines", "V-interrupts"},
};
static_assert(std::size(LineKinds) == LineKindCount);

// Sorted lines as "0, 5-7, 224".
std::string Ranges(const std::vector<int>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1] == lines[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(lines[i]);
        if (j > i) {
            text += '-';
            text += std::to_string(lines[j]);
        }
        i = j + 1;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

ReplaySummary Summarise(const machine::Replay& replay, int frame)
{
    ReplaySummary out;
    out.Frame = frame;
    out.Region = replay.ConsoleRegion();
    out.Halted = replay.Halted();
    out.ChangesNotKept = replay.Log().Dropped();
    std::set<int> lines[LineKindCount];
    for (const machine::Change& c : replay.Log().Entries()) {
        for (size_t k = 0; k < LineKindCount; ++k)
            if (c.Kind == LineKinds[k].Kind)
                lines[k].insert(c.Line);
        if (c.Kind == machine::ChangeKind::Dma)
            out.Dmas.push_back({c.Line, c.Dma, c.Source, c.Address, c.Length});
        if (c.Kind == machine::ChangeKind::Halted)
            out.HaltedLine = c.Line;
    }
    for (size_t k = 0; k < LineKindCount; ++k)
        out.Lines[k].assign(lines[k].begin(), lines[k].end());
    return out;
}

nlohmann::json RomJson(const std::string& path, size_t size, const RomHeader& header)
{
    return {{"path", path},
            {"size", size},
            {"sega", header.Sega},
            {"console", header.Console},
            {"domestic_name", header.DomesticName},
            {"overseas_name", header.OverseasName},
            {"regions", header.Regions},
            {"checksum", header.Checksum},
            {"checksum_computed", header.Sum},
            {"checksum_holds", header.ChecksumHolds()}};
}

std::string RomText(const std::string& path, size_t size, const RomHeader& header)
{
    std::string out = "  ROM: " + path + ", " + std::to_string(size) + " bytes\n";
    out += "    console: \"" + header.Console + "\"" + (header.Sega ? "" : " (no SEGA at 0x100)") + ", regions: \"" +
           header.Regions + "\"\n";
    out += "    name: \"" + header.DomesticName + "\", overseas: \"" + header.OverseasName + "\"\n";
    out += "    checksum: " + Hex(header.Checksum, 4) +
           (header.ChecksumHolds() ? " (holds)"
                                   : " (does not hold: the words from 0x200 sum to " + Hex(header.Sum, 4) + ")") +
           "\n";
    return out;
}

nlohmann::json ReplayJson(const ReplaySummary& summary)
{
    const bool pal = machine::IsPal(summary.Region);
    nlohmann::json out = {
        {"frame", summary.Frame},
        {"region", RegionWord(summary.Region)},
        {"pal", pal},
        {"lines_per_frame", machine::LinesPerFrame(pal)},
        {"halted", summary.Halted},
        {"halted_line", summary.HaltedLine < 0 ? nlohmann::json(nullptr) : nlohmann::json(summary.HaltedLine)},
        {"changes_not_kept", summary.ChangesNotKept}};
    for (size_t k = 0; k < LineKindCount; ++k)
        out[LineKinds[k].Key] = summary.Lines[k];
    nlohmann::json dmas = nlohmann::json::array();
    for (const DmaSummary& d : summary.Dmas)
        dmas.push_back({{"line", d.Line},
                        {"kind", machine::Name(d.Kind)},
                        {"source", d.Source},
                        {"destination", d.Destination},
                        {"length", d.Length}});
    out["dmas"] = dmas;
    return out;
}

std::string ReplayText(const ReplaySummary& summary)
{
    std::string out = "  replayed frame " + std::to_string(summary.Frame) + ": " + RegionWord(summary.Region) + ", " +
                      std::to_string(machine::LinesPerFrame(machine::IsPal(summary.Region))) + " lines a frame\n";
    for (size_t k = 0; k < LineKindCount; ++k)
        out += std::string("    ") + LineKinds[k].Text + " on lines: " + Ranges(summary.Lines[k]) + "\n";
    for (const DmaSummary& d : summary.Dmas)
        out += "    DMA on line " + std::to_string(d.Line) + ": " + machine::Name(d.Kind) + ", source " +
               Hex(d.Source, 6) + ", destination " + Hex(d.Destination, 4) + ", length " + std::to_string(d.Length) +
               "\n";
    if (summary.Halted)
        out += "    the 68000 halted" +
               (summary.HaltedLine < 0 ? std::string() : " on line " + std::to_string(summary.HaltedLine)) +
               "; the chip ran on alone\n";
    if (summary.ChangesNotKept > 0)
        out += "    " + std::to_string(summary.ChangesNotKept) + " changes past the log's room not listed\n";
    return out;
}

}  // namespace replay
