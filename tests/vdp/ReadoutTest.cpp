#include "vdp/Readout.h"
#include "SaveStateBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vdp;

namespace {

constexpr int PlaneA = 0xC000, PlaneB = 0xE000, Window = 0xB000, Sprites = 0xF000, HScroll = 0xFC00;

// H32, 64 x 32 cells. Plane B: tile 1 everywhere in palette line 1, the
// corner cell H-flipped; plane A: one high tile 2 in line 2 at cell (2, 3);
// sprites 0 -> 2 -> 1: 0 shows at (40, 40), 2 stands above the screen, 1
// stands at x = 0 on sprite 0's lines and is masked.
Scene ReadoutScene()
{
    Scene s;
    s.SetPlaneSize(512, 256);
    s.Registers[1] = 0x44;
    s.Registers[2] = PlaneA / 0x400;
    s.Registers[3] = Window / 0x400;
    s.Registers[4] = PlaneB / 0x2000;
    s.Registers[5] = Sprites / 0x200;
    s.Registers[7] = 0x02;
    s.Registers[13] = HScroll / 0x400;
    for (int i = 0; i < 64; ++i)
        s.Colours[static_cast<size_t>(i)] = static_cast<uint16_t>(i * 2);
    s.SetPattern(1, {0x12345678, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111});
    s.SetPattern(2, {0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555, 0x55555555});
    s.SetPattern(3, {0x77777777, 0x77777777, 0x77777777, 0x77777777, 0x77777777, 0x77777777, 0x77777777, 0x77777777});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            s.SetMapTile(PlaneB, 64, x, y, 0x2001);
    s.SetMapTile(PlaneB, 64, 0, 0, 0x2801);
    s.SetMapTile(PlaneA, 64, 2, 3, 0xC002);
    const auto sprite = [&](int n, int y, int link, uint16_t attributes, int x) {
        s.SetWord(Sprites + n * 8, static_cast<uint16_t>(y));
        s.SetWord(Sprites + n * 8 + 2, static_cast<uint16_t>(link));
        s.SetWord(Sprites + n * 8 + 4, attributes);
        s.SetWord(Sprites + n * 8 + 6, static_cast<uint16_t>(x));
    };
    sprite(0, 168, 2, 0x6003, 168);
    sprite(2, 0, 1, 0x6003, 200);
    sprite(1, 168, 0, 0x6003, 0);
    return s;
}

VdpState ToState(const Scene& s)
{
    std::array<uint8_t, 65536> vram{};
    std::copy(s.Vram.begin(), s.Vram.end(), vram.begin());
    return MakeState(s.Registers, vram, s.Colours, s.Vsram);
}

}  // namespace

TEST(ScreenReadout, NamesTheLayerTheCellAndTheColourUnderAPixel)
{
    const VdpState state = ToState(ReadoutScene());
    struct Case {
        int X, Row;
        PixelSource Source;
        uint32_t EntryAddress;
        uint16_t Entry;
        int CellX, CellY, PatternPixel, CramIndex;
        bool HFlip;
    };
    const Case cases[] = {
        {0, 0, PixelSource::PlaneB, 0xE000, 0x2801, 0, 0, 8, 24, true},  // H flip: the row's last pixel
        {7, 0, PixelSource::PlaneB, 0xE000, 0x2801, 0, 0, 1, 17, true},
        {9, 1, PixelSource::PlaneB, 0xE002, 0x2001, 1, 0, 1, 17, false},
        {16, 24, PixelSource::PlaneA, 0xC184, 0xC002, 2, 3, 5, 37, false},
        {23, 31, PixelSource::PlaneA, 0xC184, 0xC002, 2, 3, 5, 37, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.X << ", " << c.Row << ")");
        const ScreenReadout r = ReadScreen(state, c.X, c.Row);
        EXPECT_EQ(r.Source, c.Source);
        ASSERT_TRUE(r.HasCell);
        EXPECT_FALSE(r.HasSprite);
        EXPECT_EQ(r.Cell.EntryAddress, c.EntryAddress);
        EXPECT_EQ(r.Cell.Entry, c.Entry);
        EXPECT_EQ(r.Cell.CellX, c.CellX);
        EXPECT_EQ(r.Cell.CellY, c.CellY);
        EXPECT_EQ(r.Cell.HFlip, c.HFlip);
        EXPECT_EQ(r.Cell.PatternPixel, c.PatternPixel);
        EXPECT_EQ(r.CramIndex, c.CramIndex);
        EXPECT_EQ(r.CramWord, (c.CramIndex * 2) & CramMask);
    }
    const ScreenReadout sprite = ReadScreen(state, 44, 45);
    EXPECT_EQ(sprite.Source, PixelSource::Sprite);
    ASSERT_TRUE(sprite.HasSprite);
    EXPECT_EQ(sprite.Sprite.Number, 0);
    EXPECT_EQ(sprite.Sprite.Address, 0xF000u);
    EXPECT_EQ(sprite.Sprite.Link, 2);
    EXPECT_EQ(sprite.Sprite.PaletteLine, 3);
    EXPECT_EQ(sprite.SpritePatternPixel, 7);
    EXPECT_EQ(sprite.CramIndex, 55);
}

