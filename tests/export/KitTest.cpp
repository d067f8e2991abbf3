// The rip kit's files read back: PNG sizes, palettes, transparency and
// indices; the palette formats; the sprite fates; the report's warnings.
#include "export/Kit.h"
#include "RipScene.h"
#include "TestSupport.h"
#include "export/Export.h"
#include "image/Png.h"
#include "vdp/Readout.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

picture::IndexedImage ReadIndexed(const std::string& path)
{
    picture::IndexedImage image;
    std::string error;
    EXPECT_TRUE(picture::DecodeIndexedPng(ReadAll(path), image, error)) << path << ": " << error;
    return image;
}

uint8_t At(const picture::IndexedImage& image, int x, int y)
{
    return image.Pixels[static_cast<size_t>(y * image.Width + x)];
}

// Pattern 1's pixel (x, y) as a cell with these flips shows it.
uint8_t Pattern1(int x, int y, bool hflip, bool vflip)
{
    static const uint32_t rows[8] = {0x12345678, 0x9ABCDEF1, 0x11000000, 0x22200000,
                                     0x33330000, 0x44444000, 0x55555500, 0x66666660};
    const int px = hflip ? 7 - x : x, py = vflip ? 7 - y : y;
    return static_cast<uint8_t>((rows[py] >> (28 - 4 * px)) & 15);
}

class Kit : public testing::Test {
protected:
    bool Export(const Scene& scene, const rip::ExportOptions& options = {})
    {
        std::string error;
        const bool ok = rip::ExportState(*StateOf(scene), {}, dir.Path.string(), options, error);
        EXPECT_EQ(error, "");
        return ok;
    }
    TempDir dir;
};

TEST_F(Kit, PlanePicturesHoldTheWholePlaneWithIndexLineTimes16PlusPixel)
{
    ASSERT_TRUE(Export(RipScene()));
    const picture::IndexedImage both = ReadIndexed(dir / "plane-a.png"), low = ReadIndexed(dir / "plane-a-low.png"),
                                high = ReadIndexed(dir / "plane-a-high.png");
    for (const picture::IndexedImage* image : {&both, &low, &high}) {
        EXPECT_EQ(image->Width, 512);
        EXPECT_EQ(image->Height, 256);
        ASSERT_EQ(image->Palette.size(), 64u);
        for (size_t i = 0; i < 64; ++i)
            EXPECT_EQ(image->Palette[i].A, i % 16 ? 255 : 0) << i;  // tRNS on pixel 0 of each line
    }
    // Cell (x + 3, line * 2 + 1): tile 1 where x % 3 == 0, flips from x.
    for (int line = 0; line < 4; ++line)
        for (const int x : {0, 3, 6}) {
            const bool hflip = x & 1, vflip = x & 2, priority = x & 4;
            for (int py = 0; py < 8; ++py)
                for (int px = 0; px < 8; ++px) {
                    const int ix = (x + 3) * 8 + px, iy = (line * 2 + 1) * 8 + py;
                    const uint8_t expected = static_cast<uint8_t>(line * 16 + Pattern1(px, py, hflip, vflip));
                    ASSERT_EQ(At(both, ix, iy), expected) << line << " " << x;
                    EXPECT_EQ(At(priority ? high : low, ix, iy), expected);
                    EXPECT_EQ(At(priority ? low : high, ix, iy), 0);
                }
        }
    const picture::IndexedImage window = ReadIndexed(dir / "window.png");
    EXPECT_EQ(window.Width, 256);  // H32: 32 cells
    EXPECT_EQ(window.Height, 256);
    EXPECT_EQ(At(window, 0, 20 * 8), 15);  // pattern 2's first pixel, line 0
}

