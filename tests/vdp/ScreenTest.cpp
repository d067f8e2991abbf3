// One small scene per behaviour of the frame, checked on the pixels that show it.
#include "VdpFixture.h"
#include "vdp/Colour.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Pattern 1: pixel x of every row is x + 1; pattern 2: every pixel of row r is r + 1.
void RampPatterns(Scene& s)
{
    s.SetPattern(1, {0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678, 0x12345678});
    s.SetPattern(2, {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x77777777, 0x88888888});
}

// Plane B of 64 x 32 cells: cell (cx, cy) shows tile with palette line cx % 4
// (for columns) or cy % 4 (for rows), so a pixel tells its plane x or y modulo 32.
void ColumnPlane(Scene& s)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            s.SetMapTile(PlaneB, 64, x, y, Entry(1, x % 4));
}
void RowPlane(Scene& s)
{
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            s.SetMapTile(PlaneB, 64, x, y, Entry(2, y % 4));
}
int PlaneMod32(const vdp::Frame& f, int x, int y)
{
    const int v = f.At(x, y);
    return ((v >> 4) & 3) * 8 + (v & 15) - 1;
}

TEST(Screen, DisplayOffAndTheLeftColumnShowTheBackdrop)
{
    Scene s = ChipScene();
    SolidPattern(s, 1, 1);
    FillPlane(s, PlaneB, 64, 32, Entry(1));
    s.Registers[7] = 0x21;
    vdp::Frame f = Render(s);
    EXPECT_EQ(f.Width, 320);
    EXPECT_EQ(f.Height, 224);
    EXPECT_EQ(f.At(0, 0), 1);

    s.Registers[0] |= 0x20;
    f = Render(s);
    EXPECT_EQ(f.At(7, 100), 33);
    EXPECT_EQ(f.At(8, 100), 1);

    s.Registers[1] = 0x04;
    f = Render(s);
    for (uint8_t v : f.Pixels)
        ASSERT_EQ(v, 33);
}

TEST(Screen, HScrollModesReadTheTableAtReg13)
{
    struct Case {
        uint8_t Reg11;
        const char* Mode;
    };
    for (const Case c : {Case{0x00, "full"}, Case{0x01, "prohibited"}, Case{0x02, "cell"}, Case{0x03, "line"}}) {
        Scene s = ChipScene();
        RampPatterns(s);
        ColumnPlane(s);
        s.Registers[11] = c.Reg11;
        for (int row = 0; row < 224; ++row)  // plane B's word of each row: row % 29 + 1
            s.SetWord(HScroll + row * 4 + 2, static_cast<uint16_t>(row % 29 + 1));
        const vdp::Frame f = Render(s);
        for (int y : {0, 5, 7, 8, 13, 100, 223}) {
            const int row = c.Reg11 == 0 ? 0 : c.Reg11 == 1 ? (y & 7) : c.Reg11 == 2 ? (y & ~7) : y;
            const int scroll = row % 29 + 1;
            EXPECT_EQ(PlaneMod32(f, 0, y), (32 - scroll) % 32) << c.Mode << " line " << y;
        }
    }
}

TEST(Screen, VScrollFullAndPerTwoCellColumnWithMaskedVsram)
{
    Scene s = ChipScene();
    RampPatterns(s);
    RowPlane(s);
    s.Vsram[1] = 256 + 10;  // a 32-cell plane wraps at 256 lines
    EXPECT_EQ(PlaneMod32(Render(s), 100, 0), 10);
    s.Vsram[1] = 0xFF8F;  // 11 bits kept: -113, that is line 143 of the plane
    EXPECT_EQ(PlaneMod32(Render(s), 100, 0), 143 % 32);

    s.Registers[11] = 0x04;
    for (int c = 0; c < 20; ++c)
        s.Vsram[static_cast<size_t>(2 * c + 1)] = static_cast<uint16_t>(3 * c + 1);
    const vdp::Frame f = Render(s);
    for (int c = 0; c < 20; ++c)
        EXPECT_EQ(PlaneMod32(f, 16 * c + 4, 0), (3 * c + 1) % 32) << "column " << c;
}