TEST(ScreenReadout, AgreesWithTheFrameOnEveryLayer)
{
    Scene scene = ReadoutScene();
    scene.Registers[12] = 0x08;  // shadow/highlight: the colour must carry the shade
    const VdpState state = ToState(scene);
    Frame frame;
    RenderFrame(state, frame);
    for (int row = 0; row < frame.Height; row += 9)
        for (int x = 0; x < frame.Width; x += 3) {
            const ScreenReadout r = ReadScreen(state, x, row);
            const int shade = r.Shade == Intensity::Shadow ? 64 : r.Shade == Intensity::Highlight ? 128 : 0;
            ASSERT_EQ(r.CramIndex + shade, frame.At(x, row)) << "(" << x << ", " << row << ")";
        }
}

TEST(PixelRecord, EachPixelsRecordGivesBackTheFramesIndexOnEveryLayer)
{
    // The readout scene with the window on the lines from 40 down, holes in
    // plane B where the backdrop shows, a scroll, and sprite 0 over plane A.
    // ScreenToPlane, which draws the screen's outline on Planes, must name
    // the cell the renderer read for every plane pixel shown.
    struct Mode {
        const char* Name;
        uint8_t Reg11, Reg12, Reg17;
    };
    for (const Mode& mode :
         {Mode{"normal", 0, 0x00, 0}, Mode{"shadow/highlight", 0, 0x08, 0}, Mode{"interlace mode 2", 0, 0x06, 0},
          Mode{"2-cell V-scroll, the window bug", 0x04, 0x00, 0x02}}) {
        SCOPED_TRACE(mode.Name);
        Scene scene = ReadoutScene();
        scene.Registers[11] = mode.Reg11;
        scene.Registers[12] = mode.Reg12;
        scene.Registers[17] = mode.Reg17;
        scene.SetWord(HScroll, 3);
        scene.Vsram[2] = 9;
        scene.Vsram[5] = 17;
        if (mode.Reg17)  // plane A right of the window, opaque but for every fifth cell
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x)
                    scene.SetMapTile(PlaneA, 64, x, y, (x + y) % 5 ? 0x4000 | (x % 3 + 1) : 0);
        scene.Registers[18] = 0x85;
        for (int x = 0; x < 32; ++x)
            scene.SetMapTile(Window, 32, x, 5 + x % 4, static_cast<uint16_t>(0x2003 | (x & 1) << 11 | (x & 2) << 11));
        for (int x = 0; x < 64; x += 3)
            scene.SetMapTile(PlaneB, 64, x, 1, 0);
        scene.SetMapTile(PlaneA, 64, 4, 0, 0x4802);
        scene.Vsram[1] = 3;
        scene.SetWord(HScroll + 2, 5);
        if (mode.Reg12 == 0x06) {
            scene.SetWord(Sprites, 256 + 40);    // sprite Y in half lines
            scene.SetWord(Sprites + 4, 0x6001);  // 8 x 16 pattern 1: patterns 2 and 3
        }
        const VdpState state = ToState(scene);
        Frame frame;
        std::vector<PixelRecord> record;
        RenderFrame(state, frame, {}, &record);
        ASSERT_EQ(record.size(), frame.Pixels.size());
        std::set<PixelSource> seen;
        for (int y = 0; y < frame.Height; ++y)
            for (int x = 0; x < frame.Width; ++x) {
                const PixelRecord& p = record[static_cast<size_t>(y * frame.Width + x)];
                seen.insert(p.Source);
                int index = state.Regs.Backdrop;
                if (p.Source != PixelSource::Backdrop) {
                    const uint8_t byte = state.VramByte(p.PatternRow + p.Column / 2u);
                    const int pixel = (p.Column & 1) ? byte & 15 : byte >> 4;
                    ASSERT_EQ(pixel, p.PatternPixel);
                    const uint16_t attributes = p.Source == PixelSource::Sprite
                                                    ? ReadSpriteEntry(state, p.Sprite).Words[2]
                                                    : state.VramWord(p.Entry);
                    index = ((attributes >> 13) & 3) * 16 + pixel;
                }
                if (p.Source == PixelSource::PlaneA || p.Source == PixelSource::PlaneB) {
                    const PlaneId plane = p.Source == PixelSource::PlaneA ? PlaneId::A : PlaneId::B;
                    const PlanePoint at = ScreenToPlane(state, plane, x, y);
                    const CellReadout cell = ReadPlaneCell(state, plane, at.X, at.Y);
                    ASSERT_EQ(cell.EntryAddress, p.Entry) << "(" << x << ", " << y << ") " << Name(p.Source);
                    ASSERT_EQ(cell.PatternPixel, p.PatternPixel) << "(" << x << ", " << y << ")";
                }
                const int shade = p.Shade == Intensity::Shadow ? 64 : p.Shade == Intensity::Highlight ? 128 : 0;
                ASSERT_EQ(index + shade, frame.At(x, y)) << "(" << x << ", " << y << ") " << Name(p.Source);
                ASSERT_EQ(p.CramIndex, index);
            }
        EXPECT_EQ(seen.size(), 5u);
    }
}

