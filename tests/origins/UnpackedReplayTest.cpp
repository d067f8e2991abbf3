// A test ROM that unpacks its art before it reaches VRAM, replayed with the
// 68000 following data: each pattern and map entry names exactly the ROM
// bytes its values were computed from and the code that unpacked them.
#include "machine/RomFixture.h"
#include "origins/Report.h"

#include <gtest/gtest.h>

using namespace origins;

namespace {

// The instructions the ROM lists at PCS, in its order.
enum Pc { RlePc, LiteralPc, CopyPc, PortPc, MapPc };
constexpr uint32_t Rle = 0x1000, Lz = 0x1020, Pairs = 0x1040, MapTable = 0x1080;
constexpr uint32_t RamRle = 0x0200;
constexpr size_t PcTable = 0x10A0;

struct Unpacked {
    std::vector<uint8_t> Rom = TestRom("unpack");
    Tracker Origins{Rom.size()};
    std::unique_ptr<machine::Replay> Run;

    Unpacked()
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
Range Byte(uint32_t at) { return {at, at}; }

}  // namespace

TEST(UnpackedReplayTest, EachPatternNamesTheBytesItWasUnpackedFrom)
{
    Unpacked t;
    ASSERT_FALSE(t.Rom.empty());
    struct Case {
        int Tile;
        How Kind;
        Pc Writer;  // unpacked_by for ram-dma, pc for cpu
        std::vector<Range> Rom;
    };
    const Case cases[] = {
        // Only the repeated bytes, not the counts before them.
        {2, How::RamDma, RlePc, {Byte(Rle + 1), Byte(Rle + 3), Byte(Rle + 5)}},
        // The copies repeat the literals: the literal bytes alone; most
        // words were written by the copy.
        {3, How::RamDma, CopyPc, {{Lz + 1, Lz + 8}}},
        {4, How::Cpu, PortPc, {{Pairs, Pairs + 31}}},
    };
    for (const Case& c : cases) {
        const SpanOrigin span = VramOrigin(t.Origins, static_cast<uint32_t>(c.Tile) * 32, 32);
        const Origin& o = t.Of(span);
        EXPECT_EQ(o.Kind, c.Kind) << "tile " << c.Tile;
        EXPECT_EQ(c.Kind == How::Cpu ? o.Pc : o.UnpackedBy, t.PcOf(c.Writer)) << "tile " << c.Tile;
        EXPECT_EQ(o.Frame, 1) << "tile " << c.Tile;
        EXPECT_EQ(RangesOf(span.Rom), c.Rom) << "tile " << c.Tile;
    }
}

TEST(UnpackedReplayTest, EachByteKeepsItsOwnRomByte)
{
    Unpacked t;
    const auto& vram = t.Origins.Vram();
    for (uint32_t i = 0; i < 32; ++i) {
        // The LZ tile: byte i repeats literal i % 8; the port tile: word
        // k from bytes 2k, 2k + 1, the EOR mixing no byte into the other.
        EXPECT_EQ(vram.Tag[0x60 + i], RomTag | (Lz + 1 + i % 8)) << i;
        EXPECT_EQ(vram.Tag[0x80 + i], RomTag | (Pairs + i)) << i;
    }
    // The RAM the run-length loop filled: its bytes name the repeated byte
    // and the loop.
    for (uint32_t i = 0; i < 32; ++i) {
        const uint32_t rom = i < 8 ? Rle + 1 : i < 16 ? Rle + 3 : Rle + 5;
        EXPECT_EQ(t.Origins.RamTags()[RamRle + i], RomTag | rom) << i;
        EXPECT_EQ(t.Origins.RamRom()[RamRle + i], rom) << i;
        EXPECT_EQ(t.Origins.RamWriters()[RamRle + i], t.PcOf(RlePc)) << i;
    }
}

TEST(UnpackedReplayTest, MapEntriesMadeFromARomTableNameTheirTableByte)
{
    Unpacked t;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t address = 0xC000 + 2 * i;
        ASSERT_EQ(t.Run->Chip().VramWord(address), 0x2002 + i);
        const SpanOrigin span = VramOrigin(t.Origins, address, 2);
        EXPECT_EQ(t.Of(span).Kind, How::Cpu);
        EXPECT_EQ(t.Of(span).Pc, t.PcOf(MapPc));
        // The sum's both bytes: the base added was made up by the code.
        EXPECT_EQ(RangesOf(span.Rom), std::vector<Range>{Byte(MapTable + i)}) << i;
    }
}
