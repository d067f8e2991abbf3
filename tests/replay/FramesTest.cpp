#include "replay/Frames.h"

#include "vdp/Colour.h"

#include <gtest/gtest.h>

using namespace replay;

TEST(Frames, NumberedNames)
{
    const struct {
        const char* Path;
        int N, Count;
        const char* Name;
    } cases[] = {
        {"out.png", 1, 3, "out-001.png"},     {"out.png", 12, 999, "out-012.png"},
        {"out.png", 7, 1000, "out-0007.png"}, {"a.b/out", 2, 5, "a.b/out-002"},
        {"dir/.png", 1, 1, "dir/.png-001"},   {"shots/f.PNG", 100000, 100000, "shots/f-100000.PNG"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberedName(c.Path, c.N, c.Count), c.Name) << c.Path << " " << c.N;
}

namespace {

// A 4 x 2 frame of pixel values 0, 1, 65, 129 on each row.
machine::ReplayFrame SmallFrame()
{
    machine::ReplayFrame f;
    f.Pixels.Width = 4;
    f.Pixels.Height = 2;
    f.Pixels.Pixels = {0, 1, 65, 129, 0, 1, 65, 129};
    f.Rows.resize(2);
    for (machine::RowColours& row : f.Rows) {
        row.Cram[0] = 0x0E00;
        row.Cram[1] = 0x000E;
        row.Cram[5] = 0x00E0;
    }
    return f;
}

}  // namespace

TEST(Frames, TheStillFramesFormUnlessAShownColourChanges)
{
    machine::ReplayFrame f = SmallFrame();
    picture::IndexedImage image;
    ASSERT_TRUE(ReplayImage(f, image));
    EXPECT_EQ(image.Palette.size(), 192u);
    EXPECT_EQ(image.Pixels, f.Pixels.Pixels);
    const vdp::Rgb shadowRed = vdp::CramColour(0x000E, true, vdp::Intensity::Shadow);
    EXPECT_EQ(image.Palette[65].R, shadowRed.R);

    // A colour no pixel of the row shows may change.
    f.Rows[1].Cram[5] = 0x0EEE;
    ASSERT_TRUE(ReplayImage(f, image));
    EXPECT_EQ(image.Palette.size(), 192u);

    // One the row shows may not: then one entry per colour shown.
    f.Rows[1].Cram[1] = 0x00E0;
    ASSERT_TRUE(ReplayImage(f, image));
    EXPECT_EQ(image.Palette.size(), 7u);  // blue, and red or green in three shades
    const picture::PaletteColour second = image.Palette[image.Pixels[5]];
    EXPECT_EQ(second.G, vdp::CramColour(0x00E0, true).G);
}

// --colours: both forms take the table's levels; the pixels stay.
TEST(Frames, BothFormsTakeTheColourTable)
{
    const vdp::ColourRamp& measured = *vdp::RampNamed("measured");
    machine::ReplayFrame f = SmallFrame();
    for (int form = 0; form < 2; ++form) {
        if (form == 1)
            f.Rows[1].Cram[1] = 0x00E0;  // the per-colour form
        picture::IndexedImage linear, image;
        ASSERT_TRUE(ReplayImage(f, linear));
        ASSERT_TRUE(ReplayImage(f, image, measured));
        EXPECT_EQ(image.Pixels, linear.Pixels) << form;
        const picture::PaletteColour red = image.Palette[image.Pixels[1]], shadowRed = image.Palette[image.Pixels[2]];
        EXPECT_EQ(red.R, measured[14]) << form;
        EXPECT_EQ(shadowRed.R, measured[7]) << form;
        EXPECT_EQ(image.Palette[image.Pixels[3]].R, measured[14]) << form;  // highlighted level 7: step 14
        EXPECT_EQ(image.Palette[image.Pixels[0]].B, measured[14]) << form;
    }
}

TEST(Frames, GifFramesWithOtherColoursCarryTheirOwnTable)
{
    picture::IndexedImage a, b;
    ASSERT_TRUE(ReplayImage(SmallFrame(), a));
    machine::ReplayFrame other = SmallFrame();
    other.Rows[1].Cram[1] = 0x00E0;
    ASSERT_TRUE(ReplayImage(other, b));
    std::vector<uint8_t> gif;
    std::string error;
    ASSERT_TRUE(EncodeFramesGif({a, b, a}, 60, gif, error)) << error;
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
    picture::IndexedImage tall = a;
    tall.Height = 3;
    tall.Pixels.resize(12);
    // Frames of other sizes: the GIF takes the largest of its first second.
    ASSERT_TRUE(EncodeFramesGif({a, tall}, 60, gif, error)) << error;
    EXPECT_EQ(gif[6] | gif[7] << 8, 4);
    EXPECT_EQ(gif[8] | gif[9] << 8, 3);
    EXPECT_FALSE(EncodeFramesGif({}, 60, gif, error));
}
