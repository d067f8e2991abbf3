// Plane and window geometry as the chip addresses the nametables: cell
// height, pattern addresses, nametable rows and the size of a whole plane.
#pragma once

#include "vdp/Registers.h"

#include <cstdint>

namespace vdp {

enum class PlaneId : uint8_t { A, B, Window };
const char* Name(PlaneId plane);

// Lines of a cell: 8, or 16 in interlace mode 2 (reg 12 bits 2-1 = 3).
inline int CellLines(const VdpRegisters& r) { return DoubleInterlace(r) ? 16 : 8; }
inline int CellShift(const VdpRegisters& r) { return DoubleInterlace(r) ? 4 : 3; }

// Plane lines as the chip masks them: reg 16's line mask, with the half-line
// bit below it in interlace mode 2.
constexpr uint32_t PlaneLineMask(uint32_t rowMask, bool doubleHeight)
{
    return doubleHeight ? (rowMask << 1) | 1u : rowMask;
}
inline uint32_t PlaneLineMask(const VdpRegisters& r)
{
    return PlaneLineMask(GetPlaneGeometry(r).RowMask, DoubleInterlace(r));
}

// VRAM address of the pattern a nametable entry or sprite names (bits 10-0):
// 32 bytes a pattern; 64 in interlace mode 2, where tile bit 10 falls off.
// With cellShift = CellShift(r): 4 << cellShift bytes a pattern, cut to 16 bits.
constexpr uint32_t PatternAddressAt(uint32_t entry, int cellShift) { return (entry << (cellShift + 2)) & 0xFFFF; }
inline uint32_t PatternAddress(const VdpRegisters& r, uint16_t entry) { return PatternAddressAt(entry, CellShift(r)); }
// Patterns VRAM holds: 2048 of 8 x 8, or 1024 of 8 x 16 in interlace mode 2.
inline int PatternCount(const VdpRegisters& r) { return 65536 / (CellLines(r) * 4); }

// Offset of nametable row `cellRow` of plane A or B: rows of 2 x width
// bytes, and a plane spans at most 8 KiB, so rows past it repeat.
constexpr uint32_t PlaneRowOffset(uint32_t cellRow, int rowShift) { return (cellRow << rowShift) & 0x1FC0; }
// The window's rows are 64 cells (128 bytes) in H40, 32 in H32, OR'd into reg 3's base.
constexpr uint32_t WindowRowOffset(uint32_t cellRow, bool h40) { return cellRow << (h40 ? 7 : 6); }

// A nametable as the chip addresses it: plane A and B are 32, 64 or 128
// cells wide and (reg 16 line mask + 1) / 8 rows high, the rows past 8 KiB
// repeating the first ones; the window is 64 cells wide in H40, 32 in H32,
// and 32 rows high.
struct NametableLayout {
    uint32_t Base = 0;  // reg 2, 4 or 3
    int WidthCells = 0, HeightCells = 0;
    int RowShift = 0;  // log2 of a row's bytes; 0 when every row folds onto row 0
};
NametableLayout GetNametableLayout(const VdpRegisters& r, PlaneId plane);
uint32_t RowAddress(const VdpRegisters& r, PlaneId plane, int cellRow);
uint32_t EntryAddress(const VdpRegisters& r, PlaneId plane, int cellX, int cellY);

// A whole plane in pixels: its cells times 8 x CellLines.
struct PlaneSize {
    int Width = 0, Height = 0;
};
PlaneSize WholePlaneSize(const VdpRegisters& r, PlaneId plane);

}  // namespace vdp
