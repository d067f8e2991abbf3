// Whole pictures from the program, against the picture rule.
#include "PictureOracle.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Renders the scene with the program and returns the buffer file.
std::vector<uint8_t> Render(const Scene& scene)
{
    TempDir dir;
    EXPECT_TRUE(WriteSaveState(scene, dir / "s.gs0"));
    const platform::ProcessResult run = RunVistrel({"--no-window", "s.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 0) << run.Output;
    return ReadAll(dir / "Buffer.vtr");
}

// Compares pixel data and reports the first differing image pixel.
void ExpectPicture(const Scene& scene, const std::string& what)
{
    const std::vector<uint8_t> actual = Render(scene), expected = ExpectedPicture(scene);
    ASSERT_EQ(actual.size(), expected.size()) << what;
    const uint32_t width = actual[18] | actual[19] << 8, height = actual[22] | actual[23] << 8;
    for (size_t at = 54; at < actual.size(); ++at)
        if (actual[at] != expected[at]) {
            const size_t pixel = (at - 54) / 3;
            FAIL() << what << ": image pixel (" << pixel % width << ", " << height - 1 - pixel / width << ") differs";
        }
}

// Random registers, colours, scrolls and VRAM with about half of the
// pattern pixels transparent.
Scene RandomScene(std::mt19937& random, uint8_t register16)
{
    Scene scene;
    for (uint8_t& reg : scene.Registers)
        reg = static_cast<uint8_t>(random());
    scene.Registers[16] = register16;
    for (uint16_t& colour : scene.Colours)
        colour = static_cast<uint16_t>(random());
    for (uint16_t& word : scene.Vsram)
        word = static_cast<uint16_t>(random());
    for (uint8_t& byte : scene.Vram) {
        const uint32_t bits = random();
        byte = static_cast<uint8_t>(((bits & 1) ? (bits >> 4) & 0xF0 : 0) | ((bits & 2) ? (bits >> 12) & 0x0F : 0));
    }
    return scene;
}

TEST(WholePicture, RandomScenesOfEveryPlaneSize)
{
    std::mt19937 random(2024);
    for (uint8_t register16 : {0x00, 0x01, 0x03, 0x10, 0x11, 0x13, 0x30, 0x31, 0x33, 0x02, 0x22, 0xCC})
        for (int seed = 0; seed < 2; ++seed)
            ExpectPicture(RandomScene(random, register16),
                          "register 16 = " + std::to_string(register16) + ", scene " + std::to_string(seed));
}

TEST(WholePicture, ShortFileDrawsWithMinusOneBytes)
{
    std::mt19937 random(5);
    for (int64_t length : {74872 + 3000, 74872 + 40000, 400}) {
        Scene scene = RandomScene(random, 0x11);
        scene.TruncateTo = length;
        ExpectPicture(scene, "file of " + std::to_string(length) + " bytes");
    }
}

// A 256 x 256 plane A whose every plane pixel (x, y) is unique enough to
// check scrolls: map tile n has its own pattern, stripes by column and row.
Scene MarkerScene(uint16_t hScroll, uint16_t vScroll, uint8_t register16 = 0x00)
{
    Scene scene;
    scene.Registers[16] = register16;
    scene.Registers[2] = 0x30;   // plane A at 0xC000
    scene.Registers[4] = 0x07;   // plane B at 0xE000, empty
    scene.Registers[13] = 0x3F;  // H-scroll table at 0xFC00
    for (int i = 0; i < 64; ++i)
        scene.Colours[i] = static_cast<uint16_t>(i * 37 + 5);
    for (int p = 1; p < 64; ++p)
        scene.SetPattern(p, {0x12345678u + p, 0x9ABCDEF1u, 0x23456789u * p, 0xABCDEF12u, 0x3456789Au, 0xBCDEF123u ^ p,
                             0x456789ABu, 0xCDEF1234u});
    const int tilesWide = (register16 & 3) == 1 ? 64 : (register16 & 3) == 3 ? 128 : 32;
    const int tilesHigh = ((register16 >> 4) & 3) == 1 ? 64 : ((register16 >> 4) & 3) == 3 ? 128 : 32;
    for (int ty = 0; ty < tilesHigh; ++ty)
        for (int tx = 0; tx < tilesWide; ++tx)
            scene.SetMapTile(0xC000, tilesWide, tx, ty,
                             static_cast<uint16_t>((1 + (tx * 7 + ty * 13) % 63) | ((tx + ty) % 4) << 13 |
                                                   (tx % 3 == 0 ? 0x800 : 0) | (ty % 5 == 0 ? 0x1000 : 0)));
    scene.SetWord(0xFC00, hScroll);
    scene.Vsram[0] = vScroll;
    return scene;
}

TEST(WholePicture, ScrollCases)
{
    struct Case {
        uint16_t H, V;
        uint8_t Register16;
    };
    const Case cases[] = {{0, 0, 0x00},      {8, 0, 0x00},      {0xFFFF, 0, 0x00}, {3, 0, 0x00},
                          {0, 16, 0x00},     {0, 0x0100, 0x00}, {0, 0x0100, 0x10}, {300, 700, 0x33},
                          {0xFF00, 5, 0x01}, {5, 0x8001, 0x30}};
    for (const Case& c : cases)
        ExpectPicture(MarkerScene(c.H, c.V, c.Register16), "h " + std::to_string(c.H) + " v " + std::to_string(c.V));
}

// Image pixel (x, y) against plane pixel (px, py) of the unscrolled picture.
int32_t PixelOf(const std::vector<uint8_t>& bmp, int32_t width, int32_t height, int32_t x, int32_t y)
{
    const size_t at = 54 + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return bmp[at] << 16 | bmp[at + 1] << 8 | bmp[at + 2];
}

TEST(WholePicture, ScrollMovesThePlaneAndWraps)
{
    const std::vector<uint8_t> plain = Render(MarkerScene(0, 0));
    struct Case {
        uint16_t H, V;
        int32_t X, Y, PlaneX, PlaneY;
    };
    const Case cases[] = {
        {8, 0, 8, 0, 0, 0},      {8, 0, 0, 0, 248, 0},    // plane columns 248-255 at image columns 0-7
        {0xFFFF, 0, 0, 9, 1, 9}, {3, 0, 251, 0, 248, 0},  // split last tile, top row
        {3, 0, 2, 0, 255, 0},    {0, 16, 0, 0, 0, 16},    // v stored low byte first
        {0, 16, 7, 240, 7, 0},   {0, 0x0100, 5, 5, 5, 5},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> moved = Render(MarkerScene(c.H, c.V));
        EXPECT_EQ(PixelOf(moved, 256, 256, c.X, c.Y), PixelOf(plain, 256, 256, c.PlaneX, c.PlaneY))
            << "h " << c.H << " v " << c.V << " at (" << c.X << ", " << c.Y << ")";
    }
}

TEST(WholePicture, PriorityAndNametableLayout)
{
    Scene scene;
    scene.SetPlaneSize(512, 256);
    scene.Registers[2] = 0x30;
    scene.Registers[4] = 0x07;
    scene.Registers[13] = 0x3F;
    scene.Colours[1] = Scene::Colour(7, 0, 0);
    scene.Colours[16 + 1] = Scene::Colour(0, 7, 0);
    scene.Colours[0] = Scene::Colour(0, 0, 7);  // backdrop
    scene.SetPattern(1,
                     {0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111});
    scene.SetWord(0xC000 + 130, 0x8000 | 0x0001);         // A (1, 1): high, palette 0 (red)
    scene.SetWord(0xE000 + 130, 0x2000 | 0x0001);         // B (1, 1): low, green, covered
    scene.SetWord(0xE000 + 4, 0x8000 | 0x2000 | 0x0001);  // B (2, 0): high, green
    scene.SetWord(0xC000 + 4, 0x7FFF & 0x0001);           // A (2, 0): low, red, covered
    const std::vector<uint8_t> picture = Render(scene);
    EXPECT_EQ(PixelOf(picture, 512, 256, 8, 8), 0xE0);          // (1, 1) is 128 bytes further
    EXPECT_EQ(PixelOf(picture, 512, 256, 16, 0), 0xE000);       // high B over low A
    EXPECT_EQ(PixelOf(picture, 512, 256, 100, 100), 0xE00000);  // backdrop
    ExpectPicture(scene, "priority scene");
}

}  // namespace
