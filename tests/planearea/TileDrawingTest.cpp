#include "planearea/TileDrawing.h"

#include "RenderSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ExtractCase {
    int32_t MapTile;
    int32_t FlipCode, PaletteBase, PatternAddress;
};

class Extract : public testing::TestWithParam<ExtractCase> {};

TEST_P(Extract, SplitsTheMapTile)
{
    int32_t tile = GetParam().MapTile, flip = -9, base = -9;
    planearea::ExtractMapTile(tile, flip, base);
    EXPECT_EQ(flip, GetParam().FlipCode);
    EXPECT_EQ(base, GetParam().PaletteBase);
    EXPECT_EQ(tile, GetParam().PatternAddress);
}

INSTANTIATE_TEST_SUITE_P(Table, Extract,
                         testing::Values(ExtractCase{0x0000, 0, 0, 0},
                                         ExtractCase{0x4000 | 0x2000 | 0x0800 | 700, 1, 48, 700 * 32},
                                         ExtractCase{0x1005, 2, 0, 160}, ExtractCase{0x8000 | 0x0800 | 1, 1, 0, 32},
                                         ExtractCase{0xFFFF, 3, 48, 2047 * 32},
                                         ExtractCase{-256 + 0x34, 3, 48, (0x700 + 0x34) * 32},
                                         ExtractCase{-1, 3, 48, 2047 * 32}));

struct Vram {
    std::unique_ptr<std::array<int32_t, 65536>> Bytes = std::make_unique<std::array<int32_t, 65536>>();
    Vram() { Bytes->fill(0); }
    std::span<const int32_t, 65536> Span() const { return *Bytes; }
};

TEST(GetMapTile, HighByteFirstAndTheFirstByteKeepsItsSign)
{
    Vram vram;
    (*vram.Bytes)[100] = 0x80;
    (*vram.Bytes)[101] = 0x00;
    (*vram.Bytes)[200] = -1;
    (*vram.Bytes)[201] = 0x34;
    (*vram.Bytes)[300] = -1;
    (*vram.Bytes)[301] = -1;
    (*vram.Bytes)[0xFFFF] = 0x12;
    (*vram.Bytes)[0] = 0x34;
    EXPECT_EQ(planearea::GetMapTile(100, vram.Span()), 0x8000);
    EXPECT_EQ(planearea::GetMapTile(200, vram.Span()), -256 + 0x34);
    EXPECT_EQ(planearea::GetMapTile(300, vram.Span()), -1);
    EXPECT_EQ(planearea::GetMapTile(0xFFFF, vram.Span()), 0x1234);  // the address wraps to 16 bits
    int32_t left = 0, right = 0;
    planearea::GetDoublePixel(vram.Span(), 300, left, right);
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 15);
}

// Draws a tile at image (8, 8) of a 256 x 256 canvas with colour n = index n.
struct TileRun {
    MemoryCanvas Canvas{0};
    int32_t EndPosition = 0, EndRowEnd = 0, StartPosition = 0, StartRowEnd = 0;

    TileRun(planearea::DrawTileFunction draw, const Vram& vram, int32_t paletteBase)
    {
        std::array<int32_t, 128> cram{};
        for (int32_t i = 0; i < 64; ++i)
            cram[2 * i] = (i & 7) << 1 | (i >> 3) << 5;  // red level = i & 7, green = i >> 3
        planearea::CanvasStream stream(Canvas.File);
        StartPosition = Canvas.Offset(8, 8);
        StartRowEnd = Canvas.Offset(0, 8) + 768;
        stream.Seek(StartPosition);
        int32_t rowEnd = StartRowEnd;
        draw(768, vram.Span(), cram, 64, paletteBase, stream, rowEnd, Canvas.Size.FileSize);
        EndPosition = stream.Tell();
        EndRowEnd = rowEnd;
        stream.Close();
    }
    // The colour index drawn at tile pixel (x, y), or 0 where nothing was.
    int32_t IndexAt(int32_t x, int32_t y) const
    {
        const int32_t colour = Canvas.PixelAt(8 + x, 8 + y);
        return (colour & 0xFF) / 32 + ((colour >> 8) & 0xFF) / 32 * 8;
    }
};

TEST(DrawTile, FourOrientationsOfPatternByte0x12)
{
    Vram vram;
    (*vram.Bytes)[64] = 0x12;  // pattern 2, top row, first byte
    struct Case {
        planearea::DrawTileFunction Draw;
        int32_t OneX, OneY, TwoX, TwoY;
    };
    const Case cases[] = {{planearea::DrawTile_Normal, 0, 0, 1, 0},
                          {planearea::DrawTile_Mirror, 7, 0, 6, 0},
                          {planearea::DrawTile_Flip, 0, 7, 1, 7},
                          {planearea::DrawTile_FlipMirror, 7, 7, 6, 7}};
    for (const Case& c : cases) {
        const TileRun run(c.Draw, vram, 0);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const int32_t expected = (x == c.OneX && y == c.OneY) ? 1 : (x == c.TwoX && y == c.TwoY) ? 2 : 0;
                ASSERT_EQ(run.IndexAt(x, y), expected) << "x " << x << " y " << y;
            }
        EXPECT_EQ(run.EndPosition, run.StartPosition - 8 * 768);
        EXPECT_EQ(run.EndRowEnd, run.StartRowEnd);
    }
}

TEST(DrawTile, EveryPixelOfAFullPatternInEachOrientation)
{
    Vram vram;
    for (int32_t i = 0; i < 32; ++i)  // pixel (x, y) has value 1 + (x + y) % 15, unlike its flips
        (*vram.Bytes)[64 + i] = (1 + (2 * (i % 4) + i / 4) % 15) << 4 | (1 + (2 * (i % 4) + 1 + i / 4) % 15);
    auto value = [](int32_t x, int32_t y) { return 1 + (x + y) % 15; };
    const planearea::DrawTileFunction draws[] = {planearea::DrawTile_Normal, planearea::DrawTile_Mirror,
                                                 planearea::DrawTile_Flip, planearea::DrawTile_FlipMirror};
    for (int32_t flip = 0; flip < 4; ++flip) {
        const TileRun run(draws[flip], vram, 32);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const int32_t px = flip & 1 ? 7 - x : x, py = flip & 2 ? 7 - y : y;
                ASSERT_EQ(run.IndexAt(x, y), 32 + value(px, py)) << flip << " " << x << " " << y;
            }
    }
}

TEST(DrawTile, AnEmptyPatternChangesNothing)
{
    Vram vram;
    const MemoryCanvas blank(0);
    for (planearea::DrawTileFunction draw : planearea::DrawTileByFlipCode) {
        const TileRun run(draw, vram, 48);
        EXPECT_EQ(run.Canvas.File.Bytes, blank.File.Bytes);
        EXPECT_EQ(run.EndPosition, run.StartPosition - 8 * 768);
        EXPECT_EQ(run.EndRowEnd, run.StartRowEnd);
    }
}

}  // namespace