TEST(Screen, PartlyShownLeftColumnUnderTwoCellVScroll)
{
    Scene s = ChipScene();
    RampPatterns(s);
    RowPlane(s);
    s.Registers[11] = 0x04;
    for (int c = 0; c < 20; ++c)
        s.Vsram[static_cast<size_t>(2 * c + 1)] = static_cast<uint16_t>(3 * c + 1);
    s.Vsram[38] = 0x0F;
    s.Vsram[39] = 0x1A;
    s.SetWord(HScroll + 2, 4);  // plane B 4 pixels right: x 0-3 show the partial column
    // H40: the partial column scrolls by VSRAM[38] AND VSRAM[39] = 10
    vdp::Frame f = Render(s);
    EXPECT_EQ(PlaneMod32(f, 0, 0), 10);
    EXPECT_EQ(PlaneMod32(f, 4, 0), 1);
    // H32: it is not scrolled
    s.Registers[12] = 0x00;
    f = Render(s);
    EXPECT_EQ(f.Width, 256);
    EXPECT_EQ(PlaneMod32(f, 0, 0), 0);
    EXPECT_EQ(PlaneMod32(f, 4, 0), 1);
}

TEST(Screen, ProhibitedPlaneWidthFoldsEveryRowOntoRowZero)
{
    Scene s = ChipScene();
    SolidPattern(s, 1, 1);
    SolidPattern(s, 2, 2);
    FillPlane(s, PlaneB, 32, 32, Entry(2));
    for (int x = 0; x < 32; ++x)
        s.SetMapTile(PlaneB, 32, x, 0, Entry(1));
    s.Registers[16] = 0x00;
    EXPECT_EQ(Render(s).At(0, 8), 2);
    s.Registers[16] = 0x02;
    EXPECT_EQ(Render(s).At(0, 8), 1);
    EXPECT_EQ(Render(s).At(0, 200), 1);
}

TEST(Screen, WindowReplacesPlaneAWhereItCovers)
{
    Scene s = ChipScene();
    SolidPattern(s, 1, 1);
    SolidPattern(s, 2, 2);
    SolidPattern(s, 3, 3);
    FillPlane(s, PlaneA, 64, 32, Entry(1));
    FillPlane(s, WindowTable, 64, 32, Entry(2));
    struct Case {
        uint8_t Reg17, Reg18;
        int X, Y, Expected;
    };
    const Case cases[] = {
        {0x02, 0x00, 31, 50, 2},  {0x02, 0x00, 32, 50, 1},  // left of column 2
        {0x82, 0x00, 31, 50, 1},  {0x82, 0x00, 32, 50, 2},  // right from column 2
        {0x00, 0x02, 10, 15, 2},  {0x00, 0x02, 10, 16, 1},  // above line 16
        {0x00, 0x82, 10, 15, 1},  {0x00, 0x82, 10, 16, 2},  // from line 16 down
        {0x15, 0x00, 319, 50, 2}, {0x95, 0x00, 0, 50, 1},   // positions past the screen
        {0x80, 0x00, 0, 50, 2},                             // right from column 0: all
    };
    for (const Case& c : cases) {
        s.Registers[17] = c.Reg17;
        s.Registers[18] = c.Reg18;
        EXPECT_EQ(Render(s).At(c.X, c.Y), c.Expected) << int(c.Reg17) << " " << int(c.Reg18);
    }
}

