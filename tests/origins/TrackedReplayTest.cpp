// A test ROM replayed with origins tracked: each way art reaches the chip
// names its ROM bytes and the instruction that wrote it.
#include "machine/RomFixture.h"
#include "origins/Layout.h"
#include "origins/Report.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace origins;

namespace {

// The instructions the ROM lists at PCS, in its order.
enum Pc { DmaPc, PortPc, FillPc, CopyPc, UnpackPc, RamDmaPc, PalPc };
constexpr size_t PcTable = 0x1080;
constexpr uint32_t Art = 0x1000, Art2 = 0x1020, Palette = 0x1040, Art3 = 0x1060;

struct Tracked {
    std::vector<uint8_t> Rom;
    Tracker Origins;
    std::unique_ptr<machine::Replay> Run;

    explicit Tracked(const std::string& name = "origins") : Rom(TestRom(name)), Origins(Rom.size())
    {
        const std::unique_ptr<machine::Moment> moment = ResetMoment(Rom);
        machine::ReplayOptions options;
        options.Origins = &Origins;
        Run = std::make_unique<machine::Replay>(Rom, *moment, options);
        Run->NextFrame();
        Run->NextFrame();
    }
    uint32_t PcOf(Pc pc) const { return RomLong(Rom, PcTable + 4 * static_cast<size_t>(pc)); }
    const Origin& Of(const SpanOrigin& span) const { return Origins.Origins().At(span.Id); }
};

std::vector<Range> RangesOf(const RangeSet& set) { return {set.View().begin(), set.View().end()}; }

}  // namespace

TEST(TrackedReplayTest, EachPatternNamesItsRomBytesAndWriter)
{
    Tracked t;
    ASSERT_FALSE(t.Rom.empty());
    struct Case {
        int Tile;
        How Kind;
        Pc Writer;
        std::vector<Range> Rom;
    };
    const Case cases[] = {
        {2, How::RomDma, DmaPc, {{Art, Art + 31}}},
        {3, How::Cpu, PortPc, {{Art2, Art2 + 31}}},  // each word moved from the ROM by the writer
        {4, How::Fill, FillPc, {}},
        {5, How::Copy, CopyPc, {{Art, Art + 31}}},        // a copy keeps where its bytes were read from
        {6, How::RamDma, RamDmaPc, {{Art3, Art3 + 31}}},  // moved into RAM from the ROM, then DMA'd
    };
    for (const Case& c : cases) {
        const SpanOrigin span = VramOrigin(t.Origins, static_cast<uint32_t>(c.Tile) * 32, 32);
        const Origin& o = t.Of(span);
        EXPECT_EQ(o.Kind, c.Kind) << "tile " << c.Tile;
        EXPECT_EQ(o.Pc, t.PcOf(c.Writer)) << "tile " << c.Tile;
        EXPECT_EQ(o.Frame, 1) << "tile " << c.Tile;
        EXPECT_EQ(RangesOf(span.Rom), c.Rom) << "tile " << c.Tile;
    }
    // Only the fill's tile has bytes of two origins: the data-port write
    // that started it left one byte the fill does not reach.
    EXPECT_TRUE(VramOrigin(t.Origins, 4 * 32, 32).Mixed);
    EXPECT_FALSE(VramOrigin(t.Origins, 2 * 32, 32).Mixed);
}

TEST(TrackedReplayTest, DmaFromRamNamesTheRamAndTheLoopThatFilledIt)
{
    Tracked t;
    const SpanOrigin span = VramOrigin(t.Origins, 6 * 32, 32);
    EXPECT_EQ(t.Of(span).UnpackedBy, t.PcOf(UnpackPc));
    EXPECT_EQ(RangesOf(span.Ram), (std::vector<Range>{{0xFF0100, 0xFF011F}}));
    // The RAM was cleared right after the DMA; the DMA moved what it held.
    for (uint32_t i = 6 * 32; i < 7 * 32; ++i)
        ASSERT_EQ(t.Run->Chip().Vram[i], 0x45) << std::hex << i;
}

TEST(TrackedReplayTest, PaletteFromRomNamesEachWordsBytes)
{
    Tracked t;
    for (uint32_t i = 0; i < 16; ++i) {
        const SpanOrigin span = CramOrigin(t.Origins, 16 + i);
        EXPECT_EQ(t.Of(span).Kind, How::RomDma);
        EXPECT_EQ(t.Of(span).Pc, t.PcOf(PalPc));
        EXPECT_EQ(RangesOf(span.Rom), (std::vector<Range>{{Palette + 2 * i, Palette + 2 * i + 1}}));
    }
    // CRAM 32 on was never written: as the state held it.
    EXPECT_EQ(t.Of(CramOrigin(t.Origins, 32)).Kind, How::State);
}

