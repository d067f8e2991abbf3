/*
 * Builds the --info report of one state as JSON and renders the same report as text. InfoJson
 * gathers the format facts, every register with its meaning, the table addresses, the screen,
 * plane, window and scroll settings, the sprite counts and the sprite cache. It then appends
 * warnings for prohibited register values, a plane too large for the chip and a broken link list.
 * InfoText calls InfoJson and reads its fields back, so both forms show the same values; only
 * Details, Moment and the VSRAM detection flag come straight from facts.
 */
#include "export/Kit.h"

#include "vdp/Geometry.h"
#include "vdp/Readout.h"
#include "vdp/Registers.h"

#include <cstdio>
#include <string>

namespace rip {

namespace {

using vdp::Hex;

std::string OnOff(bool on) { return on ? "on" : "off"; }

// A negative value becomes JSON null, which InfoText prints as "missing".
nlohmann::json Byte(int value) { return value < 0 ? nlohmann::json(nullptr) : nlohmann::json(value); }

// Expects the object InfoJson stores under "sprite_cache": a boolean "kept" and a list
// "differs_from_vram" of entry numbers.
std::string SpriteCacheText(const nlohmann::json& cache)
{
    if (!cache["kept"].get<bool>())
        return "not kept by the format (sprites drawn from the table in VRAM)";
    const nlohmann::json& differs = cache["differs_from_vram"];
    if (differs.empty())
        return "kept, the same as the table in VRAM";
    // "entr" takes "y" or "ies" by count, e.g. entries 3 and 7 read "in entries 3, 7", and entry 3
    // alone reads "in entry 3".
    std::string text = "kept; Y, size or link differ from VRAM (the frame shows the cache's) in entr" +
                       std::string(differs.size() == 1 ? "y" : "ies");
    const char* separator = " ";
    for (const nlohmann::json& entry : differs) {
        text += separator + std::to_string(entry.get<int>());
        separator = ", ";
    }
    return text;
}

}  // namespace

nlohmann::json InfoJson(const vdp::VdpState& state, const formats::StateFacts& facts)
{
    const vdp::VdpRegisters& r = state.Regs;
    // g is used only in the plane-size warning below, where its HeightCells, the rows the chip
    // reaches, is compared with the layout's height.
    const vdp::PlaneGeometry g = vdp::GetPlaneGeometry(r);
    nlohmann::json info;
    info["path"] = facts.Path;
    info["file_size"] = facts.FileSize;
    info["format"] = facts.Format;
    info["version"] = facts.Version;
    info["details"] = facts.Details;
    info["moment"] = facts.Moment;
    info["complete"] = facts.Complete;
    info["regions"] = {{"registers", facts.RegistersWhole},
                       {"cram", facts.CramWhole},
                       {"vsram", facts.VsramWhole},
                       {"vram", facts.VramWhole}};
    info["signature"] = facts.Signature;
    info["byte_50"] = Byte(facts.Byte50);
    info["byte_51"] = Byte(facts.Byte51);
    info["vsram_order"] = facts.VsramOrder;
    info["vsram_order_detected"] = facts.VsramOrderDetected;

    // One object per register, in the order DescribeRegisters gives them.
    nlohmann::json registers = nlohmann::json::array();
    for (const vdp::RegisterDescription& reg : vdp::DescribeRegisters(r))
        registers.push_back(
            {{"number", reg.Number}, {"name", reg.Name}, {"value", reg.Value}, {"meaning", reg.Meaning()}});
    info["registers"] = registers;
    info["addresses"] = {{"plane_a", r.PlaneANametable},
                         {"plane_b", r.PlaneBNametable},
                         {"window", r.WindowNametable},
                         {"sprites", r.SpriteTable},
                         {"hscroll", r.HScrollTable}};
    info["screen"] = {{"width", vdp::ScreenWidth(r)},
                      {"height", vdp::FrameLines(r)},
                      {"display_on", r.DisplayOn},
                      {"shadow_highlight", r.ShadowHighlight},
                      {"interlace", vdp::Name(r.Interlace)}};
    const vdp::NametableLayout plane = vdp::GetNametableLayout(r, vdp::PlaneId::A);
    const vdp::NametableLayout window = vdp::GetNametableLayout(r, vdp::PlaneId::Window);
    info["plane"] = {{"width", plane.WidthCells},
                     {"height", plane.HeightCells},
                     {"width_code", static_cast<int>(r.WidthCode)},
                     {"height_code", static_cast<int>(r.HeightCode)},
                     {"cell_height", vdp::CellLines(r)}};
    info["window"] = {{"width", window.WidthCells}, {"height", window.HeightCells}, {"column", r.WindowColumn * 2},
                      {"right", r.WindowRight},     {"row", r.WindowRow},           {"down", r.WindowDown}};
    info["scroll"] = {{"horizontal", vdp::Name(r.HScroll)}, {"vertical", vdp::Name(r.VScroll)}};

    // The table is read once and the fates are computed from that same read, so the two counts
    // below agree with each other.
    const vdp::SpriteTable table = vdp::ReadSpriteTable(state);
    const std::array<vdp::SpriteFate, 80> fates = vdp::SpriteFates(state, table);
    int shown = 0;
    // Only entries in the link list are counted: the first Listed places of table.Order index
    // fates, and each comparison adds 0 or 1.
    for (int i = 0; i < table.Listed; ++i)
        shown += fates[table.Order[static_cast<size_t>(i)]] == vdp::SpriteFate::Shown;
    info["sprites"] = {
        {"table_entries", vdp::SpriteTableEntries(r)}, {"in_link_list", table.Listed}, {"on_screen", shown}};
    // The chip's own copy of words 0 and 1 of each entry, where the format keeps it.
    info["sprite_cache"] = {{"kept", state.HasSpriteCache}, {"differs_from_vram", vdp::SpriteCacheDifferences(state)}};

    // Starts from the reader's own warnings, so those come first and the register checks follow.
    std::vector<std::string> warnings = facts.Warnings;
    if (!facts.Complete)
        warnings.push_back(formats::CutShortWarning());
    if (r.WidthCode == vdp::PlaneSizeCode::Prohibited)
        warnings.push_back("reg 16 bits 1-0: prohibited plane width; the chip reads 32 cells, every row as row 0");
    if (r.HeightCode == vdp::PlaneSizeCode::Prohibited)
        warnings.push_back("reg 16 bits 5-4: prohibited plane height");
    // Skipped when the width is prohibited, which has its own warning above. With g.HeightCells 32
    // and a 64-row layout, the text says the chip reaches only 32 rows.
    if (g.HeightCells < plane.HeightCells && r.WidthCode != vdp::PlaneSizeCode::Prohibited)
        warnings.push_back("reg 16: plane larger than 8 KiB; the chip reaches only " + std::to_string(g.HeightCells) +
                           " rows, the rows past them repeat");
    if (r.HScroll == vdp::HScrollMode::Prohibited)
        warnings.push_back("reg 11 bits 1-0: prohibited H-scroll mode");
    if (r.Interlace == vdp::InterlaceMode::Prohibited)
        warnings.push_back("reg 12 bits 2-1: prohibited interlace mode");
    if (table.Loops)
        warnings.push_back("the sprite link list loops back to an entry already listed");
    // A negative PastTable means no link points past the table.
    if (table.PastTable >= 0)
        warnings.push_back("a sprite link points past the table: " + std::to_string(table.PastTable));
    info["warnings"] = warnings;
    return info;
}

std::string InfoText(const vdp::VdpState& state, const formats::StateFacts& facts)
{
    // The text is drawn from the JSON, so the two reports cannot differ on a value.
    const nlohmann::json info = InfoJson(state, facts);
    const auto yes = [](const nlohmann::json& v) { return v.get<bool>() ? std::string("yes") : std::string("no"); };
    // A null byte prints as "missing", any other as two hex digits through Hex.
    const auto byte = [](const nlohmann::json& v) {
        return v.is_null() ? std::string("missing") : Hex(v.get<unsigned>(), 2);
    };
    std::string out = info["path"].get<std::string>() + "\n";
    out +=
        "  file: " + std::to_string(info["file_size"].get<uint64_t>()) + " bytes, " + info["format"].get<std::string>();
    // An empty version adds nothing after the format name.
    if (!info["version"].get<std::string>().empty())
        out += " " + info["version"].get<std::string>();
    out += ", complete: " + yes(info["complete"]) + "\n";
    if (!facts.Details.empty())
        out += "  details: " + facts.Details + "\n";
    if (!facts.Moment.empty())
        out += "  taken at: " + facts.Moment + "\n";
    out += "  regions: ";
    const char* separator = "";
    // Regions in a fixed order, e.g. "registers complete, cram incomplete, vsram complete, vram
    // complete".
    for (const char* region : {"registers", "cram", "vsram", "vram"}) {
        out += separator + std::string(region) + (info["regions"][region].get<bool>() ? " complete" : " incomplete");
        separator = ", ";
    }
    out += "\n  signature: " + info["signature"].get<std::string>() + ", byte 0x50: " + byte(info["byte_50"]) +
           ", byte 0x51: " + byte(info["byte_51"]) + ", VSRAM words " + info["vsram_order"].get<std::string>() +
           " byte first" + (facts.VsramOrderDetected ? " (detected)" : "") + "\n  registers:\n";
    for (const nlohmann::json& reg : info["registers"]) {
        // 160 bytes per register line; snprintf cuts a longer line short instead of writing past
        // the buffer.
        char line[160];
        std::snprintf(line, sizeof line, "    %2d  %s  %-20s %s\n", reg["number"].get<int>(),
                      Hex(reg["value"].get<unsigned>(), 2).c_str(), reg["name"].get<std::string>().c_str(),
                      reg["meaning"].get<std::string>().c_str());
        out += line;
    }
    const nlohmann::json& a = info["addresses"];
    out += "  addresses: plane A " + Hex(a["plane_a"].get<unsigned>(), 4) + ", plane B " +
           Hex(a["plane_b"].get<unsigned>(), 4) + ", window " + Hex(a["window"].get<unsigned>(), 4) + ", sprites " +
           Hex(a["sprites"].get<unsigned>(), 4) + ", H-scroll " + Hex(a["hscroll"].get<unsigned>(), 4) + "\n";
    const nlohmann::json& s = info["screen"];
    out += "  screen: " + std::to_string(s["width"].get<int>()) + " x " + std::to_string(s["height"].get<int>()) +
           ", display " + OnOff(s["display_on"].get<bool>()) + ", interlace " + s["interlace"].get<std::string>() +
           "\n";
    out += "  plane: " + std::to_string(info["plane"]["width"].get<int>()) + " x " +
           std::to_string(info["plane"]["height"].get<int>()) +
           " cells; window: " + std::to_string(info["window"]["width"].get<int>()) + " x " +
           std::to_string(info["window"]["height"].get<int>()) + " cells\n";
    out += "  scroll: horizontal " + info["scroll"]["horizontal"].get<std::string>() + ", vertical " +
           info["scroll"]["vertical"].get<std::string>() + "\n";
    out += "  sprites: " + std::to_string(info["sprites"]["in_link_list"].get<int>()) + " in the link list, " +
           std::to_string(info["sprites"]["on_screen"].get<int>()) + " on screen\n";
    out += "  sprite cache: " + SpriteCacheText(info["sprite_cache"]) + "\n";
    // Warnings come last, one line each, in the order InfoJson added them.
    for (const nlohmann::json& w : info["warnings"])
        out += "  warning: " + w.get<std::string>() + "\n";
    return out;
}

}  // namespace rip
