// The explorer's document: what a state opened, a selection, a layer or a
// colour table change in what the tabs draw from.
#include "display/Document.h"

#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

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
