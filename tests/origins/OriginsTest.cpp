// The origin table and its ranges: merging, the range limit, shared
// entries and dropping the unused ones.
#include "origins/Layout.h"
#include "origins/Origins.h"
#include "origins/Report.h"
#include "vdp/State.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include <vector>

using namespace origins;

namespace {

std::vector<Range> Added(std::initializer_list<Range> ranges)
{
    RangeSet set;
    for (const Range& r : ranges)
        set.Add(r);
    return {set.View().begin(), set.View().end()};
}

std::vector<Range> RangesOf(const RangeSet& set) { return {set.View().begin(), set.View().end()}; }

}  // namespace

TEST(RangeSetTest, MergesSortsAndJoinsTheClosestPastTheLimit)
{
    struct Case {
        const char* What;
        std::initializer_list<Range> In;
        std::vector<Range> Out;
    };
    const Case cases[] = {
        {"bytes in a row make one range", {{0x10, 0x10}, {0x11, 0x11}, {0x12, 0x13}}, {{0x10, 0x13}}},
        {"apart they stay apart, sorted", {{0x40, 0x4F}, {0x10, 0x1F}}, {{0x10, 0x1F}, {0x40, 0x4F}}},
        {"one inside another", {{0x10, 0x30}, {0x18, 0x20}}, {{0x10, 0x30}}},
        {"a range bridging two", {{0x10, 0x1F}, {0x30, 0x3F}, {0x20, 0x2F}}, {{0x10, 0x3F}}},
        {"a fifth joins the closest pair",
         {{0x000, 0x00F}, {0x100, 0x10F}, {0x200, 0x20F}, {0x300, 0x30F}, {0x312, 0x320}},
         {{0x000, 0x00F}, {0x100, 0x10F}, {0x200, 0x20F}, {0x300, 0x320}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Added(c.In), c.Out) << c.What;
}

TEST(OriginTableTest, EqualOriginsShareAnEntryAndUnusedOnesAreDropped)
{
    Table table;
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.At(0).Kind, How::State);
    Origin a{How::Cpu, {}, 0x1234, 2, 10};
    Origin b = a;
    b.Line = 11;
    const uint32_t idA = table.Intern(a), idB = table.Intern(b);
    EXPECT_NE(idA, idB);
    EXPECT_EQ(table.Intern(a), idA);
    EXPECT_EQ(table.Size(), 3u);

    std::vector<bool> live(table.Size(), false);
    live[idB] = true;
    const std::vector<uint32_t> remap = table.Keep(live);
    EXPECT_EQ(table.Size(), 2u);
    EXPECT_EQ(table.At(remap[idB]), b);
    EXPECT_EQ(table.Intern(b), remap[idB]);  // still found after the move
    EXPECT_EQ(table.Intern(a), 2u);          // made again
}

// The table stays bounded however many distinct writes a run makes: what
// no shadow holds any more is dropped.
TEST(OriginTrackerTest, TableStaysBoundedOverManyWrites)
{
    constexpr size_t Limit = 1000;
    Tracker tracker(0x10000, Limit);
    uint32_t pc = 0;
    tracker.SetPcSource(&pc, [](void* p) { return *static_cast<uint32_t*>(p); });
    for (int i = 0; i < 3 * static_cast<int>(Limit); ++i) {
        pc = static_cast<uint32_t>(i) * 2;
        tracker.PortWrite(i % 262, 0);
        tracker.VramWord(static_cast<uint32_t>(i % 16) * 2, false);  // 16 words hold the latest
    }
    EXPECT_LE(tracker.Origins().Size(), Limit + 1);
    // The last write still names its PC.
    const Origin& last = tracker.Origins().At(tracker.Vram().Id[((3 * Limit - 1) % 16) * 2]);
    EXPECT_EQ(last.Pc, (3 * Limit - 1) * 2);
    EXPECT_EQ(last.Kind, How::Cpu);
}

TEST(OriginTrackerTest, Z80RamKeepsTheRomByteTheSameInstructionRead)
{
    Tracker tracker(0x1000);
    uint32_t pc = 0x200;
    tracker.SetPcSource(&pc, [](void* p) { return *static_cast<uint32_t*>(p); });
    tracker.DataRead(0x0800, 0xAB, 1);
    tracker.Z80RamWrite(0x2005, 0xAB);  // Z80 RAM is 8 KiB, mirrored
    EXPECT_EQ(tracker.Z80RamRom()[5], 0x0800u);
    EXPECT_EQ(tracker.Z80RamWriters()[5], 0x200u);
    // A value the instruction did not read (made), then the Z80's own write.
    pc = 0x204;
    tracker.Z80RamWrite(6, 0x12);
    EXPECT_EQ(tracker.Z80RamRom()[6], NoAddress);
    EXPECT_EQ(tracker.Z80RamWriters()[6], 0x204u);
    tracker.Z80RamWrittenByZ80(5);
    EXPECT_EQ(tracker.Z80RamRom()[5], NoAddress);
    EXPECT_EQ(tracker.Z80RamWriters()[5], NoAddress);
}

TEST(OriginTagTest, JoinsNameTheUnionOfTheirRomBytes)
{
    Tracker tracker(0x10000);
    const uint32_t a = RomTag | 0x100, b = RomTag | 0x101, far = RomTag | 0x800;
    EXPECT_EQ(tracker.TagAt(0x100), a);
    EXPECT_EQ(tracker.TagAt(0x20000), 0u) << "past the ROM's end";
    EXPECT_EQ(tracker.TagAt(0xA10000), 0u) << "I/O";
    EXPECT_EQ(tracker.Join(a, 0), a);
    EXPECT_EQ(tracker.Join(a, a), a);
    const uint32_t ab = tracker.Join(a, b);
    EXPECT_EQ(ab, tracker.Join(b, a)) << "one entry either way round";
    EXPECT_EQ(RangesOf(tracker.Ranges(ab)), (std::vector<Range>{{0x100, 0x101}}));
    const uint32_t abFar = tracker.Join(ab, far);
    EXPECT_EQ(RangesOf(tracker.Ranges(abFar)), (std::vector<Range>{{0x100, 0x101}, {0x800, 0x800}}));
    EXPECT_EQ(tracker.Join(abFar, a), abFar) << "a byte already in it changes nothing";
    EXPECT_EQ(RangesOf(tracker.Ranges(0)), std::vector<Range>{});
}

TEST(OriginTagTest, RangeSetsNothingHoldsAreDroppedBetweenFrames)
{
    // Joins made by the thousand (a checksum over the ROM); the one a RAM
    // byte and a register hold survive, renumbered, the rest go.
    Tracker tracker(0x100000);
    m68k::Flow* flow = tracker.CpuFlow();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < 70000; ++i) {
        const uint32_t tag = tracker.Join(RomTag | 0, RomTag | (2 * i + 2));
        if (i == 1234)
            kept = tag;
    }
    ASSERT_GT(tracker.RangeSets(), 70000u);
    const std::vector<Range> keptRanges = RangesOf(tracker.Ranges(kept));
    flow->Written[0] = kept;
    tracker.RamWrite(0xFF0010, 1, 0x12);
    flow->D[3][2] = kept;
    tracker.SetFrame(2);
    EXPECT_LT(tracker.RangeSets(), 10u);
    EXPECT_EQ(RangesOf(tracker.Ranges(tracker.RamTags()[0x10])), keptRanges);
    EXPECT_EQ(tracker.RamTags()[0x10], flow->D[3][2]);
    EXPECT_EQ(tracker.RamRom()[0x10], 0u) << "its first ROM byte";
    // Joins made again after the drop give the entries still held.
    EXPECT_EQ(tracker.Join(RomTag | 0, RomTag | 2470), tracker.RamTags()[0x10]);
}