TEST(TrackedReplayTest, ReportListsPatternsMapsAndWhatIsShown)
{
    Tracked t;
    const nlohmann::json report = OriginsJson(t.Origins, t.Run->Chip());
    std::vector<int> tiles;
    for (const nlohmann::json& tile : report["tiles"])
        tiles.push_back(tile["tile"].get<int>());
    // Those holding a non-zero byte: the art, then plane A's nametable at 0xC000.
    ASSERT_GE(tiles.size(), 6u);
    EXPECT_EQ(std::vector<int>(tiles.begin(), tiles.begin() + 6), (std::vector<int>{2, 3, 4, 5, 6, 0xC000 / 32}));
    const nlohmann::json& first = report["tiles"][0];
    EXPECT_EQ(first["how"], "rom-dma");
    EXPECT_EQ(first["rom"], nlohmann::json::parse("[[4096, 4127]]"));
    EXPECT_EQ(first["pc"], t.PcOf(DmaPc));
    EXPECT_TRUE(first["unpacked_by"].is_null());
    EXPECT_EQ(report["tiles"][4]["unpacked_by"], t.PcOf(UnpackPc));
    const std::vector<int> shown = report["shown"].get<std::vector<int>>();
    for (int tile = 2; tile <= 6; ++tile)
        EXPECT_NE(std::find(shown.begin(), shown.end(), tile), shown.end()) << tile;
    // Plane A's entries were written through the data port.
    ASSERT_FALSE(report["maps"].empty());
    EXPECT_EQ(report["maps"][0]["plane"], "plane A");
    EXPECT_EQ(report["maps"][0]["address"], 0xC000);
    EXPECT_EQ(report["maps"][0]["how"], "cpu");
    EXPECT_EQ(report["palettes"].size(), 64u);

    // In ROM order; the DMA'd tile and its copy: one ROM range reached two ways.
    const std::vector<GraphicsRange> ranges = RomGraphics(t.Origins, t.Run->Chip());
    const struct {
        Range Rom;
        How Kind;
    } expected[] = {{{Art, Art + 31}, How::RomDma},
                    {{Art, Art + 31}, How::Copy},
                    {{Art2, Art2 + 31}, How::Cpu},
                    {{Art3, Art3 + 31}, How::RamDma}};
    ASSERT_EQ(ranges.size(), std::size(expected));
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].Rom, expected[i].Rom) << i;
        EXPECT_EQ(ranges[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(ranges[i].Patterns, 1) << i;
    }
}

namespace {

// The packed ROM's instructions at its PCS, in its order, and its data.
enum PackedPc { LitPc, RunPc, LzLitPc, LzCopyPc, MapPc, Z80Pc };
constexpr uint32_t RleArt = 0x1000, LzArt = 0x1100, Plain = 0x1200, Map = 0x1260, Driver = 0x1280;

uint32_t PackedPcOf(const Tracked& t, PackedPc pc)
{
    const uint32_t table = static_cast<uint32_t>(t.Rom.size()) - 4 * 6;
    return RomLong(t.Rom, table + 4 * static_cast<size_t>(pc));
}

}  // namespace

TEST(TrackedReplayTest, UnpackedArtNamesItsStreamTheUnpackerAndThePacker)
{
    Tracked t("packed");
    ASSERT_FALSE(t.Rom.empty());
    const std::vector<GraphicsRange> ranges = RomGraphics(t.Origins, t.Run->Chip(), t.Rom);
    const struct {
        Range Rom;
        How Kind;
        std::vector<int> From;
        const char* Packer;
        uint32_t UnpackedBy;
    } expected[] = {
        // Both tiles of the PackBits stream, one range though most of tile 1
        // came from the run loop and most of tile 2 from the literal loop:
        // the bytes after its first count byte to its last run's byte.
        {{RleArt + 1, RleArt + 35}, How::RamDma, {1, 2}, "rle", PackedPcOf(t, RunPc)},
        // The made-up LZ: only its literals flow into the tile; no public format gives it.
        {{LzArt + 1, LzArt + 4}, How::RamDma, {3}, "unknown", PackedPcOf(t, LzCopyPc)},
        {{Plain, Plain + 31}, How::RomDma, {4, 5}, "none", NoAddress},
        {{Map, Map + 7}, How::Cpu, {0xC000 / 32}, "unknown", NoAddress},  // plane A's nametable as a pattern
        // Tile 5's second half: DMA'd from the ROM, so stored as is though
        // its bytes are not the ROM's side by side.
        {{Driver, Driver + 15}, How::RomDma, {5}, "none", NoAddress},
    };
    ASSERT_EQ(ranges.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(ranges[i].Rom, expected[i].Rom) << i;
        EXPECT_EQ(ranges[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(ranges[i].From, expected[i].From) << i;
        EXPECT_STREQ(PackerName(ranges[i]), expected[i].Packer) << i;
        EXPECT_EQ(ranges[i].UnpackedBy, expected[i].UnpackedBy) << i;
    }
    EXPECT_EQ(ranges[2].Patterns, 1);
    EXPECT_EQ(ranges[0].Patterns, 2);

    // The map row: four entries copied as stored from the table.
    const std::vector<GraphicsRange> maps = RomMaps(t.Origins, t.Run->Chip(), t.Rom);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].Rom, (Range{Map, Map + 7}));
    EXPECT_EQ(maps[0].From, (std::vector<int>{0xC000, 0xC002, 0xC004, 0xC006}));
    EXPECT_STREQ(PackerName(maps[0]), "none");

    const nlohmann::json report = OriginsJson(t.Origins, t.Run->Chip(), t.Rom);
    EXPECT_EQ(report["tiles"][0]["packer"], "rle");
    EXPECT_EQ(report["tiles"][2]["packer"], "unknown");
    EXPECT_EQ(report["maps"][0]["packer"], "none");
    EXPECT_TRUE(report["maps"][4]["packer"].is_null());  // made by the program: from no range
    // The Z80 driver's bytes, moved from the ROM by one loop.
    EXPECT_EQ(report["z80_ram"], nlohmann::json::parse("[{\"z80\": [64, 79], \"rom\": [" + std::to_string(Driver) +
                                                       ", " + std::to_string(Driver + 15) +
                                                       "], \"pc\": " + std::to_string(PackedPcOf(t, Z80Pc)) + "}]"));
}