TEST_F(Kit, PlanePicturesAreTheSizeTheModelGivesThePlane)
{
    // 64 x 128 cells: 128 rows by the line mask, rows past 8 KiB repeating.
    Scene scene = RipScene();
    scene.Registers[16] = 0x31;
    ASSERT_TRUE(Export(scene));
    const auto state = StateOf(scene);
    for (const auto& [file, plane] :
         {std::pair{"plane-a.png", vdp::PlaneId::A}, std::pair{"plane-b.png", vdp::PlaneId::B},
          std::pair{"window.png", vdp::PlaneId::Window}}) {
        const picture::IndexedImage image = ReadIndexed(dir / file);
        vdp::Frame whole;
        vdp::RenderWholePlane(*state, plane, {}, whole);
        EXPECT_EQ(image.Width, whole.Width) << file;
        EXPECT_EQ(image.Height, whole.Height) << file;
    }
    const picture::IndexedImage a = ReadIndexed(dir / "plane-a.png");
    EXPECT_EQ(a.Height, 1024);
    EXPECT_EQ(At(a, 3 * 8, 8), At(a, 3 * 8, 64 * 8 + 8));  // row 65 repeats row 1
}

TEST_F(Kit, KeyColourMakesPixel0OpaqueAndTilesUseLine0)
{
    rip::ExportOptions options;
    ASSERT_TRUE(rip::ParseKey("FF00c8", options));
    ASSERT_TRUE(Export(RipScene(), options));
    const picture::IndexedImage plane = ReadIndexed(dir / "plane-b.png");
    for (size_t i : {0u, 16u, 32u, 48u}) {
        EXPECT_EQ(plane.Palette[i].A, 255);
        EXPECT_EQ(plane.Palette[i].R, 0xFF);
        EXPECT_EQ(plane.Palette[i].B, 0xC8);
    }
    const picture::IndexedImage tiles = ReadIndexed(dir / "tiles.png");
    EXPECT_EQ(tiles.Width, 128);
    EXPECT_EQ(tiles.Height, 1024);  // 2048 tiles, 16 a row
    for (int px = 0; px < 8; ++px)
        EXPECT_EQ(At(tiles, 8 + px, 1), Pattern1(px, 1, false, false));
    picture::RgbaImage tileset;
    std::string error;
    ASSERT_TRUE(picture::DecodeRgbaPng(ReadAll(dir / "tileset.png"), tileset, error));
    EXPECT_EQ(tileset.Width, 128);
    EXPECT_EQ(tileset.Height, 4096);  // 4 x 2048 tiles
}

TEST_F(Kit, InterlaceMode2Has1024TilesOf8x16AndTallCells)
{
    ASSERT_TRUE(Export(RipScene(true)));
    const picture::IndexedImage tiles = ReadIndexed(dir / "tiles.png");
    EXPECT_EQ(tiles.Width, 128);
    EXPECT_EQ(tiles.Height, 1024);  // 64 rows of 16 lines
    // Tile 0 of 8 x 16 is patterns 0 and 1 stacked: its row 9 is pattern 1's row 1.
    for (int px = 0; px < 8; ++px)
        EXPECT_EQ(At(tiles, px, 9), Pattern1(px, 1, false, false));
    EXPECT_EQ(ReadIndexed(dir / "plane-a.png").Height, 32 * 16);
    const std::string tmx(reinterpret_cast<const char*>(ReadAll(dir / "plane-a.tmx").data()),
                          ReadAll(dir / "plane-a.tmx").size());
    EXPECT_NE(tmx.find("tileheight=\"16\""), std::string::npos);
}

