#include "vdp/Geometry.h"

namespace vdp {

const char* Name(PlaneId plane)
{
    switch (plane) {
    case PlaneId::A: return "plane A";
    case PlaneId::B: return "plane B";
    case PlaneId::Window: return "window";
    }
    return "";
}

NametableLayout GetNametableLayout(const VdpRegisters& r, PlaneId plane)
{
    if (plane == PlaneId::Window)
        return {r.WindowNametable, r.H40 ? 64 : 32, 32, r.H40 ? 7 : 6};
    const PlaneGeometry g = GetPlaneGeometry(r);
    return {plane == PlaneId::A ? r.PlaneANametable : r.PlaneBNametable, g.WidthCells, (g.RowMask + 1) / 8, g.RowShift};
}

uint32_t RowAddress(const VdpRegisters& r, PlaneId plane, int cellRow)
{
    const uint32_t row = static_cast<uint32_t>(cellRow);
    if (plane == PlaneId::Window)
        return r.WindowNametable | WindowRowOffset(row, r.H40);
    return (plane == PlaneId::A ? r.PlaneANametable : r.PlaneBNametable) +
           PlaneRowOffset(row, GetPlaneGeometry(r).RowShift);
}

uint32_t EntryAddress(const VdpRegisters& r, PlaneId plane, int cellX, int cellY)
{
    return (RowAddress(r, plane, cellY) + static_cast<uint32_t>(cellX) * 2) & 0xFFFF;
}

PlaneSize WholePlaneSize(const VdpRegisters& r, PlaneId plane)
{
    const NametableLayout layout = GetNametableLayout(r, plane);
    return {layout.WidthCells * 8, layout.HeightCells * CellLines(r)};
}

}  // namespace vdp
