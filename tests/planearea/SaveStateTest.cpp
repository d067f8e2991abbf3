#include "planearea/SaveState.h"

#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "state/FileHandle.h"

#include <gtest/gtest.h>

namespace {

uint8_t ByteAt(int64_t offset) { return static_cast<uint8_t>(offset * 7 + 3); }

// Loads a file of length bytes whose byte at offset o is ByteAt(o).
std::unique_ptr<planearea::SaveStateImage> LoadFileOfLength(int64_t length)
{
    TempDir dir;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    for (int64_t i = 0; i < length; ++i)
        bytes[static_cast<size_t>(i)] = ByteAt(i);
    EXPECT_TRUE(WriteBytes(bytes, dir / "state.gs0"));
    formats::FileHandle file(std::fopen((dir / "state.gs0").c_str(), "rb"));
    auto image = std::make_unique<planearea::SaveStateImage>();
    image->Vram.fill(0x5A5A);  // loading must overwrite every entry
    planearea::LoadSaveState(file.get(), *image);
    return image;
}

// Each entry is the file's byte, or -1 where the file ended before it.
template <size_t N>
void ExpectRegion(const std::array<int32_t, N>& region, int64_t offset, int64_t length, const char* name)
{
    for (size_t i = 0; i < N; ++i) {
        const int64_t at = offset + static_cast<int64_t>(i);
        const int32_t expected = at < length ? ByteAt(at) : -1;
        ASSERT_EQ(region[i], expected) << name << " entry " << i << " for a file of " << length << " bytes";
    }
}

class FileLength : public testing::TestWithParam<int64_t> {};

TEST_P(FileLength, FillsEveryEntryFromTheFileOrWithMinusOne)
{
    const int64_t length = GetParam();
    const auto image = LoadFileOfLength(length);
    ExpectRegion(image->VdpRegisters, formats::RegistersOffset, length, "register");
    ExpectRegion(image->Cram, formats::CramOffset, length, "CRAM");
    ExpectRegion(image->Vsram, formats::VsramOffset, length, "VSRAM");
    ExpectRegion(image->Vram, formats::VramOffset, length, "VRAM");
}

INSTANTIATE_TEST_SUITE_P(EdgeLengths, FileLength,
                         testing::Values(0, 249, 250, 260, 273, 482, 74872, 74872 + 100, formats::SaveStateSize,
                                         formats::SaveStateSize + 4096));

TEST(FileToRam, ReadsNoMoreThanTheDestinationHolds)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytes({1, 2, 3, 4, 5, 6}, dir / "f"));
    formats::FileHandle file(std::fopen((dir / "f").c_str(), "rb"));
    std::array<int32_t, 3> small{};
    planearea::FileToRam(file.get(), small, 2, 100);
    EXPECT_EQ(small, (std::array<int32_t, 3>{3, 4, 5}));
}

TEST(ReadVram, WrapsTheAddressTo16Bits)
{
    auto image = std::make_unique<planearea::SaveStateImage>();
    image->Vram.fill(0);
    image->Vram[0] = 11;
    image->Vram[0xFFFF] = 22;
    image->Vram[0x1234] = 33;
    EXPECT_EQ(planearea::ReadVram(image->Vram, 0x10000), 11);
    EXPECT_EQ(planearea::ReadVram(image->Vram, -1), 22);
    EXPECT_EQ(planearea::ReadVram(image->Vram, 0x30000 + 0x1234), 33);
}

}  // namespace