TEST_F(Kit, PaletteFilesInTheirFormats)
{
    ASSERT_TRUE(Export(RipScene()));
    const std::vector<uint8_t> gplBytes = ReadAll(dir / "palette.gpl");
    std::istringstream gpl(std::string(gplBytes.begin(), gplBytes.end()));
    std::string line;
    std::getline(gpl, line);
    EXPECT_EQ(line, "GIMP Palette");
    int colours = 0;
    while (std::getline(gpl, line)) {
        int r = -1, g = -1, b = -1;
        if (std::sscanf(line.c_str(), "%d %d %d", &r, &g, &b) == 3) {
            ++colours;
            EXPECT_TRUE(r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256) << line;
        }
    }
    EXPECT_EQ(colours, 64);
    const std::vector<uint8_t> act = ReadAll(dir / "palette.act");
    ASSERT_EQ(act.size(), 772u);
    EXPECT_EQ(act[768] << 8 | act[769], 64);
    const picture::IndexedImage swatches = ReadIndexed(dir / "palette.png");
    EXPECT_EQ(swatches.Width, 256);
    EXPECT_EQ(swatches.Height, 64);
    EXPECT_EQ(At(swatches, 16 * 5 + 3, 16 * 2 + 15), 37);
    // The first colour of line 2 in every format: CRAM 32 is levels (0, 4, 0).
    EXPECT_EQ(act[32 * 3 + 1], swatches.Palette[32].G);
    const std::vector<uint8_t> pal = ReadAll(dir / "palette.pal");
    EXPECT_EQ(std::string(pal.begin(), pal.begin() + 18), "JASC-PAL\r\n0100\r\n64");
    const std::vector<uint8_t> cram = ReadAll(dir / "cram.bin");
    ASSERT_EQ(cram.size(), 128u);
    EXPECT_EQ(cram[2 * 33] << 8 | cram[2 * 33 + 1], Scene::Colour(1, 4, 5));  // high byte first
}

TEST_F(Kit, EverySpriteOfTheLinkListWithItsFate)
{
    Scene scene = RipScene();
    // Sprites 1-17 on lines 100-107 in link order: 17 would be the 17th on
    // those lines in H32 (16 of them on the line with sprite 0 elsewhere).
    const auto sprite = [&](int n, int x, int y, int link) {
        scene.SetWord(Sprites + n * 8, static_cast<uint16_t>(128 + y));
        scene.SetWord(Sprites + n * 8 + 2, static_cast<uint16_t>(link));
        scene.SetWord(Sprites + n * 8 + 4, Cell(3, 1, n & 1, false, n & 2));
        scene.SetWord(Sprites + n * 8 + 6, static_cast<uint16_t>(x));
    };
    scene.SetWord(Sprites + 2, 0x0401);  // sprite 0 links to 1
    for (int n = 1; n <= 17; ++n)
        sprite(n, 128 + n * 8, 100, n + 1);
    sprite(18, 128 + 40, 150, 19);  // arms masking on its lines
    sprite(19, 0, 150, 20);         // x = 0 then masks itself and what follows
    sprite(20, 128 + 80, 150, 21);
    sprite(21, 500, 10, 22);  // right of the screen
    sprite(22, 128, 300, 0);  // below the screen
    ASSERT_TRUE(Export(scene));
    const std::vector<uint8_t> bytes = ReadAll(dir / "sprites.json");
    const nlohmann::json list = nlohmann::json::parse(bytes.begin(), bytes.end());
    ASSERT_EQ(list["sprites"].size(), 23u);
    std::map<int, std::string> fates;
    for (const nlohmann::json& s : list["sprites"])
        fates[s["number"].get<int>()] = s["fate"].get<std::string>();
    EXPECT_EQ(fates[0], "shown");
    EXPECT_EQ(fates[16], "shown");
    EXPECT_EQ(fates[17], "line limit");
    EXPECT_EQ(fates[18], "shown");
    EXPECT_EQ(fates[19], "masked");
    EXPECT_EQ(fates[20], "masked");
    EXPECT_EQ(fates[21], "off screen");
    EXPECT_EQ(fates[22], "off screen");
    // The explorer's sprite list tells the same fates.
    for (const vdp::SpriteListRow& row : vdp::SpriteList(*StateOf(scene)))
        EXPECT_EQ(fates[row.Entry.Number], vdp::Name(row.Fate)) << row.Entry.Number;
    const nlohmann::json& first = list["sprites"][0];
    EXPECT_EQ(first["x"], 16);
    EXPECT_EQ(first["y"], 8);
    EXPECT_EQ(first["width"], 2);
    EXPECT_EQ(first["palette"], 2);
    const picture::IndexedImage layer = ReadIndexed(dir / "sprites.png");
    EXPECT_EQ(layer.Width, 256);
    EXPECT_EQ(layer.Height, 224);
    for (int px = 0; px < 8; ++px)
        EXPECT_EQ(At(layer, 16 + px, 8 + 2), Pattern1(px, 2, false, false) ? 32 + Pattern1(px, 2, false, false) : 0);
    EXPECT_EQ(At(layer, 15, 8), 0);
}

