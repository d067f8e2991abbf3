#include "export/Kit.h"


#include <cstdio>
#include <string>

namespace {

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

// Register n's name and what its value sets.
std::pair<std::string, std::string> DescribeRegister(const vdp::VdpRegisters& r, int n)
{
    switch (n) {
    case 0: return {"mode 1", "left column blank " + OnOff(r.LeftColumnBlank) + ", H-interrupt " + OnOff(r.HIntEnabled) +
                                  ", full colour " + OnOff(r.FullColour) + ", HV counter latch " + OnOff(r.HvCounterLatch)};
    case 1: return {"mode 2", "128 KiB VRAM " + OnOff(r.Vram128k) + ", display " + OnOff(r.DisplayOn) + ", V-interrupt " +
                                  OnOff(r.VIntEnabled) + ", DMA " + OnOff(r.DmaEnabled) + ", " +
                                  (r.V30 ? "30" : "28") + " rows, mode 5 " + OnOff(r.Mode5)};
    case 2: return {"plane A nametable", Hex(r.PlaneANametable, 4)};
    case 3: return {"window nametable", Hex(r.WindowNametable, 4)};
    case 4: return {"plane B nametable", Hex(r.PlaneBNametable, 4)};
    case 5: return {"sprite table", Hex(r.SpriteTable, 4)};
    case 7: return {"backdrop colour", "line " + std::to_string(r.Backdrop >> 4) + " colour " + std::to_string(r.Backdrop & 15)};
    case 10: return {"H-interrupt counter", std::to_string(r.HIntCounter)};
    case 11: return {"mode 3", std::string("external interrupt ") + OnOff(r.ExternalInt) + ", V-scroll " + vdp::Name(r.VScroll) +
                                   ", H-scroll " + vdp::Name(r.HScroll)};
    case 12: return {"mode 4", std::string(r.H40 ? "40" : "32") + " cells, shadow/highlight " + OnOff(r.ShadowHighlight) +
                                   ", interlace " + vdp::Name(r.Interlace)};
    case 13: return {"H-scroll table", Hex(r.HScrollTable, 4)};
    case 15: return {"auto-increment", std::to_string(r.AutoIncrement)};
    case 16: return {"plane size", std::string(vdp::Name(r.WidthCode)) + " x " + vdp::Name(r.HeightCode)};
    case 17: return {"window H position", std::string(r.WindowRight ? "right of" : "left of") + " column " +
                                              std::to_string(r.WindowColumn * 2)};
    case 18: return {"window V position", std::string(r.WindowDown ? "below" : "above") + " row " + std::to_string(r.WindowRow)};
    case 19: return {"DMA length low", ""};
    case 20: return {"DMA length high", "length " + std::to_string(r.DmaLength) + " words"};
    case 21: return {"DMA source low", ""};
    case 22: return {"DMA source middle", ""};
    case 23: return {"DMA source high", "source " + Hex(r.DmaSource * 2, 6) + ", type " + std::to_string(r.DmaType)};
    default: return {"unused", ""};
    }
}

nlohmann::json Byte(int value) { return value < 0 ? nlohmann::json(nullptr) : nlohmann::json(value); }

}  // namespace

nlohmann::json InfoJson(const vdp::VdpState& state, const StateFacts& facts)
{
    const vdp::VdpRegisters& r = state.Regs;
    const vdp::PlaneGeometry g = vdp::GetPlaneGeometry(r);
    nlohmann::json info;
    info["path"] = facts.Path;
    info["file_size"] = facts.FileSize;
    info["format"] = facts.Format;
    info["version"] = facts.Version;
    info["details"] = facts.Details;
    info["moment"] = facts.Moment;
    info["complete"] = facts.Complete;
    info["regions"] = {{"registers", facts.RegistersWhole}, {"cram", facts.CramWhole}, {"vsram", facts.VsramWhole},
                       {"vram", facts.VramWhole}};
    info["signature"] = facts.Signature;
    info["byte_50"] = Byte(facts.Byte50);
    info["byte_51"] = Byte(facts.Byte51);
    info["vsram_order"] = facts.VsramOrder;
    info["vsram_order_detected"] = facts.VsramOrderDetected;

    nlohmann::json registers = nlohmann::json::array();
    for (int n = 0; n < 24; ++n) {
        const auto [name, meaning] = DescribeRegister(r, n);
        registers.push_back({{"number", n}, {"name", name}, {"value", r.Raw[static_cast<size_t>(n)]}, {"meaning", meaning}});
    }
    info["registers"] = registers;
    info["addresses"] = {{"plane_a", r.PlaneANametable}, {"plane_b", r.PlaneBNametable}, {"window", r.WindowNametable},
                         {"sprites", r.SpriteTable}, {"hscroll", r.HScrollTable}};
    info["screen"] = {{"width", vdp::ScreenWidth(r)}, {"height", vdp::FrameLines(r)}, {"display_on", r.DisplayOn},
                      {"shadow_highlight", r.ShadowHighlight}, {"interlace", vdp::Name(r.Interlace)}};
    info["plane"] = {{"width", g.WidthCells}, {"height", g.HeightCells}, {"width_code", static_cast<int>(r.WidthCode)},
                     {"height_code", static_cast<int>(r.HeightCode)}, {"cell_height", kit::CellHeight(r)}};
    info["window"] = {{"width", kit::WindowWidthCells(r)}, {"height", kit::WindowHeightCells},
                      {"column", r.WindowColumn * 2}, {"right", r.WindowRight}, {"row", r.WindowRow}, {"down", r.WindowDown}};
    info["scroll"] = {{"horizontal", vdp::Name(r.HScroll)}, {"vertical", vdp::Name(r.VScroll)}};

    const kit::SpriteChain chain = kit::LinkOrder(state);
    const kit::SpriteLayer sprites = kit::DrawSpriteLayer(state, kit::CramPalette(state, {}));
    int shown = 0;
    for (const int number : chain.Order)
        shown += sprites.Fates[static_cast<size_t>(number)] == kit::Fate::Shown;
    info["sprites"] = {{"table_entries", vdp::SpriteTableEntries(r)}, {"in_link_list", chain.Order.size()},
                       {"on_screen", shown}};

    std::vector<std::string> warnings = facts.Warnings;
    if (!facts.Complete)
        warnings.push_back("the file is cut short; missing bytes read as 0");
    if (r.WidthCode == vdp::PlaneSizeCode::Prohibited)
        warnings.push_back("reg 16 bits 1-0: prohibited plane width; the chip reads 32 cells, every row as row 0");
    if (r.HeightCode == vdp::PlaneSizeCode::Prohibited)
        warnings.push_back("reg 16 bits 5-4: prohibited plane height");
    if (g.WidthCells * ((g.RowMask + 1) / 8) > 4096)
        warnings.push_back("reg 16: plane larger than 8 KiB; the chip reaches only " + std::to_string(g.HeightCells) + " rows");
    if (r.HScroll == vdp::HScrollMode::Prohibited)
        warnings.push_back("reg 11 bits 1-0: prohibited H-scroll mode");
    if (r.Interlace == vdp::InterlaceMode::Prohibited)
        warnings.push_back("reg 12 bits 2-1: prohibited interlace mode");
    if (chain.Loops)
        warnings.push_back("the sprite link list loops back to an entry already listed");
    if (chain.PastTable >= 0)
        warnings.push_back("a sprite link points past the table: " + std::to_string(chain.PastTable));
    info["warnings"] = warnings;
    return info;
}