TEST(ScreenToPlane, FollowsEachScrollModeAndQuirk)
{
    struct Case {
        const char* Name;
        uint8_t Reg11, Reg12, Reg17;
        int HScrollLine;                // the table row that gets the H-scroll word
        uint16_t HScroll;               // for the plane asked about
        std::array<uint16_t, 4> Vsram;  // entries 0-3; 38 and 39 hold 0x0F and 0x1C
        PlaneId Plane;
        int X, Row, PlaneX, PlaneY;
    };
    const Case cases[] = {
        {"full screen, moved right 8 and up 4", 0, 0, 0, 0, 8, {0, 4, 0, 0}, PlaneId::B, 0, 0, 504, 4},
        {"full screen, past the wrap", 0, 0, 0, 0, 8, {0, 4, 0, 0}, PlaneId::B, 8, 0, 0, 4},
        {"per line, line 5 moved left 3", 3, 0, 0, 5, 0xFFFD, {0, 4, 0, 0}, PlaneId::B, 0, 5, 3, 9},
        {"2-cell V-scroll, column 1", 4, 0, 0, 0, 0, {0, 0, 0, 16}, PlaneId::B, 16, 0, 16, 16},
        {"2-cell V-scroll, column 0", 4, 0, 0, 0, 0, {0, 0, 0, 16}, PlaneId::B, 15, 0, 15, 0},
        {"H40 left column: VSRAM 38 AND 39", 4, 0x81, 0, 0, 4, {0, 0, 0, 0}, PlaneId::B, 0, 0, 508, 12},
        {"H32 left column: no V-scroll", 4, 0, 0, 0, 4, {0, 7, 0, 0}, PlaneId::B, 0, 3, 508, 3},
        {"window bug: partly shown column repeats", 0, 0, 2, 0, 4, {0, 0, 0, 0}, PlaneId::A, 32, 0, 44, 0},
        {"right of the partly shown column", 0, 0, 2, 0, 4, {0, 0, 0, 0}, PlaneId::A, 36, 0, 32, 0},
        {"the window is not scrolled", 0, 0, 2, 0, 4, {0, 9, 0, 0}, PlaneId::Window, 7, 9, 7, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene scene = ReadoutScene();
        scene.Registers[11] = c.Reg11;
        scene.Registers[12] = c.Reg12;
        scene.Registers[17] = c.Reg17;
        scene.SetWord(HScroll + c.HScrollLine * 4 + (c.Plane == PlaneId::B ? 2 : 0), c.HScroll);
        std::copy(c.Vsram.begin(), c.Vsram.end(), scene.Vsram.begin());
        scene.Vsram[38] = 0x0F;
        scene.Vsram[39] = 0x1C;
        const PlanePoint p = ScreenToPlane(ToState(scene), c.Plane, c.X, c.Row);
        EXPECT_EQ(p.X, c.PlaneX);
        EXPECT_EQ(p.Y, c.PlaneY);
    }
}

TEST(ScreenOutline, BendsWithTheScrollAndSplitsAtTheWrap)
{
    struct Case {
        const char* Name;
        uint8_t Reg11;
        int FromLine;  // lines from here on get HScroll (per-line mode), else the whole screen
        uint16_t HScroll;
        uint16_t VScroll;  // plane B, full screen
        uint16_t Column1;  // plane B, 2-cell column 1
        std::vector<Segment> Expected;
    };
    const std::vector<Case> cases = {
        {"no scroll: the screen rectangle",
         0,
         0,
         0,
         0,
         0,
         {{0, 0, 0, 224}, {256, 0, 256, 224}, {0, 0, 256, 0}, {0, 224, 256, 224}}},
        {"moved right 8: top and bottom wrap",
         0,
         0,
         8,
         0,
         0,
         {{504, 0, 504, 224},
          {248, 0, 248, 224},
          {504, 0, 512, 0},
          {0, 0, 248, 0},
          {504, 224, 512, 224},
          {0, 224, 248, 224}}},
        {"moved up 40: the sides wrap",
         0,
         0,
         0,
         40,
         0,
         {{0, 40, 0, 256}, {0, 0, 0, 8}, {256, 40, 256, 256}, {256, 0, 256, 8}, {0, 40, 256, 40}, {0, 8, 256, 8}}},
        {"per line: the lower half moved left 16",
         3,
         112,
         0xFFF0,
         0,
         0,
         {{0, 0, 0, 112},
          {0, 112, 16, 112},
          {16, 112, 16, 224},
          {256, 0, 256, 112},
          {256, 112, 272, 112},
          {272, 112, 272, 224},
          {0, 0, 256, 0},
          {16, 224, 272, 224}}},
        {"2-cell: column 1 moved up 8",
         4,
         0,
         0,
         0,
         8,
         {{0, 0, 0, 224},
          {256, 0, 256, 224},
          {0, 0, 16, 0},
          {16, 0, 16, 8},
          {16, 8, 32, 8},
          {32, 0, 32, 8},
          {32, 0, 256, 0},
          {0, 224, 16, 224},
          {16, 224, 16, 232},
          {16, 232, 32, 232},
          {32, 224, 32, 232},
          {32, 224, 256, 224}}},
    };
    const auto sorted = [](std::vector<Segment> v) {
        std::sort(v.begin(), v.end(), [](const Segment& a, const Segment& b) {
            return std::tie(a.X0, a.Y0, a.X1, a.Y1) < std::tie(b.X0, b.Y0, b.X1, b.Y1);
        });
        return v;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene scene = ReadoutScene();
        scene.Registers[11] = c.Reg11;
        for (int line = c.Reg11 == 3 ? c.FromLine : 0; line < (c.Reg11 == 3 ? 224 : 1); ++line)
            scene.SetWord(HScroll + line * 4 + 2, c.HScroll);
        scene.Vsram[1] = c.VScroll;
        scene.Vsram[3] = c.Column1;
        EXPECT_EQ(sorted(ScreenOutline(ToState(scene), PlaneId::B)), sorted(c.Expected));
    }
    // The window's screen area is the unscrolled rectangle.
    EXPECT_EQ(sorted(ScreenOutline(ToState(ReadoutScene()), PlaneId::Window)),
              sorted({{0, 0, 0, 224}, {256, 0, 256, 224}, {0, 0, 256, 0}, {0, 224, 256, 224}}));
}

TEST(WholePlane, SizesCellsLayersAndTileUses)
{
    Scene scene = ReadoutScene();
    const VdpState state = ToState(scene);
    EXPECT_EQ(WholePlaneSize(state.Regs, PlaneId::A).Width, 512);
    EXPECT_EQ(WholePlaneSize(state.Regs, PlaneId::A).Height, 256);
    EXPECT_EQ(WholePlaneSize(state.Regs, PlaneId::Window).Width, 256);

    Frame plane;
    RenderWholePlane(state, PlaneId::A, {}, plane);
    EXPECT_EQ(plane.At(16, 24), 37);
    EXPECT_EQ(plane.At(0, 0), 2);  // transparent: the backdrop, reg 7
    LayerMask noHigh;
    noHigh.PlaneAHigh = false;
    noHigh.Backdrop = false;
    RenderWholePlane(state, PlaneId::A, noHigh, plane);
    EXPECT_EQ(plane.At(16, 24), NoPixel);

    // The window's rows are 64 cells wide in H40: cell (3, 2) at $B000 + 2 * 128 + 6.
    scene.Registers[12] = 0x81;
    scene.SetWord(Window + 2 * 128 + 6, 0x4002);
    const VdpState h40 = ToState(scene);
    const CellReadout w = ReadPlaneCell(h40, PlaneId::Window, 3 * 8 + 1, 2 * 8 + 1);
    EXPECT_EQ(w.EntryAddress, 0xB106u);
    EXPECT_EQ(w.CramIndex, 37);
    EXPECT_EQ(ReadPlaneCell(h40, PlaneId::Window, 512 + 25, 17).EntryAddress, 0xB106u);  // wraps

    const std::vector<PlanePoint> uses = TileUses(state, PlaneId::A, 2);
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0].X, 2);
    EXPECT_EQ(uses[0].Y, 3);
}