TEST(Info, WarningsForProhibitedSizesAndLinks)
{
    struct Case {
        const char* Name;
        void (*Change)(Scene&);
        const char* Warning;
    };
    const Case cases[] = {
        {"width", [](Scene& s) { s.Registers[16] = 0x02; }, "prohibited plane width"},
        {"height", [](Scene& s) { s.Registers[16] = 0x20; }, "prohibited plane height"},
        {"8 KiB", [](Scene& s) { s.Registers[16] = 0x13; }, "larger than 8 KiB"},
        {"loop",
         [](Scene& s) {
             s.SetWord(Sprites + 2, 0x0001);
             s.SetWord(Sprites + 10, 0x0001);
         },
         "loops"},
        {"past", [](Scene& s) { s.SetWord(Sprites + 2, 0x0070); }, "past the table: 112"},
    };
    const nlohmann::json clean = rip::InfoJson(*StateOf(RipScene()), {});
    EXPECT_TRUE(clean["warnings"].empty()) << clean["warnings"].dump();
    for (const Case& c : cases) {
        Scene scene = RipScene();
        c.Change(scene);
        const nlohmann::json info = rip::InfoJson(*StateOf(scene), {});
        EXPECT_NE(info["warnings"].dump().find(c.Warning), std::string::npos) << c.Name << ": " << info["warnings"];
        EXPECT_NE(rip::InfoText(*StateOf(scene), {}).find(c.Warning), std::string::npos) << c.Name;
    }
}

TEST(Info, ReportsSizesAddressesAndSprites)
{
    formats::StateFacts facts;
    facts.FileSize = 450;  // cut short in the VSRAM
    facts.Complete = false;
    facts.VsramWhole = facts.VramWhole = false;
    const nlohmann::json info = rip::InfoJson(*StateOf(RipScene()), facts);
    EXPECT_EQ(info["regions"],
              nlohmann::json({{"registers", true}, {"cram", true}, {"vsram", false}, {"vram", false}}));
    EXPECT_EQ(info["addresses"]["plane_a"], PlaneA);
    EXPECT_EQ(info["addresses"]["window"], Window);
    EXPECT_EQ(info["plane"]["width"], 64);
    EXPECT_EQ(info["window"]["width"], 32);
    EXPECT_EQ(info["sprites"]["in_link_list"], 1);
    EXPECT_EQ(info["sprites"]["on_screen"], 1);
    EXPECT_EQ(info["registers"].size(), 24u);
    EXPECT_EQ(info["registers"][2]["name"], "plane A nametable");
}

TEST(Options, OnlyAndKeyParsing)
{
    rip::ExportOptions options;
    EXPECT_TRUE(rip::ParseOnly("planes,maps", options));
    EXPECT_EQ(options.Only, (std::vector<std::string>{"planes", "maps"}));
    for (const char* bad : {"", "planes,", "plane", "planes,,maps", "../x"})
        EXPECT_FALSE(rip::ParseOnly(bad, options)) << bad;
    for (const char* bad : {"", "12345", "1234567", "GG0000", "-12345"})
        EXPECT_FALSE(rip::ParseKey(bad, options)) << bad;
}

}  // namespace
