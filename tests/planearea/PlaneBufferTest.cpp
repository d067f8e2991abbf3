#include "planearea/PlaneBuffer.h"

#include "RenderSupport.h"

#include <gtest/gtest.h>

namespace {

uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

struct HeaderCase {
    int32_t SizeCode;
    uint32_t FileSize, Width, Height;
};

class Header : public testing::TestWithParam<HeaderCase> {};

TEST_P(Header, WritesTheBitmapHeaderAndFillsEveryPixel)
{
    const HeaderCase& c = GetParam();
    MemoryCanvas canvas(c.SizeCode, 0x006040A0);  // red 160, green 64, blue 96
    const std::vector<uint8_t>& bytes = canvas.File.Bytes;
    ASSERT_EQ(bytes.size(), c.FileSize);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    const uint32_t pixelSize = c.Width * c.Height * 3;
    const uint32_t fields[] = {c.FileSize, 0, 54, 40, c.Width, c.Height, 0x00180001, 0, pixelSize, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(Le32(bytes, 2 + 4 * i), fields[i]) << "field " << i;
    for (size_t at = 54; at < bytes.size(); at += 3)
        ASSERT_TRUE(bytes[at] == 0x60 && bytes[at + 1] == 0x40 && bytes[at + 2] == 0xA0) << at;
}

INSTANTIATE_TEST_SUITE_P(Codes, Header,
                         testing::Values(HeaderCase{0, 196662, 256, 256}, HeaderCase{1, 393270, 512, 256},
                                         HeaderCase{4, 393270, 256, 512}, HeaderCase{7, 1572918, 1024, 512},
                                         HeaderCase{15, 3145782, 1024, 1024}));

TEST(CanvasSizeTable, NonZeroRowsAgreeWithTheirSizes)
{
    for (const planearea::CanvasSize& row : planearea::CanvasSizeTable) {
        if (row.FileSize == 0)
            continue;
        EXPECT_EQ(row.PixelSize, row.Width * row.Height * 3);
        EXPECT_EQ(row.FileSize, 54 + row.PixelSize);
    }
}

// Where WritePixel puts a pixel drawn at column c of file row r.
struct WrapCase {
    int32_t Row, Column;
    int32_t WrittenRow, WrittenColumn;
};

class Wrap : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, FoldsColumnsAndRowsBackIntoThePixelData)
{
    const WrapCase& c = GetParam();
    std::array<int32_t, 128> cram{};
    cram[2 * 7] = 0x0E;  // colour 7: red 224
    MemoryCanvas canvas(0);
    const int32_t stride = 768, fileSize = canvas.Size.FileSize;
    planearea::CanvasStream stream(canvas.File);
    const int32_t rowEnd = 54 + (c.Row + 1) * stride;
    stream.Seek(54 + c.Row * stride + 3 * c.Column);
    planearea::WritePixel(7, 0, cram, stream, stride, rowEnd, fileSize);
    EXPECT_EQ(stream.Tell(), 54 + c.Row * stride + 3 * c.Column + 3);
    ASSERT_TRUE(stream.Close());
    ASSERT_EQ(canvas.File.Bytes.size(), static_cast<size_t>(fileSize));
    const int32_t at = 54 + c.WrittenRow * stride + 3 * c.WrittenColumn;
    for (int32_t offset = 54; offset < fileSize; offset += 3) {
        const int32_t red = canvas.File.Bytes[offset + 2];
        ASSERT_EQ(red, offset == at ? 0xE0 : 0) << "offset " << offset;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Wrap,
                         testing::Values(WrapCase{0, 0, 0, 0}, WrapCase{10, 255, 10, 255},
                                         WrapCase{10, 256 + 4, 10, 4},      // past the right edge
                                         WrapCase{255, 256 + 4, 255, 4},    // top row: only the row wrap
                                         WrapCase{256 + 3, 9, 3, 9},        // beyond the end of the file
                                         WrapCase{256 + 3, 256 + 9, 3, 9},  // both at once
                                         WrapCase{510, 510, 254, 254}));

TEST(WritePixel, ATransparentPixelWritesNothingAndMovesOn)
{
    std::array<int32_t, 128> cram{};
    cram.fill(0xFF);
    MemoryCanvas canvas(0, 0x00123456);
    const std::vector<uint8_t> before = canvas.File.Bytes;
    planearea::CanvasStream stream(canvas.File);
    stream.Seek(54 + 768 * 5 + 30);
    planearea::WritePixel(0, 48, cram, stream, 768, 54 + 768 * 6, canvas.Size.FileSize);
    EXPECT_EQ(stream.Tell(), 54 + 768 * 5 + 33);
    ASSERT_TRUE(stream.Close());
    EXPECT_EQ(canvas.File.Bytes, before);
}

}  // namespace
