// The raster table: taken where the renderer takes each line, so drawing
// each row again from it gives the replayed frame.
#include "RomFixture.h"
#include "vdp/Registers.h"
#include "vdp/Screen.h"
#include "watch/Watch.h"

#include <gtest/gtest.h>

namespace {

struct Table {
    RomReplay Game;
    std::vector<watch::LineRow> Rows;
    watch::LineTable Lines{
        [this](int, std::span<const watch::LineRow> rows) { Rows.assign(rows.begin(), rows.end()); }};
    explicit Table(const std::string& rom) : Game(rom) { Game.Run->Watch(&Lines); }
};

// The chip as it stands after the frame, with one row's registers, scroll
// and colours put back.
vdp::VdpState ChipOfRow(const vdp::VdpState& after, const watch::LineRow& row)
{
    vdp::VdpState chip = after;
    chip.Regs = vdp::DecodeRegisters(row.Registers);
    std::copy(row.Vsram.begin(), row.Vsram.end(), chip.Vsram.begin());
    chip.Cram = row.Cram;
    // The line's H-scroll words where reg 11 indexes them for this line.
    const int line = row.Line;
    uint32_t at = chip.Regs.HScrollTable;
    if (chip.Regs.HScroll == vdp::HScrollMode::PerLine)
        at += static_cast<uint32_t>(line) * 4;
    else if (chip.Regs.HScroll == vdp::HScrollMode::PerCell)
        at += static_cast<uint32_t>(line & ~7) * 4;
    for (int plane = 0; plane < 2; ++plane) {
        const uint16_t word = plane == 0 ? row.HScrollA : row.HScrollB;
        chip.Vram[(at + 2 * plane) & 0xFFFF] = static_cast<uint8_t>(word >> 8);
        chip.Vram[(at + 2 * plane + 1) & 0xFFFF] = static_cast<uint8_t>(word);
    }
    return chip;
}

}  // namespace

TEST(LineTable, EachDisplayedLineAsTheChipTookIt)
{
    Table t("hint_cram");
    t.Game.SecondFrame();
    ASSERT_EQ(t.Rows.size(), 224u);
    for (size_t i = 0; i < t.Rows.size(); ++i)
        EXPECT_EQ(t.Rows[i].Line, static_cast<int>(i));
    // The backdrop turned red early in line 99 shows in that line's CRAM.
    EXPECT_EQ(t.Rows[98].Cram[0], Blue);
    EXPECT_EQ(t.Rows[99].Cram[0], Red);
    EXPECT_EQ(t.Rows[0].Registers[10], 99);
    EXPECT_EQ(t.Rows[0].Registers[12], 0x81);
}

TEST(LineTable, RowsDrawnAgainGiveTheReplayedFrame)
{
    for (const char* rom : {"hscroll", "hint_cram", "display_off"}) {
        Table t(rom);
        const machine::ReplayFrame& frame = t.Game.SecondFrame();
        ASSERT_EQ(t.Rows.size(), static_cast<size_t>(frame.Pixels.Height)) << rom;
        const vdp::VdpState& after = t.Game.Run->Chip();
        vdp::Frame again;
        vdp::LineRenderer renderer;
        renderer.Begin(after, again);
        for (const watch::LineRow& row : t.Rows) {
            const vdp::VdpState chip = ChipOfRow(after, row);
            renderer.DrawRow(chip, row.Line);
            for (int x = 0; x < frame.Pixels.Width; ++x)
                ASSERT_EQ(again.At(x, row.Line), frame.Pixels.At(x, row.Line)) << rom << " line " << row.Line;
            EXPECT_EQ(row.Cram, frame.Rows[static_cast<size_t>(row.Line)].Cram);
        }
    }
    // The scroll itself: 0 above line 51, 4 from it.
    Table t("hscroll");
    t.Game.SecondFrame();
    EXPECT_EQ(t.Rows[50].HScrollA, 0);
    EXPECT_EQ(t.Rows[51].HScrollA, 4);
}

TEST(LineTable, JsonOfARow)
{
    watch::LineRow row;
    row.Line = 7;
    row.HScrollA = 3;
    row.WindowEnd = 20;
    const nlohmann::json j = watch::LineJson(row);
    EXPECT_EQ(j["line"], 7);
    EXPECT_EQ(j["registers"].size(), 24u);
    EXPECT_EQ(j["hscroll"], nlohmann::json::array({3, 0}));
    EXPECT_EQ(j["vsram"].size(), 40u);
    EXPECT_EQ(j["window"]["end"], 20);
    EXPECT_EQ(j["cram"].size(), 64u);
    // The file writes each row as LineJson gives it.
    std::string text;
    watch::LinesFile file([&](std::string_view t) { return text.append(t), true; });
    const watch::LineRow rows[] = {row};
    file.Frame(3, rows);
    ASSERT_TRUE(file.Finish());
    const nlohmann::json written = nlohmann::json::parse(text);
    EXPECT_EQ(written["frames"][0]["frame"], 3);
    EXPECT_EQ(written["frames"][0]["lines"][0], j);
}

namespace {

vdp::Rgb PixelAt(const picture::RgbaImage& image, int x, int y)
{
    const uint8_t* p = &image.Pixels[(static_cast<size_t>(y) * image.Width + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(LinesPicture, ARowALineWithItsColoursScrollAndRegisterChanges)
{
    using L = watch::LinesPictureLayout;
    Table t("hint_cram");
    t.Game.SecondFrame();
    const picture::RgbaImage image = watch::LinesPicture(t.Rows);
    ASSERT_EQ(image.Width, L::Width);
    ASSERT_EQ(image.Height, 224);
    // The backdrop turned red at line 99, in its strip and as CRAM word 0.
    for (const int x : {L::Backdrop, L::Cram}) {
        EXPECT_EQ(PixelAt(image, x, 98), vdp::CramColour(Blue, true)) << x;
        EXPECT_EQ(PixelAt(image, x, 99), vdp::CramColour(Red, true)) << x;
    }

    // Scroll bars end at the value's share of 1024 pixels; a register that
    // differs from the line above is lit on its row only.
    std::vector<watch::LineRow> rows(3);
    rows[1].HScrollA = 512;
    rows[1].Vsram[1] = 0x3FF + 0x400;  // bits above the 10 ignored
    rows[1].Registers[12] = 0x81;
    rows[2].Registers[12] = 0x81;
    const picture::RgbaImage marks = watch::LinesPicture(rows);
    const vdp::Rgb lit{255, 230, 0};
    EXPECT_NE(PixelAt(marks, L::HScrollA + 64, 1), PixelAt(marks, L::HScrollA + 64, 0));
    EXPECT_EQ(PixelAt(marks, L::HScrollA + 63, 1), PixelAt(marks, L::HScrollA + 1, 1));
    EXPECT_NE(PixelAt(marks, L::VScrollB + L::ScrollWidth - 1, 1), PixelAt(marks, L::VScrollB + 1, 1));
    for (int y = 0; y < 3; ++y)
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(PixelAt(marks, L::Registers + r * L::RegisterCell, y) == lit, y == 1 && r == 12)
                << "line " << y << " reg " << r;
}
