#include "vdp/Registers.h"

namespace vdp {

VdpRegisters DecodeRegisters(const std::array<uint8_t, 24>& raw)
{
    VdpRegisters r;
    r.Raw = raw;
    const auto bit = [&](int reg, int b) { return ((raw[reg] >> b) & 1) != 0; };
    r.LeftColumnBlank = bit(0, 5);
    r.HIntEnabled = bit(0, 4);
    r.FullColour = bit(0, 2);
    r.HvCounterLatch = bit(0, 1);
    r.Vram128k = bit(1, 7);
    r.DisplayOn = bit(1, 6);
    r.VIntEnabled = bit(1, 5);
    r.DmaEnabled = bit(1, 4);
    r.V30 = bit(1, 3);
    r.Mode5 = bit(1, 2);
    r.H40 = bit(12, 0);
    r.ShadowHighlight = bit(12, 3);
    r.Interlace = static_cast<InterlaceMode>((raw[12] >> 1) & 3);
    r.PlaneANametable = static_cast<uint16_t>((raw[2] << 10) & 0xE000);
    r.WindowNametable = static_cast<uint16_t>((raw[3] << 10) & (r.H40 ? 0xF000 : 0xF800));
    r.PlaneBNametable = static_cast<uint16_t>((raw[4] << 13) & 0xE000);
    r.SpriteTable = static_cast<uint16_t>((raw[5] << 9) & (r.H40 ? 0xFC00 : 0xFE00));
    r.HScrollTable = static_cast<uint16_t>((raw[13] << 10) & 0xFC00);
    r.Backdrop = raw[7] & 0x3F;
    r.HIntCounter = raw[10];
    r.ExternalInt = bit(11, 3);
    r.VScroll = bit(11, 2) ? VScrollMode::TwoCell : VScrollMode::FullScreen;
    r.HScroll = static_cast<HScrollMode>(raw[11] & 3);
    r.AutoIncrement = raw[15];
    r.WidthCode = static_cast<PlaneSizeCode>(raw[16] & 3);
    r.HeightCode = static_cast<PlaneSizeCode>((raw[16] >> 4) & 3);
    r.WindowRight = bit(17, 7);
    r.WindowColumn = raw[17] & 0x1F;
    r.WindowDown = bit(18, 7);
    r.WindowRow = raw[18] & 0x1F;
    r.DmaLength = static_cast<uint16_t>(raw[19] | (raw[20] << 8));
    r.DmaSource = static_cast<uint32_t>(raw[21] | (raw[22] << 8) | ((raw[23] & 0x7F) << 16));
    r.DmaType = static_cast<uint8_t>(raw[23] >> 6);
    return r;
}

PlaneGeometry GetPlaneGeometry(const VdpRegisters& regs)
{
    // Width code -> nametable row shift and 2-cell column mask. The prohibited
    // width (code 2) reads as 32 cells whose rows all fold onto row 0.
    static constexpr uint8_t RowShift[4] = {6, 7, 0, 8};
    static constexpr uint8_t ColumnMask[4] = {0x0F, 0x1F, 0x0F, 0x3F};
    // Height code -> line mask; the prohibited height (code 2) masks with 0x2FF.
    static constexpr uint16_t RowMask[4] = {0x0FF, 0x1FF, 0x2FF, 0x3FF};
    const int w = static_cast<int>(regs.WidthCode);
    const int h = static_cast<int>(regs.HeightCode);
    PlaneGeometry g;
    g.RowShift = RowShift[w];
    g.ColumnMask = ColumnMask[w];
    g.RowMask = RowMask[h];
    g.WidthCells = (g.ColumnMask + 1) * 2;
    // A plane never spans more than 8 KiB of nametable: 0x2000 / row bytes.
    const int rowsBy8k = g.RowShift ? (0x2000 >> g.RowShift) : 1;
    const int rowsByMask = (g.RowMask + 1) / 8;
    g.HeightCells = rowsBy8k < rowsByMask ? rowsBy8k : rowsByMask;
    return g;
}

const char* Name(HScrollMode mode)
{
    switch (mode) {
    case HScrollMode::FullScreen: return "full screen";
    case HScrollMode::Prohibited: return "prohibited (first 8 lines)";
    case HScrollMode::PerCell: return "per 8-line cell";
    case HScrollMode::PerLine: return "per line";
    }
    return "";
}

const char* Name(VScrollMode mode) { return mode == VScrollMode::TwoCell ? "per 2-cell column" : "full screen"; }

const char* Name(InterlaceMode mode)
{
    switch (mode) {
    case InterlaceMode::None: return "none";
    case InterlaceMode::Mode1: return "mode 1";
    case InterlaceMode::Prohibited: return "prohibited";
    case InterlaceMode::Mode2: return "mode 2 (double resolution)";
    }
    return "";
}

const char* Name(PlaneSizeCode code)
{
    switch (code) {
    case PlaneSizeCode::Cells32: return "32";
    case PlaneSizeCode::Cells64: return "64";
    case PlaneSizeCode::Prohibited: return "prohibited";
    case PlaneSizeCode::Cells128: return "128";
    }
    return "";
}

}  // namespace vdp