TEST(OriginTagTest, AValueComputedFromSeveralRomBytesNamesThemAllInTheReport)
{
    // A word written through the data port that the 68000 summed from two
    // far-apart ROM bytes: its VRAM bytes name both, not only the first.
    Tracker tracker(0x10000);
    m68k::Flow* flow = tracker.CpuFlow();
    const uint32_t sum = tracker.Join(RomTag | 0x300, RomTag | 0x9000);
    flow->Written[0] = flow->Written[1] = sum;
    tracker.PortWrite(10, 0x1234);
    tracker.VramWord(0x40, false);
    EXPECT_EQ(RangesOf(VramOrigin(tracker, 0x40, 2).Rom), (std::vector<Range>{{0x300, 0x300}, {0x9000, 0x9000}}));
}

// One word DMA'd from the ROM into a pattern the state held: two ROM bytes
// stored as is, less than a pattern, listed as the one pattern they went
// into and drawn as it stands in VRAM; a whole pattern's DMA as its ROM bytes.
TEST(OriginReportTest, RomBytesOfLessThanAPatternCountThePatternTheyWentInto)
{
    std::vector<uint8_t> rom(0x2000);
    for (size_t i = 0x1000; i < 0x1040; ++i)
        rom[i] = static_cast<uint8_t>(i * 7 + 1);
    auto chip = std::make_unique<vdp::VdpState>();
    std::fill_n(chip->Vram.begin() + 32, 32, uint8_t{0x11});  // pattern 1, from the state
    Tracker tracker(rom.size());
    auto dma = [&](uint32_t source, uint32_t vram, uint32_t words) {
        tracker.DmaStart(How::RomDma, 0);
        for (uint32_t i = 0; i < words; ++i)
            tracker.DmaRead(source + 2 * i);
        for (uint32_t i = 0; i < words; ++i) {
            tracker.DmaUnit();
            chip->Vram[vram + 2 * i] = rom[source + 2 * i];
            chip->Vram[vram + 2 * i + 1] = rom[source + 2 * i + 1];
            tracker.VramWord(vram + 2 * i, false);
        }
    };
    dma(0x1000, 32 + 6, 1);   // into pattern 1
    dma(0x1020, 2 * 32, 16);  // pattern 2, whole
    const std::vector<GraphicsRange> ranges = RomGraphics(tracker, *chip, rom);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].Rom, (Range{0x1000, 0x1001}));
    EXPECT_EQ(ranges[0].Patterns, 1);
    EXPECT_EQ(ranges[0].From, std::vector<int>{1});
    EXPECT_FALSE(ranges[0].DrawnFromRom(32));
    EXPECT_EQ(ranges[1].Rom, (Range{0x1020, 0x103F}));
    EXPECT_EQ(ranges[1].Patterns, 1);
    EXPECT_TRUE(ranges[1].DrawnFromRom(32));
    const Sheet sheet = OriginSheet(ranges, tracker, *chip, rom);
    ASSERT_EQ(sheet.Blocks.size(), 2u);
    EXPECT_EQ(sheet.Blocks[0].Patterns, 1);
    EXPECT_EQ(sheet.Blocks[1].Patterns, 1);
}