TEST(Screen, LayersLeftOutByPriorityEachSideOfTheWindow)
{
    Scene s = ChipScene();
    s.Registers[7] = 5;      // backdrop colour 5
    s.Registers[17] = 0x02;  // window on columns 0-1: x 0-31
    for (int c = 1; c <= 4; ++c)
        SolidPattern(s, c, static_cast<uint32_t>(c));
    FillPlane(s, PlaneA, 64, 32, Entry(1, 0, true));  // high
    FillPlane(s, WindowTable, 64, 32, Entry(2));      // low
    FillPlane(s, PlaneB, 64, 32, Entry(3));           // low
    SetSprite(s, 0, 200, 40, 1, 1, 0, Entry(4, 0, true));
    using Layer = bool vdp::LayerMask::*;
    struct Case {
        std::vector<Layer> Hidden;
        int X, Expected;
    };
    const Case cases[] = {
        {{}, 31, 2},
        {{}, 32, 1},
        {{}, 200, 4},
        {{&vdp::LayerMask::Window}, 31, 3},
        {{&vdp::LayerMask::Window}, 32, 1},
        {{&vdp::LayerMask::PlaneAHigh}, 31, 2},
        {{&vdp::LayerMask::PlaneAHigh}, 32, 3},
        {{&vdp::LayerMask::PlaneALow}, 100, 1},
        {{&vdp::LayerMask::Window, &vdp::LayerMask::PlaneBLow}, 0, 5},
        {{&vdp::LayerMask::Window, &vdp::LayerMask::PlaneBLow, &vdp::LayerMask::Backdrop}, 0, vdp::NoPixel},
        {{&vdp::LayerMask::PlaneAHigh, &vdp::LayerMask::PlaneBLow, &vdp::LayerMask::Backdrop}, 319, vdp::NoPixel},
        {{&vdp::LayerMask::PlaneAHigh, &vdp::LayerMask::PlaneBLow, &vdp::LayerMask::Backdrop}, 31, 2},
        {{&vdp::LayerMask::Window, &vdp::LayerMask::Backdrop}, 8, 3},
        {{&vdp::LayerMask::SpritesLow}, 200, 4},
        {{&vdp::LayerMask::SpritesHigh}, 200, 1},
        {{&vdp::LayerMask::SpritesHigh, &vdp::LayerMask::PlaneAHigh, &vdp::LayerMask::Backdrop}, 207, 3},
    };
    for (const Case& c : cases) {
        vdp::LayerMask mask;
        for (Layer layer : c.Hidden)
            mask.*layer = false;
        EXPECT_EQ(Render(s, mask).At(c.X, 40), c.Expected) << c.Hidden.size() << " hidden, x " << c.X;
    }
}

TEST(Screen, WindowRowsAre64CellsInH40And32InH32AndH40IgnoresReg3Bit1)
{
    Scene s = ChipScene();
    SolidPattern(s, 3, 3);
    SolidPattern(s, 4, 4);
    s.Registers[18] = 0x1F;  // window over the top 31 rows
    s.Registers[3] = 0x3E;
    s.SetMapTile(WindowTable, 64, 0, 1, Entry(3));
    s.SetMapTile(WindowTable, 32, 0, 1, Entry(4));
    EXPECT_EQ(Render(s).At(0, 8), 3);
    s.Registers[12] = 0x00;  // H32: reg 3 bit 1 counts, 0xF800
    s.SetMapTile(0xF800, 32, 0, 1, Entry(4));
    EXPECT_EQ(Render(s).At(0, 8), 4);
}

TEST(Screen, WindowBugRepeatsTheFirstWholeColumnOfPlaneA)
{
    Scene s = ChipScene();
    for (int c = 1; c <= 15; ++c)
        SolidPattern(s, c, static_cast<uint32_t>(c));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            s.SetMapTile(PlaneA, 64, x, y, Entry(x % 15 + 1));
    s.Registers[17] = 0x02;  // window on columns 0-1
    s.SetWord(HScroll, 4);   // plane A 4 pixels right
    const vdp::Frame f = Render(s);
    EXPECT_EQ(f.At(32, 40), 6);  // partial column: cells 4 and 5 again, not 2 and 3
    EXPECT_EQ(f.At(36, 40), 5);  // first whole column: cells 4 and 5
}

class Sprite : public testing::Test {
protected:
    void SetUp() override
    {
        s = ChipScene();
        for (int c = 1; c <= 15; ++c)
            SolidPattern(s, c, static_cast<uint32_t>(c));
    }
    Scene s;
};

TEST_F(Sprite, CellsLaidOutColumnByColumnWithFlipsAndPalette)
{
    struct Case {
        bool H, V;
        int TopLeft, BottomLeft, TopRight;
    };
    for (const Case c : {Case{false, false, 1, 2, 3}, Case{true, false, 3, 4, 1}, Case{false, true, 2, 1, 4}}) {
        SetSprite(s, 0, 10, 20, 2, 2, 0, Entry(1, 1, false, c.H, c.V));
        const vdp::Frame f = Render(s);
        EXPECT_EQ(f.At(10, 20), 16 + c.TopLeft);
        EXPECT_EQ(f.At(10, 28), 16 + c.BottomLeft);
        EXPECT_EQ(f.At(18, 20), 16 + c.TopRight);
        EXPECT_EQ(f.At(9, 20), 0);
        EXPECT_EQ(f.At(26, 20), 0);
    }
}

