// The explorer's document: what a state opened, a selection, a layer or a
// colour table change in what the tabs draw from.
#include "display/Document.h"
#include "display/ReplayedPicture.h"
#include "vdp/Geometry.h"

#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace display;

namespace {

class DocumentOnAState : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSaveState(ExplorerScene(), Path));
        std::string error;
        ASSERT_TRUE(Doc.Open(Path, error)) << error;
    }
    TempDir Dir;
    const std::string Path = Dir / "scene.gs0";
    formats::OpenOptions Options;
    Document Doc{Options, vdp::LinearRamp, nullptr};
};

TEST_F(DocumentOnAState, AStateOpenedIsShownWithItsTitleStatusAndRows)
{
    EXPECT_EQ(Doc.Path(), Path);
    EXPECT_EQ(Doc.Title(), "Vistrel - " + Path);
    EXPECT_EQ(Doc.Status(), "opened " + Path);
    EXPECT_FALSE(Doc.Replaying());
    EXPECT_FALSE(Doc.Registers().empty());
    EXPECT_FALSE(Doc.Sprites().empty());
    EXPECT_TRUE(Doc.TakeChange());
    EXPECT_FALSE(Doc.TakeChange());  // told once
}

TEST_F(DocumentOnAState, AFileThatCannotBeOpenedLeavesTheCurrentState)
{
    Doc.TakeChange();
    std::string error;
    EXPECT_FALSE(Doc.Open(Dir / "missing.gs0", error));
    EXPECT_EQ(error.rfind(Dir / "missing.gs0" + ": ", 0), 0u) << error;
    EXPECT_EQ(Doc.Path(), Path);
    EXPECT_FALSE(Doc.TakeChange());
}

TEST_F(DocumentOnAState, AStateCutShortSaysSo)
{
    formats::StateFacts facts;
    facts.Path = "cut.gs0";
    facts.Complete = false;
    Doc.Show(std::make_unique<vdp::VdpState>(Doc.Chip()), facts);
    EXPECT_EQ(Doc.Status(), "cut.gs0: the file is cut short; missing bytes read as 0");
    EXPECT_EQ(Doc.Title(), "Vistrel - cut.gs0");
}

TEST_F(DocumentOnAState, ATileSelectedHasItsPlacesUntilChosenAgainOrANewStateOpens)
{
    // Plane A shows the scene's tile on cells (4, 3) and (5, 3).
    const int tile = vdp::ReadPlaneCell(Doc.Chip(), vdp::PlaneId::A, 32, 24).Tile;
    Doc.ToggleTile(tile);
    EXPECT_EQ(Doc.SelectedTile(), tile);
    ASSERT_EQ(Doc.TileUses(0).size(), 2u);
    EXPECT_EQ(Doc.TileUses(0)[0].X, 4);
    EXPECT_EQ(Doc.TileUses(0)[0].Y, 3);
    Doc.ToggleTile(tile);
    EXPECT_EQ(Doc.SelectedTile(), -1);
    EXPECT_TRUE(Doc.TileUses(0).empty());

    Doc.ToggleTile(tile);
    Doc.ToggleSprite(0);
    EXPECT_EQ(Doc.SelectedSprite(), 0);
    std::string error;
    ASSERT_TRUE(Doc.Open(Path, error)) << error;
    EXPECT_EQ(Doc.SelectedTile(), -1);
    EXPECT_EQ(Doc.SelectedSprite(), -1);
    EXPECT_TRUE(Doc.TileUses(0).empty());
}

