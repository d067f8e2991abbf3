#include "export/Kit.h"

namespace kit {

SpriteChain LinkOrder(const vdp::VdpState& state)
{
    const int entries = vdp::SpriteTableEntries(state.Regs);
    SpriteChain chain;
    std::array<bool, 80> listed{};
    int link = 0;
    for (;;) {
        chain.Order.push_back(link);
        listed[static_cast<size_t>(link)] = true;
        // Entry word 1 bits 6-0: the next entry; 0 ends the list.
        const int next = state.VramWord(state.Regs.SpriteTable + static_cast<uint32_t>(link) * 8 + 2) & 0x7F;
        if (next == 0)
            break;
        if (next >= entries) {
            chain.PastTable = next;
            break;
        }
        if (listed[static_cast<size_t>(next)]) {
            chain.Loops = true;
            break;
        }
        link = next;
    }
    return chain;
}

nlohmann::json SpriteListJson(const vdp::VdpState& state, const SpriteLayer& layer)
{
    const vdp::VdpRegisters& r = state.Regs;
    const bool doubleHeight = vdp::DoubleInterlace(r);
    const SpriteChain chain = LinkOrder(state);
    nlohmann::json sprites = nlohmann::json::array();
    for (const int number : chain.Order) {
        const uint32_t entry = r.SpriteTable + static_cast<uint32_t>(number) * 8;
        const uint16_t y = state.VramWord(entry), sizeLink = state.VramWord(entry + 2);
        const uint16_t attributes = state.VramWord(entry + 4), x = state.VramWord(entry + 6);
        sprites.push_back({
            {"number", number},
            // Screen position: x 128 and y 128 (256 half lines in interlace mode 2) are the top left.
            {"x", (x & 0x1FF) - 128},
            {"y", doubleHeight ? (y & 0x3FF) - 256 : (y & 0x1FF) - 128},
            {"width", ((sizeLink >> 10) & 3) + 1},
            {"height", ((sizeLink >> 8) & 3) + 1},
            {"tile", attributes & 0x7FF},
            {"palette", (attributes >> 13) & 3},
            {"priority", (attributes >> 15) != 0},
            {"hflip", (attributes & 0x0800) != 0},
            {"vflip", (attributes & 0x1000) != 0},
            {"link", sizeLink & 0x7F},
            {"fate", Name(layer.Fates[static_cast<size_t>(number)])},
        });
    }
    return {{"table", r.SpriteTable},
            {"cell_height", CellHeight(r)},
            {"link_loops", chain.Loops},
            {"link_past_table", chain.PastTable},
            {"sprites", sprites}};
}

}  // namespace kit
