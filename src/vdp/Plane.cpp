#include "vdp/Line.h"

namespace vdp {

namespace {

// One cell's pattern row: 4 bytes, high nibble first, flipped when asked.
inline void DrawCellRow(const VdpState& state, uint16_t entry, int rowInCell, bool doubleHeight, uint8_t* out)
{
    const uint8_t attribute = static_cast<uint8_t>(((entry >> 15) << 6) | (((entry >> 13) & 3) << 4));
    uint32_t address;
    if (doubleHeight) {
        // 8 x 16 cells: pattern addresses in steps of 64, tile bit 10 falls off
        const int row = (entry & 0x1000) ? 15 - rowInCell : rowInCell;
        address = ((entry & 0x3FFu) << 6) + static_cast<uint32_t>(row) * 4;
    } else {
        const int row = (entry & 0x1000) ? 7 - rowInCell : rowInCell;
        address = ((entry & 0x7FFu) << 5) + static_cast<uint32_t>(row) * 4;
    }
    const uint8_t* p = &state.Vram[address & 0xFFFC];
    if (entry & 0x0800) {
        for (int i = 0; i < 4; ++i) {
            out[7 - 2 * i] = attribute | (p[i] >> 4);
            out[6 - 2 * i] = attribute | (p[i] & 15);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            out[2 * i] = attribute | (p[i] >> 4);
            out[2 * i + 1] = attribute | (p[i] & 15);
        }
    }
}

}  // namespace

void DrawColumnPair(const VdpState& state, uint32_t entryAddress, int rowInCell, bool doubleHeight, uint8_t* out)
{
    DrawCellRow(state, state.VramWord(entryAddress), rowInCell, doubleHeight, out);
    DrawCellRow(state, state.VramWord(entryAddress + 2), rowInCell, doubleHeight, out + 8);
}

void DrawScrollPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn,
                     LineBuffer& out)
{
    const PlaneGeometry g = GetPlaneGeometry(state.Regs);
    const bool doubleHeight = DoubleInterlace(state.Regs);
    // In interlace mode 2 the plane is addressed in half lines.
    const uint32_t line = doubleHeight ? static_cast<uint32_t>(at.Line * 2 + at.Field) : static_cast<uint32_t>(at.Line);
    const uint32_t rowMask = doubleHeight ? (g.RowMask << 1) | 1u : g.RowMask;
    const uint32_t cellShift = doubleHeight ? 4 : 3;
    const uint32_t base = plane ? state.Regs.PlaneBNametable : state.Regs.PlaneANametable;

    const uint16_t hscroll = HScrollWord(state, at.Line, plane);
    const int fine = hscroll & 15;
    uint32_t column = g.ColumnMask + static_cast<uint32_t>(firstColumn) + 1 - ((hscroll >> 4) & g.ColumnMask);

    // The nametable row for a V-scroll value; a plane spans at most 8 KiB.
    const auto rowAddress = [&](uint16_t vscroll, int& rowInCell) {
        const uint32_t v = (line + vscroll) & rowMask;
        rowInCell = static_cast<int>(v & ((1u << cellShift) - 1));
        return base + (((v >> cellShift) << g.RowShift) & 0x1FC0);
    };

    int rowInCell = 0;
    if (fine) {
        const uint16_t vscroll = state.Regs.VScroll == VScrollMode::TwoCell ? LeftColumnVScroll(state)
                                                                           : VScrollWord(state, 0, plane);
        const uint32_t row = rowAddress(vscroll, rowInCell);
        const uint32_t pair = (firstColumn ? column : column - 1) & g.ColumnMask;
        DrawColumnPair(state, row + pair * 4, rowInCell, doubleHeight,
                       &out[static_cast<size_t>(LineMargin - 16 + fine + firstColumn * 16)]);
    }
    for (int c = firstColumn; c < endColumn; ++c, ++column) {
        const uint32_t row = rowAddress(VScrollWord(state, c, plane), rowInCell);
        DrawColumnPair(state, row + (column & g.ColumnMask) * 4, rowInCell, doubleHeight,
                       &out[static_cast<size_t>(LineMargin + fine + c * 16)]);
    }
}

}  // namespace vdp
