#include "vdp/Geometry.h"
#include "vdp/Line.h"
#include "vdp/Pattern.h"

#include <algorithm>
#include <cstring>

namespace vdp {

namespace {

// One cell's pattern row into 8 line-buffer pixels: priority and palette
// from the nametable entry (bits 15, 14-13), flips from bits 12 (vertical)
// and 11 (horizontal), the pattern from bits 10-0.
template <bool DoubleHeight>
inline uint32_t DrawCellRow(const VdpState& state, uint32_t entry, int rowInCell, uint8_t* out)
{
    const uint64_t attribute = ((entry >> 15) << 6) | (((entry >> 13) & 3) << 4);
    constexpr int CellShift = DoubleHeight ? 4 : 3;
    constexpr uint32_t LastRow = (1u << CellShift) - 1;
    const uint32_t row =
        (entry & 0x1000) ? LastRow - static_cast<uint32_t>(rowInCell) : static_cast<uint32_t>(rowInCell);
    const uint32_t address = PatternAddressAt(entry, CellShift) + row * 4;
    const uint64_t pixels =
        PatternRow(&state.Vram[address & 0xFFFC], (entry >> 11) & 1) | attribute * 0x0101010101010101ull;
    std::memcpy(out, &pixels, 8);
    return address & 0xFFFC;
}

// Where the 8 pixels of one cell row came from.
inline void RecordCellRow(LayerOrigins& o, size_t at, uint32_t entryAddress, uint32_t entry, uint32_t patternRow)
{
    // Pixels 0-7 left to right, or 7-0 with the H flip (bit 11).
    constexpr uint64_t Columns[2] = {0x0706050403020100ull, 0x0001020304050607ull};
    std::memcpy(&o.Column[at], &Columns[(entry >> 11) & 1], 8);
    std::fill_n(&o.Entry[at], 8, static_cast<uint16_t>(entryAddress & 0xFFFF));
    std::fill_n(&o.PatternRow[at], 8, static_cast<uint16_t>(patternRow));
}

// A nametable entry pair: two words, high byte first, read as one 32-bit word.
inline uint32_t EntryPair(const VdpState& state, uint32_t address)
{
    uint32_t pair;
    std::memcpy(&pair, &state.Vram[address & 0xFFFC], 4);
    return __builtin_bswap32(pair);
}

template <bool DoubleHeight, bool Record = false>
inline void DrawPair(const VdpState& state, uint32_t entryAddress, int rowInCell, uint8_t* out,
                     LayerOrigins* origins = nullptr, size_t at = 0)
{
    const uint32_t pair = EntryPair(state, entryAddress);
    const uint32_t left = DrawCellRow<DoubleHeight>(state, pair >> 16, rowInCell, out);
    const uint32_t right = DrawCellRow<DoubleHeight>(state, pair & 0xFFFF, rowInCell, out + 8);
    if constexpr (Record) {
        const uint32_t first = entryAddress & 0xFFFC;
        RecordCellRow(*origins, at, first, pair >> 16, left);
        RecordCellRow(*origins, at + 8, first + 2, pair & 0xFFFF, right);
    }
}

template <bool DoubleHeight, bool Record>
void DrawPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn, LineBuffer& out,
               LayerOrigins* origins)
{
    const PlaneGeometry g = GetPlaneGeometry(state.Regs);
    // In interlace mode 2 the plane is addressed in half lines, in 16-line cells.
    constexpr uint32_t CellShift = DoubleHeight ? 4 : 3;
    const uint32_t line = DoubleHeight ? static_cast<uint32_t>(at.Line * 2 + at.Field) : static_cast<uint32_t>(at.Line);
    const uint32_t rowMask = PlaneLineMask(g.RowMask, DoubleHeight);
    const uint32_t base = plane ? state.Regs.PlaneBNametable : state.Regs.PlaneANametable;
    const bool twoCell = state.Regs.VScroll == VScrollMode::TwoCell;

    const uint16_t hscroll = HScrollWord(state, at.Line, plane);
    const int fine = hscroll & 15;
    uint32_t column = g.ColumnMask + static_cast<uint32_t>(firstColumn) + 1 - ((hscroll >> 4) & g.ColumnMask);

    // The nametable row for a V-scroll value.
    int rowInCell = 0;
    const auto rowAddress = [&](uint32_t vscroll) {
        const uint32_t v = (line + vscroll) & rowMask;
        rowInCell = static_cast<int>(v & ((1u << CellShift) - 1));
        return base + PlaneRowOffset(v >> CellShift, g.RowShift);
    };

    uint32_t row = rowAddress(state.Vsram[static_cast<size_t>(plane)]);
    if (fine) {
        if (twoCell)
            row = rowAddress(LeftColumnVScroll(state));
        const uint32_t pair = (firstColumn ? column : column - 1) & g.ColumnMask;
        const size_t x = static_cast<size_t>(LineMargin - 16 + fine + firstColumn * 16);
        DrawPair<DoubleHeight, Record>(state, row + pair * 4, rowInCell, &out[x], origins, x);
    }
    if (!twoCell) {
        row = rowAddress(state.Vsram[static_cast<size_t>(plane)]);
        for (int c = firstColumn; c < endColumn; ++c, ++column) {
            const size_t x = static_cast<size_t>(LineMargin + fine + c * 16);
            DrawPair<DoubleHeight, Record>(state, row + (column & g.ColumnMask) * 4, rowInCell, &out[x], origins, x);
        }
        return;
    }
    for (int c = firstColumn; c < endColumn; ++c, ++column) {
        row = rowAddress(state.Vsram[static_cast<size_t>(2 * c + plane)]);
        const size_t x = static_cast<size_t>(LineMargin + fine + c * 16);
        DrawPair<DoubleHeight, Record>(state, row + (column & g.ColumnMask) * 4, rowInCell, &out[x], origins, x);
    }
}

}  // namespace

void DrawColumnPair(const VdpState& state, uint32_t entryAddress, int rowInCell, bool doubleHeight, uint8_t* out,
                    LayerOrigins* origins, size_t at)
{
    if (origins)
        doubleHeight ? DrawPair<true, true>(state, entryAddress, rowInCell, out, origins, at)
                     : DrawPair<false, true>(state, entryAddress, rowInCell, out, origins, at);
    else
        doubleHeight ? DrawPair<true>(state, entryAddress, rowInCell, out)
                     : DrawPair<false>(state, entryAddress, rowInCell, out);
}

void DrawScrollPlane(const VdpState& state, LinePosition at, int plane, int firstColumn, int endColumn, LineBuffer& out,
                     LayerOrigins* origins)
{
    const bool doubleHeight = DoubleInterlace(state.Regs);
    if (origins)
        doubleHeight ? DrawPlane<true, true>(state, at, plane, firstColumn, endColumn, out, origins)
                     : DrawPlane<false, true>(state, at, plane, firstColumn, endColumn, out, origins);
    else
        doubleHeight ? DrawPlane<true, false>(state, at, plane, firstColumn, endColumn, out, nullptr)
                     : DrawPlane<false, false>(state, at, plane, firstColumn, endColumn, out, nullptr);
}

}  // namespace vdp