std::string InfoText(const vdp::VdpState& state, const StateFacts& facts)
{
    const nlohmann::json info = InfoJson(state, facts);
    const auto yes = [](const nlohmann::json& v) { return v.get<bool>() ? std::string("yes") : std::string("no"); };
    const auto byte = [](const nlohmann::json& v) { return v.is_null() ? std::string("missing") : Hex(v.get<unsigned>(), 2); };
    std::string out = info["path"].get<std::string>() + "\n";
    out += "  file: " + std::to_string(info["file_size"].get<uint64_t>()) + " bytes, " + info["format"].get<std::string>();
    if (!info["version"].get<std::string>().empty())
        out += " " + info["version"].get<std::string>();
    out += ", complete: " + yes(info["complete"]) + "\n";
    if (!facts.Details.empty())
        out += "  details: " + facts.Details + "\n";
    if (!facts.Moment.empty())
        out += "  taken at: " + facts.Moment + "\n";
    out += "  regions: ";
    const char* separator = "";
    for (const char* region : {"registers", "cram", "vsram", "vram"}) {
        out += separator + std::string(region) + (info["regions"][region].get<bool>() ? " complete" : " incomplete");
        separator = ", ";
    }
    out += "\n  signature: " + info["signature"].get<std::string>() + ", byte 0x50: " + byte(info["byte_50"]) +
           ", byte 0x51: " + byte(info["byte_51"]) + ", VSRAM words " + info["vsram_order"].get<std::string>() +
           " byte first" + (facts.VsramOrderDetected ? " (detected)" : "") + "\n  registers:\n";
    for (const nlohmann::json& reg : info["registers"]) {
        char line[160];
        std::snprintf(line, sizeof line, "    %2d  %s  %-20s %s\n", reg["number"].get<int>(),
                      Hex(reg["value"].get<unsigned>(), 2).c_str(), reg["name"].get<std::string>().c_str(),
                      reg["meaning"].get<std::string>().c_str());
        out += line;
    }
    const nlohmann::json& a = info["addresses"];
    out += "  addresses: plane A " + Hex(a["plane_a"].get<unsigned>(), 4) + ", plane B " + Hex(a["plane_b"].get<unsigned>(), 4) +
           ", window " + Hex(a["window"].get<unsigned>(), 4) + ", sprites " + Hex(a["sprites"].get<unsigned>(), 4) +
           ", H-scroll " + Hex(a["hscroll"].get<unsigned>(), 4) + "\n";
    const nlohmann::json& s = info["screen"];
    out += "  screen: " + std::to_string(s["width"].get<int>()) + " x " + std::to_string(s["height"].get<int>()) +
           ", display " + OnOff(s["display_on"].get<bool>()) + ", interlace " + s["interlace"].get<std::string>() + "\n";
    out += "  plane: " + std::to_string(info["plane"]["width"].get<int>()) + " x " +
           std::to_string(info["plane"]["height"].get<int>()) + " cells; window: " +
           std::to_string(info["window"]["width"].get<int>()) + " x " + std::to_string(info["window"]["height"].get<int>()) +
           " cells\n";
    out += "  scroll: horizontal " + info["scroll"]["horizontal"].get<std::string>() + ", vertical " +
           info["scroll"]["vertical"].get<std::string>() + "\n";
    out += "  sprites: " + std::to_string(info["sprites"]["in_link_list"].get<int>()) + " in the link list, " +
           std::to_string(info["sprites"]["on_screen"].get<int>()) + " on screen\n";
    for (const nlohmann::json& w : info["warnings"])
        out += "  warning: " + w.get<std::string>() + "\n";
    return out;
}