TEST_F(Sprite, LinkOrderFromSpriteZeroAndTheEarlierSpriteWins)
{
    SetSprite(s, 0, 10, 10, 1, 1, 2, Entry(1));
    SetSprite(s, 2, 14, 10, 1, 1, 0, Entry(2));
    SetSprite(s, 1, 40, 10, 1, 1, 0, Entry(3));  // not in the link list
    const vdp::Frame f = Render(s);
    EXPECT_EQ(f.At(14, 10), 1);
    EXPECT_EQ(f.At(20, 10), 2);
    EXPECT_EQ(f.At(40, 10), 0);
}

TEST_F(Sprite, PriorityAgainstThePlanes)
{
    FillPlane(s, PlaneA, 64, 32, Entry(5, 0, true));
    FillPlane(s, PlaneB, 64, 32, Entry(6, 0, false));
    SetSprite(s, 0, 10, 10, 1, 1, 1, Entry(1, 0, false));
    SetSprite(s, 1, 30, 10, 1, 1, 0, Entry(2, 0, true));
    const vdp::Frame f = Render(s);
    EXPECT_EQ(f.At(10, 10), 5);  // high plane A over a low sprite
    EXPECT_EQ(f.At(30, 10), 2);  // a high sprite over everything
    s.SetWord(PlaneA, 0);
    FillPlane(s, PlaneA, 64, 32, Entry(0, 0, true));  // high but transparent
    EXPECT_EQ(Render(s).At(10, 10), 1);
}

TEST_F(Sprite, LineLimitsH40AndH32)
{
    for (const bool h40 : {true, false}) {
        s.Registers[12] = h40 ? 0x81 : 0x00;
        const int limit = h40 ? 20 : 16;
        for (int n = 0; n <= limit; ++n)
            SetSprite(s, n, n * 8, 0, 1, 1, n + 1, Entry(1));
        const vdp::Frame f = Render(s);
        EXPECT_EQ(f.At((limit - 1) * 8, 0), 1) << h40;
        EXPECT_EQ(f.At(limit * 8, 0), 0) << "sprite past the line limit, h40 " << h40;
    }
}

TEST_F(Sprite, PixelLimitCutsTheLastSpriteByWholeCells)
{
    int n = 0;
    for (; n < 9; ++n)  // 9 x 32 = 288 pixels, off to the right of what is checked
        SetSprite(s, n, 200, 0, 4, 1, n + 1, Entry(1));
    SetSprite(s, 9, 0, 0, 2, 1, 10, Entry(2));    // 304
    SetSprite(s, 10, 20, 0, 3, 1, 11, Entry(3));  // 328: 16 of its 24 pixels
    SetSprite(s, 11, 60, 0, 1, 1, 0, Entry(4));   // past the limit
    const vdp::Frame f = Render(s);
    EXPECT_EQ(f.At(27, 0), 3);  // its cells show tiles 3 and 4; tile 5 is cut
    EXPECT_EQ(f.At(35, 0), 4);
    EXPECT_EQ(f.At(36, 0), 0);
    EXPECT_EQ(f.At(60, 0), 0);
    EXPECT_EQ(f.At(60, 8), 0);
}

TEST_F(Sprite, MaskingByASpriteAtXZero)
{
    SetSprite(s, 0, 50, 0, 1, 1, 1, Entry(1));
    SetSprite(s, 1, -128, 0, 1, 1, 2, Entry(2));  // raw x = 0
    SetSprite(s, 2, 100, 0, 1, 1, 0, Entry(3));
    EXPECT_EQ(Render(s).At(100, 0), 0);
    // a masking sprite first on the line masks nothing
    SetSprite(s, 0, -128, 0, 1, 1, 1, Entry(1));
    SetSprite(s, 1, 50, 0, 1, 1, 2, Entry(2));
    EXPECT_EQ(Render(s).At(100, 0), 3);
}

