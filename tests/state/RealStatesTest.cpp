// Genesis Plus GX's own states beside the checkout (../shared/replay), read
// and written again: the 68000, the Z80 and the YM2612's timers come back in
// the bytes and places the real core gave them.
#include "state/CpuPart.h"
#include "state/FormatParts.h"
#include "state/WriteState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(RealStates, GenesisPlusGxsOwnCpuAndTimerBytesComeBackFromTheWriter)
{
    const std::filesystem::path dir = std::filesystem::path(VISTREL_SHARED_DIR) / "replay";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no " << dir;
    constexpr size_t M68k = 0x23414, Z80 = M68k + 90, Ym = 0x2256B + 1 + 2408;
    // (offset, size): the 68000's registers and cycle count, its stopped
    // flag; the Z80 but for R's bit 7 (the core counts into it and keeps
    // the real one apart), its struct's padding and its clock; the YM2612's
    // address, status, mode and timers; where its next sample starts.
    const std::pair<size_t, size_t> spans[] = {{M68k, 82}, {M68k + 86, 4}, {Z80, 52},   {Z80 + 53, 10},
                                               {Ym, 8},    {Ym + 12, 24},  {0x23410, 4}};
    int states = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().string().find(".gpgx.gz") == std::string::npos)
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(formats::InflateGzip(ReadFile(entry.path()), bytes, error)) << error;
        auto moment = std::make_unique<machine::Moment>();
        ASSERT_EQ(formats::ReadGenesisPlusGxCpuPart(bytes, *moment, error), formats::CpuPartResult::Ok) << error;
        EXPECT_TRUE(moment->Z80Kept);
        EXPECT_TRUE(moment->YmKept);
        const std::vector<uint8_t> written = formats::WriteGenesisPlusGxState(*moment, {0x100000, false});
        for (const auto& [at, size] : spans)
            for (size_t i = at; i < at + size; ++i)
                EXPECT_EQ(written[i], bytes[i]) << "at " << std::hex << i;
        EXPECT_EQ(written[Z80 + 52] & 0x7F, bytes[Z80 + 52] & 0x7F);
        // The Z80's clock, where it runs (a Z80 held off keeps a stale one).
        if (bytes[0x12010] == 1) {
            EXPECT_TRUE(std::equal(&written[Z80 + 64], &written[Z80 + 68], &bytes[Z80 + 64]));
        }
        ++states;
    }
    EXPECT_GT(states, 0);
}
