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

// Sorted lines as "0, 5-7, 224".
std::string Ranges(const nlohmann::json& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size();) {
        size_t j = i;
        while (j + 1 < lines.size() && lines[j + 1].get<int>() == lines[j].get<int>() + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(lines[i].get<int>());
        if (j > i) {
            text += '-';
            text += std::to_string(lines[j].get<int>());
        }
        i = j + 1;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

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

nlohmann::json ReplayJson(const machine::Replay& replay, int frame)
{
    std::set<int> lines[std::size(LineKinds)];
    nlohmann::json dmas = nlohmann::json::array();
    int haltedLine = -1;
    for (const machine::Change& c : replay.Log().Entries()) {
        for (size_t k = 0; k < std::size(LineKinds); ++k)
            if (c.Kind == LineKinds[k].Kind)
                lines[k].insert(c.Line);
        if (c.Kind == machine::ChangeKind::Dma)
            dmas.push_back({{"line", c.Line},
                            {"kind", machine::Name(c.Dma)},
                            {"source", c.Source},
                            {"destination", c.Address},
                            {"length", c.Length}});
        if (c.Kind == machine::ChangeKind::Halted)
            haltedLine = c.Line;
    }
    const machine::Region region = replay.ConsoleRegion();
    nlohmann::json out = {{"frame", frame},
                          {"region", RegionWord(region)},
                          {"pal", machine::IsPal(region)},
                          {"lines_per_frame", machine::LinesPerFrame(machine::IsPal(region))},
                          {"halted", replay.Halted()},
                          {"halted_line", haltedLine < 0 ? nlohmann::json(nullptr) : nlohmann::json(haltedLine)},
                          {"changes_not_kept", replay.Log().Dropped()}};
    for (size_t k = 0; k < std::size(LineKinds); ++k)
        out[LineKinds[k].Key] = std::vector<int>(lines[k].begin(), lines[k].end());
    out["dmas"] = dmas;
    return out;
}

std::string RomText(const nlohmann::json& rom)
{
    std::string out =
        "  ROM: " + rom["path"].get<std::string>() + ", " + std::to_string(rom["size"].get<size_t>()) + " bytes\n";
    out += "    console: \"" + rom["console"].get<std::string>() + "\"" +
           (rom["sega"].get<bool>() ? "" : " (no SEGA at 0x100)") + ", regions: \"" +
           rom["regions"].get<std::string>() + "\"\n";
    out += "    name: \"" + rom["domestic_name"].get<std::string>() + "\", overseas: \"" +
           rom["overseas_name"].get<std::string>() + "\"\n";
    out += "    checksum: " + Hex(rom["checksum"].get<unsigned>(), 4) +
           (rom["checksum_holds"].get<bool>() ? " (holds)"
                                              : " (does not hold: the words from 0x200 sum to " +
                                                    Hex(rom["checksum_computed"].get<unsigned>(), 4) + ")") +
           "\n";
    return out;
}

std::string ReplayText(const nlohmann::json& replay)
{
    std::string out = "  replayed frame " + std::to_string(replay["frame"].get<int>()) + ": " +
                      replay["region"].get<std::string>() + ", " +
                      std::to_string(replay["lines_per_frame"].get<int>()) + " lines a frame\n";
    for (const LineKind& kind : LineKinds)
        out += std::string("    ") + kind.Text + " on lines: " + Ranges(replay[kind.Key]) + "\n";
    for (const nlohmann::json& dma : replay["dmas"])
        out += "    DMA on line " + std::to_string(dma["line"].get<int>()) + ": " + dma["kind"].get<std::string>() +
               ", source " + Hex(dma["source"].get<unsigned>(), 6) + ", destination " +
               Hex(dma["destination"].get<unsigned>(), 4) + ", length " +
               std::to_string(dma["length"].get<unsigned>()) + "\n";
    if (replay["halted"].get<bool>())
        out += "    the 68000 halted" +
               (replay["halted_line"].is_null() ? std::string()
                                                : " on line " + std::to_string(replay["halted_line"].get<int>())) +
               "; the chip ran on alone\n";
    if (replay["changes_not_kept"].get<size_t>() > 0)
        out += "    " + std::to_string(replay["changes_not_kept"].get<size_t>()) +
               " changes past the log's room not listed\n";
    return out;
}

}  // namespace replay