// The sheet: a band, then each range's patterns; the DMA'd range draws its
// ROM bytes in the palette line the frame showed them in (tile 4: line 1),
// the unpacked one the patterns it became (tiles 1 and 2, line 0).
TEST(TrackedReplayTest, SheetDrawsEachRangeInRomOrder)
{
    Tracked t("packed");
    const std::vector<GraphicsRange> ranges = RomGraphics(t.Origins, t.Run->Chip(), t.Rom);
    const Sheet sheet = OriginSheet(ranges, t.Origins, t.Run->Chip(), t.Rom);
    ASSERT_EQ(sheet.Blocks.size(), ranges.size());
    ASSERT_EQ(sheet.Image.Width, 128);
    EXPECT_EQ(sheet.Blocks[0].Top, SheetBand);
    EXPECT_EQ(sheet.Blocks[1].Top, sheet.Blocks[0].Top + 8 + SheetBand);
    auto pixel = [&](int x, int y) { return sheet.Image.Pixels[static_cast<size_t>(y * sheet.Image.Width + x)]; };
    auto nybble = [](const uint8_t* bytes, int x, int y) {
        const uint8_t b = bytes[y * 4 + x / 2];
        return x % 2 ? b & 0x0F : b >> 4;
    };
    const struct {
        size_t Block;
        int Cell;
        const uint8_t* Bytes;
        int Line;
    } cases[] = {
        {2, 0, t.Rom.data() + Plain, 1},
        {0, 0, t.Run->Chip().Vram.data() + 32, 0},
        {0, 1, t.Run->Chip().Vram.data() + 64, 0},
    };
    for (const auto& c : cases)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pixel(c.Cell * 8 + x, sheet.Blocks[c.Block].Top + y), c.Line * 16 + nybble(c.Bytes, x, y))
                    << c.Block << " " << x << "," << y;
    // The band above the first range carries its label's white pixels.
    int label = 0;
    for (int y = 0; y < SheetBand; ++y)
        for (int x = 0; x < 128; ++x)
            label += pixel(x, y) == LabelColour;
    EXPECT_GT(label, 0);
    EXPECT_EQ(SheetJson(sheet, ranges)[2]["top"], sheet.Blocks[2].Top);

    // Plane A's nametable as patterns, which the frame does not show: the grey ramp.
    ASSERT_EQ(ranges.size(), 5u);
    EXPECT_EQ(ranges[3].From.front(), 0xC000 / 32);
    const uint8_t* nametable = t.Run->Chip().Vram.data() + 0xC000;
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(pixel(x, sheet.Blocks[3].Top), GreyFirst + nybble(nametable, x, 0)) << x;
}

// A Z80 driver copied from the ROM, then run: its bytes, and only they,
// name the ROM bytes they equal (the Z80's own results at 0x1000 on none).
TEST(TrackedReplayTest, Z80RamNamesTheDriverBytesCopiedFromTheRom)
{
    Tracked t("z80_bus");
    const std::vector<uint8_t> driver = TestRom("z80_bus_z80");
    ASSERT_FALSE(driver.empty());
    const nlohmann::json runs = OriginsJson(t.Origins, t.Run->Chip())["z80_ram"];
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0]["z80"][0], 0);
    size_t bytes = 0;
    for (const nlohmann::json& run : runs) {
        const uint32_t z80 = run["z80"][0], last = run["z80"][1], rom = run["rom"][0];
        ASSERT_LT(last, driver.size()) << run;
        for (uint32_t k = 0; z80 + k <= last; ++k, ++bytes)
            EXPECT_EQ(t.Rom[rom + k], driver[z80 + k]) << run;
    }
    EXPECT_EQ(bytes, driver.size());
}
