// The register decode as a table: register values in, fields out.
#include "vdp/Registers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using vdp::VdpRegisters;

struct Row {
    std::vector<std::pair<int, uint8_t>> Set;  // register, value
    const char* Field;
    std::function<int(const VdpRegisters&)> Get;
    int Expected;
};

TEST(Registers, DecodeTable)
{
    const std::vector<Row> rows = {
        {{{0, 0x20}}, "left column blank", [](auto& r) { return r.LeftColumnBlank; }, 1},
        {{{0, 0x04}}, "full colour", [](auto& r) { return r.FullColour; }, 1},
        {{{1, 0x40}}, "display on", [](auto& r) { return r.DisplayOn; }, 1},
        {{{1, 0x08}}, "V30", [](auto& r) { return r.V30; }, 1},
        {{{1, 0x04}}, "mode 5", [](auto& r) { return r.Mode5; }, 1},
        {{{2, 0xFF}}, "plane A: bits 5-3", [](auto& r) { return r.PlaneANametable; }, 0xE000},
        {{{2, 0x08}}, "plane A 0x2000", [](auto& r) { return r.PlaneANametable; }, 0x2000},
        {{{3, 0x3E}}, "window H32: bits 5-1", [](auto& r) { return r.WindowNametable; }, 0xF800},
        {{{3, 0x3E}, {12, 0x81}}, "window H40 ignores bit 1", [](auto& r) { return r.WindowNametable; }, 0xF000},
        {{{4, 0xFF}}, "plane B: bits 2-0", [](auto& r) { return r.PlaneBNametable; }, 0xE000},
        {{{5, 0x7F}}, "sprites H32: bits 6-0", [](auto& r) { return r.SpriteTable; }, 0xFE00},
        {{{5, 0x7F}, {12, 0x01}}, "sprites H40 ignore bit 0", [](auto& r) { return r.SpriteTable; }, 0xFC00},
        {{{7, 0xFF}}, "backdrop bits 5-0", [](auto& r) { return r.Backdrop; }, 0x3F},
        {{{11, 0x04}}, "2-cell V-scroll", [](auto& r) { return static_cast<int>(r.VScroll); }, 1},
        {{{11, 0x01}}, "H-scroll prohibited 01", [](auto& r) { return static_cast<int>(r.HScroll); }, 1},
        {{{11, 0x02}}, "H-scroll per cell", [](auto& r) { return static_cast<int>(r.HScroll); }, 2},
        {{{11, 0x03}}, "H-scroll per line", [](auto& r) { return static_cast<int>(r.HScroll); }, 3},
        {{{12, 0x01}}, "H40 from RS1", [](auto& r) { return r.H40; }, 1},
        {{{12, 0x80}}, "RS0 alone is H32", [](auto& r) { return r.H40; }, 0},
        {{{12, 0x08}}, "shadow/highlight", [](auto& r) { return r.ShadowHighlight; }, 1},
        {{{12, 0x02}}, "interlace mode 1", [](auto& r) { return static_cast<int>(r.Interlace); }, 1},
        {{{12, 0x04}}, "interlace prohibited", [](auto& r) { return static_cast<int>(r.Interlace); }, 2},
        {{{12, 0x06}}, "interlace mode 2", [](auto& r) { return static_cast<int>(r.Interlace); }, 3},
        {{{13, 0xFF}}, "H-scroll table bits 5-0", [](auto& r) { return r.HScrollTable; }, 0xFC00},
        {{{16, 0x31}}, "width code", [](auto& r) { return static_cast<int>(r.WidthCode); }, 1},
        {{{16, 0x31}}, "height code", [](auto& r) { return static_cast<int>(r.HeightCode); }, 3},
        {{{17, 0x9F}}, "window right", [](auto& r) { return r.WindowRight; }, 1},
        {{{17, 0x9F}}, "window column", [](auto& r) { return r.WindowColumn; }, 31},
        {{{18, 0x85}}, "window down", [](auto& r) { return r.WindowDown; }, 1},
        {{{18, 0x85}}, "window row", [](auto& r) { return r.WindowRow; }, 5},
        {{{19, 0x34}, {20, 0x12}}, "DMA length", [](auto& r) { return r.DmaLength; }, 0x1234},
        {{{21, 0x56}, {22, 0x34}, {23, 0xD2}},
         "DMA source",
         [](auto& r) { return static_cast<int>(r.DmaSource); },
         0x523456},
        {{{23, 0xD2}}, "DMA type", [](auto& r) { return r.DmaType; }, 3},
    };
    for (const Row& row : rows) {
        std::array<uint8_t, 24> raw{};
        for (auto [reg, value] : row.Set)
            raw[static_cast<size_t>(reg)] = value;
        EXPECT_EQ(row.Get(vdp::DecodeRegisters(raw)), row.Expected) << row.Field;
    }
}

TEST(Registers, PlaneGeometryAsTheChipAddressesIt)
{
    struct Case {
        uint8_t Reg16;
        int Width, Height;
        int RowShift, ColumnMask, RowMask;
    };
    const Case cases[] = {
        {0x00, 32, 32, 6, 0x0F, 0x0FF},
        {0x01, 64, 32, 7, 0x1F, 0x0FF},
        {0x03, 128, 32, 8, 0x3F, 0x0FF},
        {0x10, 32, 64, 6, 0x0F, 0x1FF},
        {0x11, 64, 64, 7, 0x1F, 0x1FF},
        {0x30, 32, 128, 6, 0x0F, 0x3FF},
        // 128 x 128 reaches only 32 rows: a plane spans 8 KiB of nametable
        {0x33, 128, 32, 8, 0x3F, 0x3FF},
        // prohibited width: 32 cells whose rows fold onto row 0; prohibited height masks with 0x2FF
        {0x02, 32, 1, 0, 0x0F, 0x0FF},
        {0x20, 32, 96, 6, 0x0F, 0x2FF},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 24> raw{};
        raw[16] = c.Reg16;
        const vdp::PlaneGeometry g = vdp::GetPlaneGeometry(vdp::DecodeRegisters(raw));
        EXPECT_EQ(g.WidthCells, c.Width) << int(c.Reg16);
        EXPECT_EQ(g.HeightCells, c.Height) << int(c.Reg16);
        EXPECT_EQ(g.RowShift, c.RowShift) << int(c.Reg16);
        EXPECT_EQ(g.ColumnMask, c.ColumnMask) << int(c.Reg16);
        EXPECT_EQ(g.RowMask, c.RowMask) << int(c.Reg16);
    }
}

}  // namespace
