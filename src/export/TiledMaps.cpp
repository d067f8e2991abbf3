// Tiled's TMX and TSX files. Debian packages no TMX writer; the documents
// are fixed in form and hold only numbers and fixed names, so they are
// written as text.
#include "export/Kit.h"

#include <string>

namespace rip {

namespace {

constexpr const char* XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Attribute(const char* name, int value)
{
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

// Tiled's flip bits of a GID.
constexpr uint32_t FlippedHorizontally = 0x80000000u;
constexpr uint32_t FlippedVertically = 0x40000000u;

// Nametable entry: bit 15 priority, 14-13 palette line, 12 vertical flip,
// 11 horizontal flip, 10-0 tile.
uint32_t Gid(uint16_t entry)
{
    uint32_t gid = static_cast<uint32_t>((entry >> 13) & 3) * TilesPerLine + (entry & 0x7FFu) + 1;
    if (entry & 0x0800)
        gid |= FlippedHorizontally;
    if (entry & 0x1000)
        gid |= FlippedVertically;
    return gid;
}

}  // namespace

std::string TiledMap(const vdp::VdpState& state, vdp::PlaneId plane)
{
    const vdp::NametableLayout layout = vdp::GetNametableLayout(state.Regs, plane);
    const int widthCells = layout.WidthCells, height = layout.HeightCells;
    std::string out = XmlHeader;
    out += "<map version=\"1.8\" orientation=\"orthogonal\" renderorder=\"right-down\"" +
           Attribute("width", widthCells) + Attribute("height", height) + Attribute("tilewidth", 8) +
           Attribute("tileheight", vdp::CellLines(state.Regs)) +
           " infinite=\"0\" nextlayerid=\"3\" nextobjectid=\"1\">\n";
    out += " <tileset firstgid=\"1\" source=\"tileset.tsx\"/>\n";
    for (int priority = 0; priority < 2; ++priority) {
        out += std::string(" <layer") + Attribute("id", priority + 1) + " name=\"" + (priority ? "high" : "low") +
               "\"" + Attribute("width", widthCells) + Attribute("height", height) + ">\n  <data encoding=\"csv\">\n";
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < widthCells; ++x) {
                const uint16_t entry = state.VramWord(vdp::EntryAddress(state.Regs, plane, x, y));
                out += std::to_string((entry >> 15) == priority ? Gid(entry) : 0u);
                if (x + 1 < widthCells || y + 1 < height)
                    out += ',';
            }
            out += '\n';
        }
        out += "  </data>\n </layer>\n";
    }
    out += "</map>\n";
    return out;
}

std::string TiledTileset(const vdp::VdpState& state)
{
    const int cellHeight = vdp::CellLines(state.Regs);
    std::string out = XmlHeader;
    out += "<tileset version=\"1.8\" name=\"vram\"" + Attribute("tilewidth", 8) + Attribute("tileheight", cellHeight) +
           Attribute("tilecount", 4 * TilesPerLine) + Attribute("columns", TilesetColumns) + ">\n";
    out += " <image source=\"tileset.png\"" + Attribute("width", TilesetColumns * 8) +
           Attribute("height", 4 * TilesPerLine / TilesetColumns * cellHeight) + "/>\n";
    out += "</tileset>\n";
    return out;
}

}  // namespace rip