TEST(SpriteList, LinkOrderWithEachSpritesFate)
{
    const std::vector<SpriteListRow> list = SpriteList(ToState(ReadoutScene()));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].Entry.Number, 0);
    EXPECT_EQ(list[0].Fate, SpriteFate::Shown);
    EXPECT_EQ(list[1].Entry.Number, 2);
    EXPECT_EQ(list[1].Fate, SpriteFate::OffScreen);
    EXPECT_EQ(list[2].Entry.Number, 1);
    EXPECT_EQ(list[2].Fate, SpriteFate::Masked);
}

TEST(SpriteTable, TheLinkChainWithItsLoopsAndLinksPastTheTable)
{
    struct Case {
        const char* Name;
        uint8_t Reg12;
        std::vector<std::pair<int, int>> Links;  // entry -> link
        std::vector<int> Listed;
        bool Loops;
        int PastTable;
        int Followed;  // entries the scan follows
    };
    const std::vector<Case> cases = {
        {"0 ends the list", 0, {{0, 3}, {3, 1}}, {0, 3, 1}, false, -1, 3},
        {"a link back loops; the scan goes round up to 64 entries",
         0,
         {{0, 1}, {1, 2}, {2, 1}},
         {0, 1, 2},
         true,
         -1,
         64},
        {"a link to itself", 0, {{0, 5}, {5, 5}}, {0, 5}, true, -1, 64},
        {"H32: 64 is past the table", 0, {{0, 64}}, {0}, false, 64, 1},
        {"H40: 64 is an entry, 80 is past", 0x81, {{0, 64}, {64, 80}}, {0, 64}, false, 80, 2},
        {"H40: 127, the largest link", 0x81, {{0, 127}}, {0}, false, 127, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Scene scene = ReadoutScene();
        scene.Registers[12] = c.Reg12;
        for (int n = 0; n < 80; ++n)
            scene.SetWord(Sprites + n * 8 + 2, 0);
        for (auto [entry, link] : c.Links)
            scene.SetWord(Sprites + entry * 8 + 2, static_cast<uint16_t>(link));
        const SpriteTable table = ReadSpriteTable(ToState(scene));
        EXPECT_EQ(std::vector<int>(table.Order.begin(), table.Order.begin() + table.Listed), c.Listed);
        EXPECT_EQ(table.Loops, c.Loops);
        EXPECT_EQ(table.PastTable, c.PastTable);
        EXPECT_EQ(table.OrderCount, c.Followed);
    }
}

TEST(SpriteTable, FatesOverTheFrameBestFirst)
{
    // H40: 22 sprites of 1 x 1 cells in a row on line 0 (0 -> 1 -> ... -> 21),
    // then 22-25 on line 100: 22 arms masking, 23 at x = 0 masks itself and
    // 24; 25 stands right of the screen; 26 below it.
    Scene scene = ReadoutScene();
    scene.Registers[12] = 0x81;
    const auto sprite = [&](int n, int x, int y, int size, int link) {
        scene.SetWord(Sprites + n * 8, static_cast<uint16_t>(128 + y));
        scene.SetWord(Sprites + n * 8 + 2, static_cast<uint16_t>(size << 8 | link));
        scene.SetWord(Sprites + n * 8 + 4, 0x6003);
        scene.SetWord(Sprites + n * 8 + 6, static_cast<uint16_t>(x));
    };
    for (int n = 0; n < 22; ++n)
        sprite(n, 128 + n * 8, 0, 0, n + 1);
    sprite(22, 128 + 40, 100, 0, 23);
    sprite(23, 0, 100, 0, 24);
    sprite(24, 128 + 80, 100, 0, 25);
    sprite(25, 500, 10, 0, 26);
    sprite(26, 128, 300, 0, 27);
    // 27-37: 11 sprites 4 cells wide on line 150, 352 pixels: 10 fill the
    // 320-pixel limit, the 11th is cut whole.
    for (int n = 27; n < 38; ++n)
        sprite(n, 128 + (n - 27) * 8, 150, 0x0C, n + 1 < 38 ? n + 1 : 0);
    const VdpState state = ToState(scene);
    const std::array<SpriteFate, 80> fates = SpriteFates(state, ReadSpriteTable(state));
    struct Case {
        int Number;
        SpriteFate Fate;
    };
    const Case cases[] = {
        {0, SpriteFate::Shown},      {19, SpriteFate::Shown},      {20, SpriteFate::LineLimit},
        {21, SpriteFate::LineLimit}, {22, SpriteFate::Shown},      {23, SpriteFate::Masked},
        {24, SpriteFate::Masked},    {25, SpriteFate::OffScreen},  {26, SpriteFate::OffScreen},
        {36, SpriteFate::Shown},     {37, SpriteFate::PixelLimit},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(Name(fates[static_cast<size_t>(c.Number)]), Name(c.Fate)) << c.Number;
    // The display off shows no sprite.
    scene.Registers[1] = 0x04;
    const VdpState off = ToState(scene);
    EXPECT_EQ(SpriteFates(off, ReadSpriteTable(off))[0], SpriteFate::OffScreen);
}

TEST(Registers, EachFieldInWords)
{
    struct Case {
        int Number;
        uint8_t Value;
        const char* Name;
        const char* Meaning;
    };
    const Case cases[] = {
        {1, 0x44, "mode 2", "128 KiB VRAM off, display on, V-interrupt off, DMA off, 224 lines (28 rows), mode 5"},
        {1, 0x3C, "mode 2", "128 KiB VRAM off, display off, V-interrupt on, DMA on, 240 lines (30 rows), mode 5"},
        {2, 0x30, "plane A nametable", "0xC000"},
        {7, 0x2B, "backdrop colour", "palette line 2, colour 11"},
        {12, 0x89, "mode 4", "40 cells wide, shadow/highlight on, interlace none"},
        {16, 0x31, "plane size", "64 x 128 cells"},
        {17, 0x85, "window H position", "right of column 10"},
        {10, 0x39, "H-interrupt counter", "every 58 lines"},
        {6, 0xFF, "unused", ""},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, 24> raw{};
        raw[static_cast<size_t>(c.Number)] = c.Value;
        const std::vector<RegisterDescription> regs = DescribeRegisters(DecodeRegisters(raw));
        ASSERT_EQ(regs.size(), 24u);
        const RegisterDescription& r = regs[static_cast<size_t>(c.Number)];
        EXPECT_EQ(r.Number, c.Number);
        EXPECT_EQ(r.Value, c.Value);
        EXPECT_STREQ(r.Name, c.Name);
        EXPECT_EQ(r.Meaning(), c.Meaning) << c.Number;
    }
}

TEST(Geometry, NametablesAsTheChipAddressesThem)
{
    struct Case {
        uint8_t Reg16, Reg12;
        PlaneId Plane;
        int Width, Height;  // whole plane, pixels
        int CellY;
        uint32_t Row;  // RowAddress of CellY
    };
    const Case cases[] = {
        {0x01, 0x00, PlaneId::A, 512, 256, 3, 0xC000 + 3 * 128},
        // 64 x 128: 128 rows by the line mask, rows past 8 KiB repeat the first 64
        {0x31, 0x00, PlaneId::A, 512, 1024, 64, 0xC000},
        {0x31, 0x00, PlaneId::B, 512, 1024, 65, 0xE000 + 128},
        {0x33, 0x00, PlaneId::B, 1024, 1024, 32, 0xE000},
        // the prohibited width: 32 cells, every row folds onto row 0
        {0x02, 0x00, PlaneId::A, 256, 256, 5, 0xC000},
        // interlace mode 2: 8 x 16 cells, the same rows
        {0x01, 0x06, PlaneId::A, 512, 512, 3, 0xC000 + 3 * 128},
        // the window: 64 cells in H40, 32 in H32, 32 rows
        {0x00, 0x81, PlaneId::Window, 512, 256, 2, 0xB000 + 2 * 128},
        {0x33, 0x00, PlaneId::Window, 256, 256, 2, 0xB000 + 2 * 64},
    };
    for (const Case& c : cases) {
        Scene scene = ReadoutScene();
        scene.Registers[16] = c.Reg16;
        scene.Registers[12] = c.Reg12;
        const VdpRegisters r = ToState(scene).Regs;
        SCOPED_TRACE(testing::Message() << Name(c.Plane) << " reg 16 " << int(c.Reg16) << " reg 12 " << int(c.Reg12));
        const PlaneSize size = WholePlaneSize(r, c.Plane);
        EXPECT_EQ(size.Width, c.Width);
        EXPECT_EQ(size.Height, c.Height);
        EXPECT_EQ(RowAddress(r, c.Plane, c.CellY), c.Row);
        EXPECT_EQ(CellLines(r), c.Reg12 == 0x06 ? 16 : 8);
    }
}

TEST(PatternSheet, EveryPatternAsCellsOf8x8Or8x16InInterlaceMode2)
{
    struct Case {
        uint8_t Reg12;
        int Columns, Width, Height, X, Y, Pattern;
    };
    const Case cases[] = {
        {0x00, 32, 256, 512, 8, 8, 33}, {0x00, 16, 128, 1024, 127, 1023, 2047}, {0x06, 32, 256, 512, 8, 16, 33},
        {0x06, 32, 256, 512, 8, 15, 1}, {0x06, 16, 128, 1024, 127, 1023, 1023},
    };
    for (const Case& c : cases) {
        Scene scene = ReadoutScene();
        scene.Registers[12] = c.Reg12;
        const VdpState state = ToState(scene);
        Frame sheet;
        RenderPatternSheet(state, c.Columns, 2, sheet);
        EXPECT_EQ(sheet.Width, c.Width);
        EXPECT_EQ(sheet.Height, c.Height);
        EXPECT_EQ(PatternAtSheet(state.Regs, c.Columns, c.X, c.Y), c.Pattern) << int(c.Reg12) << " " << c.Columns;
    }
    // 8 x 16 pattern 0 is patterns 0 and 1 of 8 x 8 stacked: its row 8 is pattern 1's first row.
    Scene scene = ReadoutScene();
    scene.Registers[12] = 0x06;
    Frame sheet;
    RenderPatternSheet(ToState(scene), 32, 2, sheet);
    EXPECT_EQ(sheet.At(0, 8), 32 + 1);
    EXPECT_EQ(sheet.At(7, 8), 32 + 8);
    // Its places on a plane: tile bit 10 falls off, so tile 0x402 is pattern 2 too.
    scene.SetMapTile(PlaneA, 64, 5, 1, 0x0402);
    EXPECT_EQ(TileUses(ToState(scene), PlaneId::A, 2).size(), 2u);
    scene.Registers[12] = 0x00;
    EXPECT_EQ(TileUses(ToState(scene), PlaneId::A, 2).size(), 1u);
}
