#include "planearea/GraphicsSurface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A 24-bit BMP whose pixel (x, y) from the top-left is 0x00RRGGBB = x << 16 | y << 8 | 0x55.
std::vector<uint8_t> Bmp(int32_t width, int32_t height, bool topDown = false)
{
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> bytes(54 + stride * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
    Put32(bytes, 10, 54);
    Put32(bytes, 14, 40);
    Put32(bytes, 18, static_cast<uint32_t>(width));
    Put32(bytes, 22, static_cast<uint32_t>(topDown ? -height : height));
    Put32(bytes, 26, 0x00180001);
    Put32(bytes, 34, static_cast<uint32_t>(stride * height));
    for (int32_t y = 0; y < height; ++y) {
        const size_t row = 54 + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            bytes[row + 3 * x] = 0x55;
            bytes[row + 3 * x + 1] = static_cast<uint8_t>(y);
            bytes[row + 3 * x + 2] = static_cast<uint8_t>(x);
        }
    }
    return bytes;
}

uint32_t Expected(int32_t x, int32_t y) { return static_cast<uint32_t>(x << 16 | y << 8 | 0x55); }

TEST(DecodeBmp, ReadsBottomUpAndTopDownRowsWithPadding)
{
    for (bool topDown : {false, true})
        for (int32_t width : {5, 8}) {
            planearea::Surface picture;
            ASSERT_TRUE(planearea::DecodeBmp(Bmp(width, 3, topDown), picture)) << width << topDown;
            ASSERT_EQ(picture.Width, width);
            ASSERT_EQ(picture.Height, 3);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < width; ++x)
                    ASSERT_EQ(picture.Pixels[y * width + x], Expected(x, y));
        }
}

TEST(DecodeBmp, RefusesEverythingElse)
{
    struct Case {
        const char* What;
        size_t At;
        uint32_t Value;  // written as 32 bits at At, or the file cut to At bytes when Value is ~0
    };
    const Case cases[] = {
        {"truncated pixel data", 54 + 20, ~0u},
        {"truncated header", 30, ~0u},
        {"empty", 0, ~0u},
        {"file size field disagrees", 2, 1000},
        {"pixel offset past the end", 10, 100000},
        {"pixel offset inside the header", 10, 20},
        {"unknown information header", 14, 12},
        {"zero width", 18, 0},
        {"negative width", 18, static_cast<uint32_t>(-4)},
        {"zero height", 22, 0},
        {"huge width", 18, 1u << 30},
        {"huge height", 22, 1u << 30},
        {"32 bits per pixel", 26, 0x00200001},
        {"two planes", 26, 0x00180002},
        {"compressed", 30, 1},
        {"pixel data size disagrees", 34, 7},
        {"not a BMP", 0, 0x00004D42 + 1},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bmp(8, 4);
        if (c.Value == ~0u)
            bytes.resize(c.At);
        else
            Put32(bytes, c.At, c.Value);
        planearea::Surface picture(2, 2);
        EXPECT_FALSE(planearea::DecodeBmp(bytes, picture)) << c.What;
        EXPECT_EQ(picture.Width, 2) << c.What;  // untouched
    }
}

TEST(DrawScaled, FillsTheInclusiveRectangleClippedToTheSurface)
{
    planearea::Surface picture;
    ASSERT_TRUE(planearea::DecodeBmp(Bmp(4, 2), picture));
    planearea::Surface same(4, 2);
    planearea::DrawScaled(same, picture, 0, 0, 3, 1);
    EXPECT_EQ(same.Pixels, picture.Pixels);

    planearea::Surface doubled(10, 10);
    planearea::DrawScaled(doubled, picture, 1, 1, 8, 4);  // 8 x 4: each pixel twice each way
    EXPECT_EQ(doubled.Pixels[0], 0u);
    EXPECT_EQ(doubled.Pixels[1 * 10 + 1], Expected(0, 0));
    EXPECT_EQ(doubled.Pixels[4 * 10 + 8], Expected(3, 1));
    EXPECT_EQ(doubled.Pixels[2 * 10 + 3], Expected(1, 0));
    EXPECT_EQ(doubled.Pixels[5 * 10 + 5], 0u);

    planearea::Surface clipped(3, 3);
    planearea::DrawScaled(clipped, picture, -2, -1, 1, 0);  // only the right half of row 1 lands
    EXPECT_EQ(clipped.Pixels[0], Expected(2, 1));
    EXPECT_EQ(clipped.Pixels[1], Expected(3, 1));
    EXPECT_EQ(clipped.Pixels[3], 0u);

    planearea::Surface untouched(3, 3);
    planearea::DrawScaled(untouched, picture, 2, 0, 1, 2);  // right before left: nothing
    EXPECT_EQ(untouched.Pixels, std::vector<uint32_t>(9, 0));
}

