#include "planearea/CanvasStream.h"

#include <gtest/gtest.h>

#include <random>

namespace {

static_assert(planearea::CanvasStream::BlockBytes * planearea::CanvasStream::BlockCount <= 256 * 1024);

TEST(CanvasStream, ScatteredWritesOverAFileLargerThanTheCacheLandExactly)
{
    planearea::MemoryCanvasFile file;
    file.Bytes.assign(3145782, 0x11);
    std::vector<uint8_t> model = file.Bytes;
    std::mt19937 random(7);
    {
        planearea::CanvasStream canvas(file);
        for (int i = 0; i < 200000; ++i) {
            const int32_t at = static_cast<int32_t>(random() % (model.size() - 3));
            const uint8_t b = static_cast<uint8_t>(random());
            canvas.Seek(at);
            if (i % 2) {
                canvas.PutPixel(b, b + 1, b + 2);
                model[at] = b, model[at + 1] = b + 1, model[at + 2] = b + 2;
            } else {
                canvas.PutByte(b);
                model[at] = b;
            }
            ASSERT_EQ(canvas.Tell(), at + (i % 2 ? 3 : 1));
        }
        ASSERT_TRUE(canvas.Close());
    }
    EXPECT_EQ(file.Bytes, model);  // same size: nothing written past the end
}

TEST(CanvasStream, PositionsBeforeTheStartMoveButWriteNothing)
{
    planearea::MemoryCanvasFile file;
    file.Bytes.assign(100, 0);
    planearea::CanvasStream canvas(file);
    canvas.Seek(-2);
    canvas.PutPixel(1, 2, 3);  // bytes at -2 and -1 are dropped, 0 is written
    EXPECT_EQ(canvas.Tell(), 1);
    canvas.Move(-1000);
    canvas.Move(+1000 + 10);
    canvas.PutByte(9);
    ASSERT_TRUE(canvas.Close());
    EXPECT_EQ(file.Bytes[0], 3);
    EXPECT_EQ(file.Bytes[11], 9);
    EXPECT_EQ(file.Bytes.size(), 100u);
}

TEST(CanvasStream, GrowsAnEmptyFileOnlyAsFarAsWritten)
{
    planearea::MemoryCanvasFile file;
    planearea::CanvasStream canvas(file);
    for (int32_t i = 0; i < 70000; ++i)
        canvas.PutByte(static_cast<uint8_t>(i));
    ASSERT_TRUE(canvas.Close());
    ASSERT_EQ(file.Bytes.size(), 70000u);
    EXPECT_EQ(file.Bytes[69999], static_cast<uint8_t>(69999));
}

// A file whose writes fail, as on a full disk.
class FullDisk final : public planearea::CanvasFile {
public:
    int64_t ReadAt(int64_t, std::span<uint8_t>) override { return 0; }
    bool WriteAt(int64_t, std::span<const uint8_t>) override { return false; }
    bool Flush() override { return true; }
};

TEST(CanvasStream, ReportsAFailedWriteBackAtClose)
{
    FullDisk file;
    planearea::CanvasStream canvas(file);
    canvas.PutByte(1);
    EXPECT_TRUE(canvas.Good());
    EXPECT_FALSE(canvas.Close());
}

}  // namespace
