#include "vdp/Line.h"

namespace vdp {

uint16_t HScrollWord(const VdpState& state, int line, int plane)
{
    // reg 11 bits 1-0 pick the table row: one for the screen, the first 8
    // lines repeated (prohibited mode 01), one per 8-line cell, one per line.
    static constexpr int LineMask[4] = {0x00, 0x07, 0xF8, 0xFF};
    const int row = line & LineMask[static_cast<int>(state.Regs.HScroll)];
    // Each row holds plane A's word, then plane B's.
    return state.VramWord(state.Regs.HScrollTable + row * 4u + (plane ? 2u : 0u));
}

uint16_t VScrollWord(const VdpState& state, int column, int plane)
{
    if (state.Regs.VScroll == VScrollMode::FullScreen)
        return state.Vsram[static_cast<size_t>(plane)];
    return state.VsramWord(static_cast<uint32_t>(column * 2 + plane));
}

uint16_t LeftColumnVScroll(const VdpState& state)
{
    if (state.Regs.VScroll == VScrollMode::FullScreen)
        return 0;  // not used: the column scrolls as the others do
    return state.Regs.H40 ? static_cast<uint16_t>(state.Vsram[38] & state.Vsram[39]) : 0;
}

}  // namespace vdp
