// Frames compared by the colours shown, and the picture of a difference.
#include "replay/Expect.h"

#include <gtest/gtest.h>

namespace {

// A 4x2 palette image: pixel i shows palette entry pixels[i].
picture::IndexedImage Picture(std::vector<uint8_t> pixels, std::vector<picture::PaletteColour> palette, int width = 4)
{
    return {width, static_cast<int>(pixels.size()) / width, std::move(pixels), std::move(palette)};
}

const picture::PaletteColour Black{0, 0, 0}, Red{255, 0, 0}, Blue{0, 0, 255};

}  // namespace

TEST(Expect, FramesCompareByTheirColoursNotTheirIndices)
{
    const picture::RgbaImage shown = replay::ToRgba(Picture({0, 0, 1, 0, 0, 0, 0, 0}, {Black, Red}));
    const struct {
        const char* Name;
        picture::IndexedImage Expected;
        long Off;
        int X, Y;
        bool Sizes;
    } cases[] = {
        {"same", Picture({0, 0, 1, 0, 0, 0, 0, 0}, {Black, Red}), 0, -1, -1, false},
        {"palette reordered", Picture({1, 1, 0, 1, 1, 1, 1, 1}, {Red, Black}), 0, -1, -1, false},
        {"alpha ignored", Picture({0, 0, 1, 0, 0, 0, 0, 0}, {Black, {255, 0, 0, 0}}), 0, -1, -1, false},
        {"two off", Picture({0, 0, 1, 0, 0, 2, 2, 0}, {Black, Red, Blue}), 2, 1, 1, false},
        {"first in reading order", Picture({0, 0, 0, 2, 0, 0, 0, 0}, {Black, Red, Blue}), 2, 2, 0, false},
        {"other size", Picture({0, 0, 1, 0}, {Black, Red}), 8, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const replay::FrameComparison result = replay::CompareFrames(shown, replay::ToRgba(c.Expected));
        EXPECT_EQ(result.PixelsOff, c.Off);
        EXPECT_EQ(result.FirstX, c.X);
        EXPECT_EQ(result.FirstY, c.Y);
        EXPECT_EQ(result.SizesDiffer, c.Sizes);
    }
}

TEST(Expect, TheDifferenceShowsMatchingPixelsDimAndOthersRed)
{
    const picture::RgbaImage shown = replay::ToRgba(Picture({0, 1, 1, 1}, {Black, {255, 255, 255}}, 2));
    const picture::RgbaImage expected = replay::ToRgba(Picture({0, 1, 0, 1}, {Black, {255, 255, 255}}, 2));
    const picture::RgbaImage picture = replay::DifferencePicture(shown, expected);
    ASSERT_EQ(picture.Width, 2);
    ASSERT_EQ(picture.Height, 2);
    const std::vector<uint8_t> want = {0, 0, 0, 255, 127, 127, 127, 255, 255, 0, 0, 255, 127, 127, 127, 255};
    EXPECT_EQ(picture.Pixels, want);
}
