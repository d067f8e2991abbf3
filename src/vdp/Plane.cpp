#include "vdp/Line.h"
#include "vdp/Pattern.h"

#include <cstring>

namespace vdp {

namespace {

// One cell's pattern row into 8 line-buffer pixels: priority and palette
// from the nametable entry (bits 15, 14-13), flips from bits 12 (vertical)
// and 11 (horizontal), the pattern from bits 10-0.
template <bool DoubleHeight>
inline void DrawCellRow(const VdpState& state, uint32_t entry, int rowInCell, uint8_t* out)
{
    const uint64_t attribute = ((entry >> 15) << 6) | (((entry >> 13) & 3) << 4);
    uint32_t address;
    if constexpr (DoubleHeight) {
        // 8 x 16 cells: pattern addresses in steps of 64, tile bit 10 falls off
        const uint32_t row = (entry & 0x1000) ? 15 - rowInCell : rowInCell;
        address = ((entry & 0x3FFu) << 6) + row * 4;
    } else {
        const uint32_t row = (entry & 0x1000) ? 7 - rowInCell : rowInCell;
        address = ((entry & 0x7FFu) << 5) + row * 4;
    }
    const uint64_t pixels =
        PatternRow(&state.Vram[address & 0xFFFC], (entry >> 11) & 1) | attribute * 0x0101010101010101ull;
    std::memcpy(out, &pixels, 8);
}

// A nametable entry pair: two words, high byte first, read as one 32-bit word.
inline uint32_t EntryPair(const VdpState& state, uint32_t address)
{
    uint32_t pair;
    std::memcpy(&pair, &state.Vram[address & 0xFFFC], 4);
    return __builtin_bswap32(pair);
}

template <bool DoubleHeight>
inline void DrawPair(const VdpState& state, uint32_t entryAddress, int rowInCell, uint8_t* out)
{
    const uint32_t pair = EntryPair(state, entryAddress);
    DrawCellRow<DoubleHeight>(state, pair >> 16, rowInCell, out);
    DrawCellRow<DoubleHeight>(state, pair & 0xFFFF, rowInCell, out + 8);
}

template <bool DoubleHeight>
void DrawPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn, LineBuffer& out)
{
    const PlaneGeometry g = GetPlaneGeometry(state.Regs);
    // In interlace mode 2 the plane is addressed in half lines, in 16-line cells.
    constexpr uint32_t CellShift = DoubleHeight ? 4 : 3;
    const uint32_t line = DoubleHeight ? static_cast<uint32_t>(at.Line * 2 + at.Field) : static_cast<uint32_t>(at.Line);
    const uint32_t rowMask = DoubleHeight ? (g.RowMask << 1) | 1u : g.RowMask;
    const uint32_t base = plane ? state.Regs.PlaneBNametable : state.Regs.PlaneANametable;
    const bool twoCell = state.Regs.VScroll == VScrollMode::TwoCell;

    const uint16_t hscroll = HScrollWord(state, at.Line, plane);
    const int fine = hscroll & 15;
    uint32_t column = g.ColumnMask + static_cast<uint32_t>(firstColumn) + 1 - ((hscroll >> 4) & g.ColumnMask);

    // The nametable row for a V-scroll value; a plane spans at most 8 KiB.
    int rowInCell = 0;
    const auto rowAddress = [&](uint32_t vscroll) {
        const uint32_t v = (line + vscroll) & rowMask;
        rowInCell = static_cast<int>(v & ((1u << CellShift) - 1));
        return base + (((v >> CellShift) << g.RowShift) & 0x1FC0);
    };

    uint32_t row = rowAddress(state.Vsram[static_cast<size_t>(plane)]);
    if (fine) {
        if (twoCell)
            row = rowAddress(LeftColumnVScroll(state));
        const uint32_t pair = (firstColumn ? column : column - 1) & g.ColumnMask;
        DrawPair<DoubleHeight>(state, row + pair * 4, rowInCell, &out[static_cast<size_t>(LineMargin - 16 + fine + firstColumn * 16)]);
    }
    if (!twoCell) {
        row = rowAddress(state.Vsram[static_cast<size_t>(plane)]);
        for (int c = firstColumn; c < endColumn; ++c, ++column)
            DrawPair<DoubleHeight>(state, row + (column & g.ColumnMask) * 4, rowInCell,
                                   &out[static_cast<size_t>(LineMargin + fine + c * 16)]);
        return;
    }
    for (int c = firstColumn; c < endColumn; ++c, ++column) {
        row = rowAddress(state.Vsram[static_cast<size_t>(2 * c + plane)]);
        DrawPair<DoubleHeight>(state, row + (column & g.ColumnMask) * 4, rowInCell,
                               &out[static_cast<size_t>(LineMargin + fine + c * 16)]);
    }
}

}  // namespace

void DrawColumnPair(const VdpState& state, uint32_t entryAddress, int rowInCell, bool doubleHeight, uint8_t* out)
{
    if (doubleHeight)
        DrawPair<true>(state, entryAddress, rowInCell, out);
    else
        DrawPair<false>(state, entryAddress, rowInCell, out);
}

void DrawScrollPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn,
                     LineBuffer& out)
{
    if (DoubleInterlace(state.Regs))
        DrawPlane<true>(state, at, plane, firstColumn, endColumn, out);
    else
        DrawPlane<false>(state, at, plane, firstColumn, endColumn, out);
}

}  // namespace vdp
