#include "vdp/Registers.h"

#include <cstdio>

namespace vdp {

namespace {

std::string Flag(const char* name, bool on) { return std::string(name) + (on ? " on" : " off"); }

std::vector<std::string> Fields(const VdpRegisters& r, int n)
{
    using std::to_string;
    switch (n) {
    case 0:
        return {Flag("left column blank", r.LeftColumnBlank), Flag("H-interrupt", r.HIntEnabled),
                Flag("full colour", r.FullColour), Flag("HV counter latch", r.HvCounterLatch)};
    case 1:
        return {Flag("128 KiB VRAM", r.Vram128k),
                Flag("display", r.DisplayOn),
                Flag("V-interrupt", r.VIntEnabled),
                Flag("DMA", r.DmaEnabled),
                r.V30 ? "240 lines (30 rows)" : "224 lines (28 rows)",
                r.Mode5 ? "mode 5" : "mode 4"};
    case 2: return {Hex(r.PlaneANametable, 4)};
    case 3: return {Hex(r.WindowNametable, 4)};
    case 4: return {Hex(r.PlaneBNametable, 4)};
    case 5: return {Hex(r.SpriteTable, 4)};
    case 7: return {"palette line " + to_string(r.Backdrop >> 4), "colour " + to_string(r.Backdrop & 15)};
    // The counter reloads from reg 10 and the interrupt comes when it passes 0.
    case 10: return {"every " + to_string(r.HIntCounter + 1) + " lines"};
    case 11:
        return {Flag("external interrupt", r.ExternalInt), std::string("V-scroll ") + Name(r.VScroll),
                std::string("H-scroll ") + Name(r.HScroll)};
    case 12:
        return {r.H40 ? "40 cells wide" : "32 cells wide", Flag("shadow/highlight", r.ShadowHighlight),
                std::string("interlace ") + Name(r.Interlace)};
    case 13: return {Hex(r.HScrollTable, 4)};
    case 15: return {to_string(r.AutoIncrement) + " bytes"};
    case 16: return {std::string(Name(r.WidthCode)) + " x " + Name(r.HeightCode) + " cells"};
    case 17: return {std::string(r.WindowRight ? "right of" : "left of") + " column " + to_string(r.WindowColumn * 2)};
    case 18: return {std::string(r.WindowDown ? "below" : "above") + " row " + to_string(r.WindowRow)};
    case 20: return {"length " + to_string(r.DmaLength) + " words"};
    case 23: return {"source " + Hex(r.DmaSource * 2, 6), "type " + to_string(r.DmaType)};
    default: return {};
    }
}

const char* RegisterName(int n)
{
    static const char* const Names[24] = {"mode 1",
                                          "mode 2",
                                          "plane A nametable",
                                          "window nametable",
                                          "plane B nametable",
                                          "sprite table",
                                          "unused",
                                          "backdrop colour",
                                          "unused",
                                          "unused",
                                          "H-interrupt counter",
                                          "mode 3",
                                          "mode 4",
                                          "H-scroll table",
                                          "unused",
                                          "auto-increment",
                                          "plane size",
                                          "window H position",
                                          "window V position",
                                          "DMA length low",
                                          "DMA length high",
                                          "DMA source low",
                                          "DMA source middle",
                                          "DMA source high"};
    return Names[n];
}

}  // namespace

std::string RegisterDescription::Meaning() const
{
    std::string out;
    for (const std::string& field : Fields)
        out += (out.empty() ? "" : ", ") + field;
    return out;
}

std::vector<RegisterDescription> DescribeRegisters(const VdpRegisters& regs)
{
    std::vector<RegisterDescription> out;
    for (int n = 0; n < 24; ++n)
        out.push_back({n, RegisterName(n), regs.Raw[static_cast<size_t>(n)], Fields(regs, n)});
    return out;
}

}  // namespace vdp