TEST_F(Sprite, MaskingCarriesOverFromALineThatHitThePixelLimit)
{
    int n = 0;
    for (; n < 10; ++n)  // 320 pixels on lines 0-7
        SetSprite(s, n, 0, 0, 4, 1, n + 1, Entry(1));
    SetSprite(s, 10, -128, 8, 1, 1, 11, Entry(2));
    SetSprite(s, 11, 100, 8, 1, 2, 0, Entry(3));
    const vdp::Frame f = Render(s);
    EXPECT_EQ(f.At(100, 8), 0);  // the line after the limit: masked
    EXPECT_EQ(f.At(100, 9), 3);  // the line after that: not
}

TEST_F(Sprite, RowByRowTheLineRendererCarriesMaskingAndDrawsTheStateAsItStands)
{
    // The pixel-limit line above masks line 8, as in the whole frame.
    for (int n = 0; n < 10; ++n)
        SetSprite(s, n, 0, 0, 4, 1, n + 1, Entry(1));
    SetSprite(s, 10, -128, 8, 1, 1, 11, Entry(2));
    SetSprite(s, 11, 100, 8, 1, 2, 0, Entry(3));
    auto state = StateOf(s);
    vdp::Frame whole, rows;
    vdp::RenderFrame(*state, whole);
    vdp::LineRenderer renderer;
    renderer.Begin(*state, rows);
    ASSERT_EQ(rows.Width, whole.Width);
    ASSERT_EQ(rows.Height, whole.Height);
    for (int y = 0; y < rows.Height; ++y)
        renderer.DrawRow(*state, y);
    EXPECT_EQ(rows.Pixels, whole.Pixels);
    EXPECT_EQ(rows.At(100, 8), 0);
    EXPECT_EQ(rows.At(100, 9), 3);
    // A sprite moved in VRAM between lines shows once the table is read again.
    renderer.Begin(*state, rows);
    for (int y = 0; y < rows.Height; ++y) {
        if (y == 50) {
            SetSprite(s, 11, 200, 60, 1, 1, 0, Entry(3));
            state = StateOf(s);
            renderer.ReloadSprites(*state);
        }
        if (y == 150)
            state->Regs.Backdrop = 5;  // reg 7 written during the frame
        renderer.DrawRow(*state, y);
    }
    EXPECT_EQ(rows.At(100, 9), 3);   // drawn before the move
    EXPECT_EQ(rows.At(200, 60), 3);  // after it
    EXPECT_EQ(rows.At(300, 149), 0);
    EXPECT_EQ(rows.At(300, 150), 5);
}

TEST(ShadowHighlight, PlanesOperatorsAndTheBackdrop)
{
    Scene s = ChipScene();
    for (int c = 1; c <= 15; ++c)
        SolidPattern(s, c, static_cast<uint32_t>(c));
    s.Registers[12] |= 0x08;
    s.Registers[7] = 0x21;
    // columns: low B, high B, transparent low planes
    for (int y = 0; y < 32; ++y) {
        s.SetMapTile(PlaneB, 64, 0, y, Entry(1, 0, false));
        s.SetMapTile(PlaneB, 64, 1, y, Entry(1, 0, true));
    }
    struct Case {
        int X;
        uint16_t Sprite;
        int Expected;
        const char* What;
    };
    const Case cases[] = {
        {0, 0, 1 + 64, "low plane: shadowed"},
        {8, 0, 1, "high plane: normal"},
        {16, 0, 33 + 64, "backdrop under low planes: shadowed"},
        {0, Entry(2, 0, false), 2 + 64, "low sprite over a low plane: shadowed"},
        {0, Entry(2, 0, true), 2, "high sprite: normal"},
        {0, Entry(14, 0, false), 14, "quirk: colour 14 of lines 0-2 is never shadowed"},
        {8, Entry(15, 3, true), 1 + 64, "colour 15 of line 3 shadows"},
        {8, Entry(14, 3, true), 1 + 128, "colour 14 of line 3 highlights"},
        {8, Entry(15, 3, false), 1, "a low operator under a high plane does nothing"},
        {0, Entry(14, 3, false), 1, "highlight over a shadow: normal"},
        {16, Entry(14, 3, false), 33, "highlight over the shadowed backdrop"},
        {16, Entry(15, 3, true), 33 + 64, "shadow operator on the backdrop"},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < 32; ++y)
            s.SetMapTile(PlaneB, 64, 2, y, 0);
        s.SetWord(Sprites, 0);  // no sprite unless the case sets one
        s.SetWord(Sprites + 2, 0);
        if (c.Sprite)
            SetSprite(s, 0, c.X, 40, 1, 1, 0, c.Sprite);
        EXPECT_EQ(Render(s).At(c.X, 40), c.Expected) << c.What;
    }
}