TEST(ImageBlock, CaptureAndExclusiveOrPut)
{
    EXPECT_EQ(planearea::ImageBlockSize(0, 0, 319, 223), 8u + 320 * 224 * 4);
    EXPECT_EQ(planearea::ImageBlockSize(5, 5, 4, 4), 8u);

    planearea::Surface plane(256, 256);
    for (size_t i = 0; i < plane.Pixels.size(); ++i)
        plane.Pixels[i] = static_cast<uint32_t>(i * 2654435761u) & 0x00FFFFFF;
    std::vector<uint8_t> block(planearea::ImageBlockSize(0, 0, 319, 223));
    planearea::CopyToBlock(plane, 0, 0, 319, 223, block.data());

    planearea::Surface screen(320, 224);
    planearea::PutBlock(screen, 0, 0, block.data(), planearea::XOR_PUT);
    for (int32_t y = 0; y < 224; ++y)
        for (int32_t x = 0; x < 320; ++x)
            ASSERT_EQ(screen.Pixels[y * 320 + x], x < 256 ? plane.Pixels[y * 256 + x] : 0u) << x << "," << y;
    planearea::PutBlock(screen, 0, 0, block.data(), planearea::XOR_PUT);  // twice: black again
    EXPECT_EQ(screen.Pixels, std::vector<uint32_t>(320 * 224, 0));

    planearea::Surface small(4, 4);
    planearea::PutBlock(small, 2, -1, block.data(), planearea::COPY_PUT);  // clipped, no write outside
    EXPECT_EQ(small.Pixels[0 * 4 + 2], plane.Pixels[1 * 256 + 0]);
    EXPECT_EQ(small.Pixels[3 * 4 + 3], plane.Pixels[4 * 256 + 1]);
    EXPECT_EQ(small.Pixels[0], 0u);
}

TEST(CountsAsKey, TheKeysOfTheKeyQueue)
{
    struct Case {
        planearea::KeyPress Key;
        bool Counts;
    };
    const Case cases[] = {
        {{planearea::KeyKind::Character}, true},
        {{planearea::KeyKind::PageUp}, true},
        {{planearea::KeyKind::PageDown}, true},
        {{planearea::KeyKind::Home}, true},
        {{planearea::KeyKind::End}, true},
        {{planearea::KeyKind::Left}, true},
        {{planearea::KeyKind::Right}, true},
        {{planearea::KeyKind::Up}, true},
        {{planearea::KeyKind::Down}, true},
        {{planearea::KeyKind::Insert}, true},
        {{planearea::KeyKind::Delete}, true},
        {{planearea::KeyKind::Clear}, true},
        {{planearea::KeyKind::Function, 1}, true},
        {{planearea::KeyKind::Function, 9}, true},
        {{planearea::KeyKind::Function, 10}, false},
        {{planearea::KeyKind::Function, 12}, false},
        {{planearea::KeyKind::Modifier}, false},
        {{planearea::KeyKind::Other}, false},
        {{planearea::KeyKind::Character, 0, true}, false},
        {{planearea::KeyKind::Function, 4, true}, false},
        {{planearea::KeyKind::Home, 0, true}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planearea::CountsAsKey(c.Key), c.Counts)
            << static_cast<int>(c.Key.Kind) << " " << c.Key.FunctionNumber;
}

}  // namespace
