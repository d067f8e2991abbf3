// Inflating a gzip member: exactly its content, whatever the vector held
// before (its room is reused) and whatever size the trailer claims.
#include "state/FormatParts.h"

#include "EmulatorWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Content(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 9));
    return bytes;
}

TEST(InflateGzip, ContentExactWhateverTheVectorHeld)
{
    for (const size_t size : {size_t{0}, size_t{1000}, size_t{300000}}) {
        const Bytes content = Content(size);
        const Bytes gz = Gzip(content);
        for (const size_t before : {size_t{0}, size_t{10}, size_t{65536}, size_t{300000}, size_t{2} << 20}) {
            Bytes out(before, 0xAA);
            std::string error;
            ASSERT_TRUE(formats::InflateGzip(gz, out, error)) << size << " after " << before << ": " << error;
            EXPECT_TRUE(out == content) << size << " bytes inflated after " << before << " held";
        }
    }
}

TEST(InflateGzip, TrailerSizeWrong)
{
    // The stated size (last 4 bytes) is only a first guess of the room; a
    // wrong one is still found by zlib's length check.
    for (const uint32_t stated : {0u, 1u, 0xFFFFFFFFu}) {
        Bytes gz = Gzip(Content(200000));
        for (int i = 0; i < 4; ++i)
            gz[gz.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(stated >> (8 * i));
        Bytes out;
        std::string error;
        EXPECT_FALSE(formats::InflateGzip(gz, out, error)) << stated;
        EXPECT_NE(error.find("incorrect length check"), std::string::npos) << stated << ": " << error;
    }
}

}  // namespace