TEST(Interlace, Mode2DoublesCellsScrollAndSpritesInHalfLines)
{
    Scene s = ChipScene();
    s.Registers[12] = 0x87;
    SolidPattern(s, 2, 1);  // cell 1 of 8 x 16: patterns 2 and 3
    SolidPattern(s, 3, 2);
    SolidPattern(s, 8, 3);  // cell 4: patterns 8 and 9
    SolidPattern(s, 9, 4);
    FillPlane(s, PlaneB, 64, 32, Entry(1));
    SetSprite(s, 0, 100, 5 + 128, 1, 1, 0, Entry(4));  // 10-bit Y: 256 + 5 is frame row 5
    vdp::Frame f = Render(s);
    ASSERT_EQ(f.Height, 448);
    EXPECT_EQ(f.At(0, 7), 1);  // field 1, line 3
    EXPECT_EQ(f.At(0, 8), 2);  // field 0, line 4
    EXPECT_EQ(f.At(100, 4), 1);
    EXPECT_EQ(f.At(100, 5), 3);
    EXPECT_EQ(f.At(100, 13), 4);
    EXPECT_EQ(f.At(100, 21), 1);
    s.Vsram[1] = 8;  // half lines
    f = Render(s);
    EXPECT_EQ(f.At(0, 0), 2);
}

TEST(Palette, LevelsOnTheFifteenStepScale)
{
    Scene s = ChipScene();
    s.Colours[1] = 0x0F22;  // kept bits: 0x0E22, levels r 1, g 1, b 7
    s.Colours[2] = Scene::Colour(3, 0, 7);
    const auto palette = vdp::FramePalette(*StateOf(s));
    EXPECT_EQ(palette[1], (vdp::Rgb{36, 36, 255}));
    EXPECT_EQ(palette[64 + 1], (vdp::Rgb{18, 18, 128}));
    EXPECT_EQ(palette[128 + 1], (vdp::Rgb{146, 146, 255}));
    EXPECT_EQ(palette[2], (vdp::Rgb{109, 0, 255}));
    EXPECT_EQ(palette[128 + 2], (vdp::Rgb{182, 128, 255}));
}

}  // namespace

// Frame pixel values: CRAM index + 64 shadowed, + 128 highlighted, both ways.
TEST(Screen, PixelValuesCarryTheirShade)
{
    using vdp::Intensity;
    const struct {
        uint8_t Value;
        uint8_t Index;
        Intensity Shade;
    } cases[] = {
        {0, 0, Intensity::Normal},    {63, 63, Intensity::Normal},    {64, 0, Intensity::Shadow},
        {127, 63, Intensity::Shadow}, {128, 0, Intensity::Highlight}, {191, 63, Intensity::Highlight},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vdp::PixelShade(c.Value), c.Shade) << int{c.Value};
        EXPECT_EQ(vdp::PixelValue(c.Index, c.Shade), c.Value) << int{c.Value};
    }
    EXPECT_EQ(vdp::PixelShade(vdp::NoPixel), Intensity::Normal);  // a left-out backdrop
    // The frame palette follows the same values.
    vdp::VdpState state;
    state.Cram[5] = 0x000E;
    const std::array<vdp::Rgb, 192> palette = vdp::FramePalette(state);
    EXPECT_EQ(palette[64 + 5], vdp::CramColour(0x000E, state.Regs.FullColour, Intensity::Shadow));
    EXPECT_EQ(palette[128 + 5], vdp::CramColour(0x000E, state.Regs.FullColour, Intensity::Highlight));
}
