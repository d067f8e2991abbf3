// Pattern rows: 4 bytes of 8 pixels, 4 bits each, the left pixel in the
// high nibble of the first byte, decoded through a table from a byte to two
// pixels.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vdp {

// A pattern byte as two line-buffer pixels, the left one in the low byte:
// [0] as it stands, [1] mirrored.
constexpr std::array<std::array<uint16_t, 256>, 2> MakePixelPairs()
{
    std::array<std::array<uint16_t, 256>, 2> pairs{};
    for (int v = 0; v < 256; ++v) {
        pairs[0][static_cast<size_t>(v)] = static_cast<uint16_t>((v >> 4) | ((v & 15) << 8));
        pairs[1][static_cast<size_t>(v)] = static_cast<uint16_t>((v & 15) | ((v >> 4) << 8));
    }
    return pairs;
}
inline constexpr auto PixelPairs = MakePixelPairs();

// A pattern row as 8 line-buffer pixels, the left pixel in the low byte;
// mirrored (1) for a horizontal flip.
inline uint64_t PatternRow(const uint8_t* pattern, int mirrored)
{
#if defined(__SSE2__)
    uint32_t bytes;
    std::memcpy(&bytes, pattern, 4);
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(bytes));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    const __m128i low = _mm_and_si128(v, nibble);
    const uint64_t row = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpacklo_epi8(high, low)));
    const uint64_t reversed = __builtin_bswap64(row);
    return mirrored ? reversed : row;
#else
    const auto& pair = PixelPairs[static_cast<size_t>(mirrored)];
    const int reverse = mirrored * 3;
    return static_cast<uint64_t>(pair[pattern[0 ^ reverse]]) | static_cast<uint64_t>(pair[pattern[1 ^ reverse]]) << 16 |
           static_cast<uint64_t>(pair[pattern[2 ^ reverse]]) << 32 |
           static_cast<uint64_t>(pair[pattern[3 ^ reverse]]) << 48;
#endif
}

}  // namespace vdp