TEST_F(DocumentOnAState, KeysOneToNineToggleTheLayersInTheirOrder)
{
    const std::pair<const char*, bool vdp::LayerMask::*> layers[LayerCount] = {
        {"B low", &vdp::LayerMask::PlaneBLow},
        {"B high", &vdp::LayerMask::PlaneBHigh},
        {"A low", &vdp::LayerMask::PlaneALow},
        {"A high", &vdp::LayerMask::PlaneAHigh},
        {"window", &vdp::LayerMask::Window},
        {"sprites low", &vdp::LayerMask::SpritesLow},
        {"sprites high", &vdp::LayerMask::SpritesHigh},
        {"backdrop", &vdp::LayerMask::Backdrop},
        {"shadow/highlight", &vdp::LayerMask::ShadowHighlight}};
    Doc.TakeChange();
    for (int i = 0; i < LayerCount; ++i) {
        EXPECT_STREQ(LayerName(i), layers[i].first);
        Doc.ToggleLayer(i);
        EXPECT_FALSE(Doc.Layers().*layers[i].second) << i;
        EXPECT_FALSE(Doc.LayerShown(i)) << i;
        EXPECT_TRUE(Doc.TakeChange()) << i;
        Doc.ToggleLayer(i);
        EXPECT_TRUE(Doc.Layers().All()) << i;
        Doc.TakeChange();
    }
    Doc.ToggleLayer(LayerCount);  // no such layer
    Doc.ToggleLayer(-1);
    EXPECT_FALSE(Doc.TakeChange());
    EXPECT_FALSE(Doc.LayerShown(LayerCount));
}

TEST_F(DocumentOnAState, OnlyAnotherColourTableIsAChange)
{
    Doc.TakeChange();
    Doc.ChooseColours(vdp::LinearRamp);
    EXPECT_FALSE(Doc.TakeChange());
    const vdp::NamedRamp& other = vdp::ColourTables().back();
    ASSERT_FALSE(other.Ramp == vdp::LinearRamp);
    Doc.ChooseColours(other.Ramp);
    EXPECT_TRUE(Doc.TakeChange());
    EXPECT_TRUE(Doc.Colours() == other.Ramp);
    EXPECT_TRUE(Doc.GivenColours() == vdp::LinearRamp);
}

}  // namespace

