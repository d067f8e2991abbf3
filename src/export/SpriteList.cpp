#include "export/Kit.h"

#include "vdp/Readout.h"

namespace rip {

nlohmann::json SpriteListJson(const vdp::VdpState& state, const SpriteLayer& layer)
{
    const vdp::VdpRegisters& r = state.Regs;
    const vdp::SpriteTable table = vdp::ReadSpriteTable(state);
    nlohmann::json sprites = nlohmann::json::array();
    for (int i = 0; i < table.Listed; ++i) {
        const vdp::SpriteEntry& s = table.Entries[table.Order[static_cast<size_t>(i)]];
        sprites.push_back({
            {"number", s.Number},
            {"x", s.ScreenX},
            {"y", s.ScreenY},
            {"width", s.WidthCells},
            {"height", s.HeightCells},
            {"tile", s.Tile},
            {"palette", s.PaletteLine},
            {"priority", s.Priority},
            {"hflip", s.HFlip},
            {"vflip", s.VFlip},
            {"link", s.Link},
            {"fate", vdp::Name(layer.Fates[static_cast<size_t>(s.Number)])},
        });
    }
    return {{"table", r.SpriteTable},
            {"cell_height", vdp::CellLines(r)},
            {"link_loops", table.Loops},
            {"link_past_table", table.PastTable},
            {"sprites", sprites}};
}

}  // namespace rip
