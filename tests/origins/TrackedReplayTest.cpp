// A test ROM replayed with origins tracked: each way art reaches the chip
// names its ROM bytes and the instruction that wrote it.
#include "machine/RomFixture.h"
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
    std::vector<uint8_t> Rom = TestRom("origins");
    Tracker Origins{Rom.size()};
    std::unique_ptr<machine::Replay> Run;

    Tracked()
    {
        machine::Moment moment;
        moment.M68k.Ssp = moment.M68k.A[7] = RomLong(Rom, 0);
        moment.M68k.Pc = RomLong(Rom, 4);
        moment.M68k.Sr = 0x2700;
        moment.StartLine = 224;
        machine::ReplayOptions options;
        options.Origins = &Origins;
        Run = std::make_unique<machine::Replay>(Rom, moment, options);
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
