#include "planearea/Registers.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct PlaneSizeCase {
    int32_t Register16;
    int32_t Width, Height, SizeCode;
    const char* Warnings;
};

constexpr const char* XPair = "   > Warning: The X plane size has been set to a prohibitted value\n"
                              "   > Vistrel will align to the next valid value\n";
constexpr const char* YPair = "   > Warning: The Y plane size has been set to a prohibitted value\n"
                              "   > Vistrel will align to the next valid value\n";

class PlaneSize : public testing::TestWithParam<PlaneSizeCase> {};

TEST_P(PlaneSize, DecodesRegister16)
{
    const PlaneSizeCase& c = GetParam();
    int32_t width = 0, height = 0, code = 0;
    std::string warnings;
    planearea::GetPlaneSize(c.Register16, width, height, code, warnings);
    EXPECT_EQ(width, c.Width);
    EXPECT_EQ(height, c.Height);
    EXPECT_EQ(code, c.SizeCode);
    EXPECT_EQ(warnings, c.Warnings);
}

const std::string XY = std::string(XPair) + YPair;

INSTANTIATE_TEST_SUITE_P(Table, PlaneSize,
                         testing::Values(PlaneSizeCase{0x00, 256, 256, 0, ""}, PlaneSizeCase{0x01, 512, 256, 1, ""},
                                         PlaneSizeCase{0x03, 1024, 256, 3, ""}, PlaneSizeCase{0x10, 256, 512, 4, ""},
                                         PlaneSizeCase{0x11, 512, 512, 5, ""}, PlaneSizeCase{0x13, 1024, 512, 7, ""},
                                         PlaneSizeCase{0x30, 256, 1024, 12, ""}, PlaneSizeCase{0x31, 512, 1024, 13, ""},
                                         PlaneSizeCase{0x33, 1024, 1024, 15, ""},
                                         PlaneSizeCase{0x02, 1024, 256, 3, XPair},
                                         PlaneSizeCase{0x20, 256, 1024, 12, YPair},
                                         PlaneSizeCase{0x22, 1024, 1024, 15, XY.c_str()},
                                         PlaneSizeCase{0x12, 1024, 512, 7, XPair}, PlaneSizeCase{0xCC, 256, 256, 0, ""},
                                         PlaneSizeCase{-1, 1024, 1024, 15, ""}));

struct ColourCase {
    int32_t Lo, Hi, Expected;
};

class Colour : public testing::TestWithParam<ColourCase> {};

TEST_P(Colour, ConvertsCramWord)
{
    std::array<int32_t, 128> cram{};
    cram[10] = GetParam().Lo;
    cram[11] = GetParam().Hi;
    EXPECT_EQ(planearea::GetColour(5, cram), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Colour,
                         testing::Values(ColourCase{0xEE, 0x0E, 0x00E0E0E0}, ColourCase{0x02, 0x00, 0x00000020},
                                         ColourCase{0x20, 0x00, 0x00002000}, ColourCase{0x00, 0x02, 0x00200000},
                                         ColourCase{0x4A, 0x06, 0x006040A0}, ColourCase{0x11, 0xF1, 0},
                                         ColourCase{-1, -1, 0x00E0E0E0}));

TEST(Colour, IndexAbove63NeverLeavesCram)
{
    std::array<int32_t, 128> cram{};
    cram[126] = 0x0E;  // colour 63: red 7
    EXPECT_EQ(planearea::GetColour(63, cram), 0xE0);
    EXPECT_EQ(planearea::GetColour(127, cram), 0xE0);  // taken modulo 64
    EXPECT_EQ(planearea::GetColour(-1, cram), 0xE0);
}

TEST(Backdrop, UsesBits0To5OfRegister7)
{
    std::array<int32_t, 128> cram{};
    cram[2 * 0x25] = 0x0E;
    for (int32_t reg7 : {0x25, 0x65, 0xE5})
        EXPECT_EQ(planearea::GetBackdropColour(reg7, cram), 0xE0) << reg7;
    cram[2 * 63] = 0xE0;
    EXPECT_EQ(planearea::GetBackdropColour(-1, cram), 0xE000);
}

TEST(TableAddresses, UseTheWholeLowByte)
{
    EXPECT_EQ(planearea::PlaneANametableAddress(0x30), 0xC000);
    EXPECT_EQ(planearea::PlaneANametableAddress(0x31), 0x31 * 0x400);
    EXPECT_EQ(planearea::PlaneBNametableAddress(0x07), 0xE000);
    EXPECT_EQ(planearea::HScrollTableAddress(0x3F), 0xFC00);
    EXPECT_EQ(planearea::HScrollTableAddress(-1), 0xFF * 0x400);
    EXPECT_EQ(planearea::PlaneBNametableAddress(0x108), 8 * 0x2000);
}

}  // namespace
