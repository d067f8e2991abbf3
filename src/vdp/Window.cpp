#include "vdp/Geometry.h"
#include "vdp/Line.h"

namespace vdp {

WindowSpan GetWindowSpan(const VdpState& state, int line)
{
    const VdpRegisters& r = state.Regs;
    const int columns = ScreenWidth(r) / 16;
    // reg 18: the window covers whole lines above (bit 7 clear) or from
    // (bit 7 set) the position, in 8-line units.
    if (r.WindowDown == (line >= r.WindowRow * 8))
        return {0, columns};
    // reg 17: on the other lines it covers columns left of (bit 7 clear) or
    // from (bit 7 set) the position, in 2-cell units.
    const int position = r.WindowColumn;
    if (position == 0)
        return r.WindowRight ? WindowSpan{0, columns} : WindowSpan{0, 0};
    if (position > columns)
        return r.WindowRight ? WindowSpan{0, 0} : WindowSpan{0, columns};
    return r.WindowRight ? WindowSpan{position, columns} : WindowSpan{0, position};
}

void DrawWindow(const VdpState& state, LinePosition at, WindowSpan span, LineBuffer& out, LayerOrigins* origins)
{
    const bool doubleHeight = DoubleInterlace(state.Regs);
    const uint32_t line = doubleHeight ? static_cast<uint32_t>(at.Line * 2 + at.Field) : static_cast<uint32_t>(at.Line);
    const uint32_t cellShift = static_cast<uint32_t>(CellShift(state.Regs));
    // The window is not scrolled.
    const uint32_t row = RowAddress(state.Regs, PlaneId::Window, static_cast<int>(line >> cellShift));
    const int rowInCell = static_cast<int>(line & ((1u << cellShift) - 1));
    for (int c = span.Start; c < span.End; ++c) {
        const size_t x = static_cast<size_t>(LineMargin + c * 16);
        DrawColumnPair(state, row + static_cast<uint32_t>(c) * 4, rowInCell, doubleHeight, &out[x], origins, x);
    }
}

}  // namespace vdp