namespace {

// A test ROM replayed from power-on, stepped past the frames its set-up
// takes: every frame after shows its raster effect.
class DocumentOnAReplay : public ::testing::Test {
protected:
    void Open(const char* rom)
    {
        Rom.Rom = std::string(TEST_ROM_DIR) + "/" + rom;
        std::string error;
        ASSERT_TRUE(Doc.OpenReplay(formats::StateSource{}, error)) << error;
        EXPECT_EQ(Doc.Drawn(), nullptr);  // frame 0: the moment, no frame drawn yet
        for (int frame = 0; frame < 3; ++frame)
            Doc.StepFrame();
        ASSERT_NE(Doc.Drawn(), nullptr);
    }
    formats::OpenOptions Options;
    replay::RomOptions Rom;
    Document Doc{Options, vdp::LinearRamp, &Rom};
};

// hint_cram: the H-interrupt at line 99 turns CRAM 0 red, the V-interrupt
// blue again; the chip after the frame holds red.
TEST_F(DocumentOnAReplay, TheFrameShownIsTheOneItsLinesDrew)
{
    Open("hint_cram.bin");
    const machine::ReplayFrame& frame = *Doc.Drawn();
    ASSERT_EQ(frame.Rows.size(), 224u);
    EXPECT_EQ(Doc.Chip().Cram[0], 0x000E);
    EXPECT_EQ(frame.Rows[98].Cram[0], 0x0E00);
    EXPECT_EQ(frame.Rows[99].Cram[0], 0x000E);
    ASSERT_EQ(frame.Records.size(), 224u);  // where each pixel came from, for the readout
    EXPECT_EQ(frame.Records[50][10].Source, vdp::PixelSource::Backdrop);
    for (int line : {0, 98, 99, 223}) {
        EXPECT_EQ(Doc.LineOfRow(line), line);
        EXPECT_EQ(Doc.RowOfLine(line), line);
        ASSERT_NE(Doc.LineRowOf(line), nullptr);
        EXPECT_EQ(Doc.LineRowOf(line)->Cram[0], frame.Rows[static_cast<size_t>(line)].Cram[0]) << line;
    }
    EXPECT_EQ(Doc.LineOfRow(224), -1);
    EXPECT_EQ(Doc.LineRowOf(224), nullptr);
    vdp::VdpState line98;  // the colours Palette shows for a chosen line
    ASSERT_TRUE(Doc.ChipAtLine(98, line98));
    EXPECT_EQ(line98.Cram[0], 0x0E00);

    // The picture shown, in the colours of each row.
    const picture::RgbaImage shown = ReplayedColours(frame, vdp::LinearRamp);
    const auto at = [&](int x, int y) { return shown.Pixels[static_cast<size_t>((y * shown.Width + x) * 4 + 2)]; };
    EXPECT_EQ(at(10, 98), 0xFF);  // blue
    EXPECT_EQ(at(10, 99), 0x00);
    picture::IndexedImage saved;
    ASSERT_TRUE(ReplayedImage(frame, vdp::LinearRamp, saved));
    EXPECT_NE(saved.Palette[saved.Pixels[98 * 320]].B, saved.Palette[saved.Pixels[99 * 320]].B);
}

TEST_F(DocumentOnAReplay, ALayerLeftOutRedrawsTheFrameShownLineByLineAndTheFramesAfter)
{
    Open("hint_cram.bin");
    const std::vector<uint8_t> whole = Doc.Drawn()->Pixels.Pixels;
    Doc.ToggleLayer(7);  // the backdrop: all this ROM shows
    const machine::ReplayFrame& frame = *Doc.Drawn();
    EXPECT_EQ(frame.Pixels.Pixels, whole);
    ASSERT_EQ(frame.Layered.Height, 224);
    EXPECT_TRUE(std::all_of(frame.Layered.Pixels.begin(), frame.Layered.Pixels.end(),
                            [](uint8_t p) { return p == vdp::NoPixel; }));
    EXPECT_EQ(frame.Records.size(), 224u);
    const picture::RgbaImage shown = ReplayedColours(frame, vdp::LinearRamp);
    EXPECT_EQ(shown.Pixels[0], 48);  // the pane's grey where nothing is drawn
    picture::IndexedImage saved;
    ASSERT_TRUE(ReplayedImage(frame, vdp::LinearRamp, saved));
    EXPECT_EQ(saved.Palette[saved.Pixels[0]].A, 0);

    Doc.StepFrame();  // the next frame drawn the same way as it runs
    EXPECT_EQ(Doc.Drawn()->Layered.Height, 224);
    EXPECT_EQ(Doc.Drawn()->Layered.Pixels[0], vdp::NoPixel);
    Doc.ToggleLayer(7);
    EXPECT_EQ(Doc.Drawn()->Layered.Height, 0);
    EXPECT_EQ(Doc.Drawn()->Rows[98].Cram[0], 0x0E00);
}

// hscroll: the H-interrupt at line 50 sets plane A's H-scroll to 4, the
// V-interrupt back to 0; after the frame the chip holds 4.
TEST_F(DocumentOnAReplay, AChosenLinePlacesThePlanesAsThatLineScrolledThem)
{
    Open("hscroll.bin");
    const int width = vdp::WholePlaneSize(Doc.Chip().Regs, vdp::PlaneId::A).Width;
    EXPECT_EQ(vdp::ScreenToPlane(Doc.Chip(), vdp::PlaneId::A, 0, 10).X, width - 4);  // the chip after the frame
    vdp::VdpState chip;
    for (auto [line, x] : {std::pair{10, 0}, std::pair{50, 0}, std::pair{51, width - 4}, std::pair{200, width - 4}}) {
        ASSERT_TRUE(Doc.ChipAtLine(line, chip)) << line;
        // Every line of that chip scrolls as the line did.
        EXPECT_EQ(vdp::ScreenToPlane(chip, vdp::PlaneId::A, 0, 0).X, x) << line;
        EXPECT_EQ(vdp::ScreenToPlane(chip, vdp::PlaneId::A, 0, 223).X, x) << line;
    }
    EXPECT_FALSE(Doc.ChipAtLine(300, chip));

    Doc.SelectLine(100);
    Doc.StepFrame();
    EXPECT_EQ(Doc.SelectedLine(), 100);  // kept from frame to frame
    std::string error;
    ASSERT_TRUE(Doc.OpenReplay(formats::StateSource{}, error)) << error;
    EXPECT_EQ(Doc.SelectedLine(), -1);
    EXPECT_EQ(Doc.Drawn(), nullptr);
}

}  // namespace
