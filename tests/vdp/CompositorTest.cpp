// The compositor's rules: the 8-lane merge against the per-pixel rules, for
// every plane B, plane A and sprite byte.
#include "vdp/Line.h"
#include "vdp/MergeEight.h"
#include "vdp/Screen.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

uint8_t Reference(uint8_t b, uint8_t a, uint8_t s, bool sh, uint8_t backdrop)
{
    const uint8_t out = vdp::MergeSprite(vdp::MergePlanes(b, a, sh), s, sh);
    // A zero in the low six bits means no plane or sprite colour, so the backdrop takes its place;
    // the top two bits then set the offset: 0 adds 64, 2 adds 128, and 1 or 3 add nothing. For
    // example, an output of 0x80 with backdrop 0x15 gives 0x15 + 128 = 0x95.
    const int colour = out & 0x3F ? out & 0x3F : backdrop;
    return static_cast<uint8_t>(colour + ((out >> 6) == 0 ? 64 : (out >> 6) == 2 ? 128 : 0));
}

TEST(Compositor, EightLaneMergeFollowsThePixelRulesForEveryInput)
{
    // The shadow/highlight flag is a template argument of the lane merges, so both instantiations
    // are run through the same sweep.
    for (const bool sh : {false, true}) {
        // Each backdrop has a nonzero low six bits, so a lane that wrongly shows colour 0 is told
        // apart from a lane that shows the backdrop.
        const uint8_t backdrop = sh ? 0x2A : 0x15;
        int failures = 0;
        // Bytes stay below 128 because line-buffer bytes keep bit 7 clear. The failure cap is
        // tested only here, so after a bad b the loops over a and s still finish before the sweep
        // stops.
        for (int b = 0; b < 128 && failures < 5; ++b)
            for (int a = 0; a < 128; ++a)
                for (int s = 0; s < 128; s += 8) {
                    // One sprite step of 8 spreads s..s+7 over the lanes, so the steps 0, 8, ...
                    // 120 cover all 128 sprite bytes.
                    uint64_t bv = 0, av = 0, sv = 0;
                    for (int lane = 0; lane < 8; ++lane) {  // lanes differ: each holds its own sprite byte
                        bv |= static_cast<uint64_t>(b) << (8 * lane);
                        av |= static_cast<uint64_t>(a) << (8 * lane);
                        sv |= static_cast<uint64_t>(s + lane) << (8 * lane);
                    }
                    // The ternary picks an instantiation because the flag must be a compile-time
                    // constant.
                    const uint64_t got =
                        sh ? vdp::MergeEight<true>(bv, av, sv, backdrop) : vdp::MergeEight<false>(bv, av, sv, backdrop);
                    // Without the backdrop layer: NoPixel where the backdrop would show.
                    const uint64_t gotWithout = sh ? vdp::MergeEightWithoutBackdrop<true>(bv, av, sv)
                                                   : vdp::MergeEightWithoutBackdrop<false>(bv, av, sv);
                    for (int lane = 0; lane < 8; ++lane) {
                        const uint8_t bb = static_cast<uint8_t>(b), ab = static_cast<uint8_t>(a),
                                      sb = static_cast<uint8_t>(s + lane);
                        const uint8_t expected = Reference(bb, ab, sb, sh, backdrop);
                        const uint8_t actual = static_cast<uint8_t>(got >> (8 * lane));
                        // This asks the per-pixel rules whether the merged colour is empty, so it
                        // does not rely on the lane code to say when the backdrop shows.
                        const bool backdropShows = (vdp::MergeSprite(vdp::MergePlanes(bb, ab, sh), sb, sh) & 0x3F) == 0;
                        // When the backdrop does not show, the colour bits are nonzero, so the
                        // backdrop argument has no effect and 0 will do.
                        const uint8_t expectedWithout = backdropShows ? vdp::NoPixel : Reference(bb, ab, sb, sh, 0);
                        const uint8_t actualWithout = static_cast<uint8_t>(gotWithout >> (8 * lane));
                        // Every mismatch adds to the count, but details are printed only while the
                        // count is below 5, so the log stays short.
                        if ((actual != expected || actualWithout != expectedWithout) && ++failures < 5)
                            ADD_FAILURE() << "sh " << sh << " b " << b << " a " << a << " s " << s + lane << ": "
                                          << int(actual) << " != " << int(expected) << ", without backdrop "
                                          << int(actualWithout) << " != " << int(expectedWithout);
                    }
                }
        // This gives one pass or fail result for each mode.
        EXPECT_EQ(failures, 0);
    }
}

// The 16-lane form is the 8-lane one in each half: nothing crosses from one
// 64-bit half to the other (carries, shifts, the backdrop's fill).
TEST(Compositor, SixteenLaneMergeIsTheEightLaneMergeInEachHalf)
{
    // The xorshift steps need a nonzero state. A fixed seed makes every run use the same 2000
    // inputs.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    const auto next = [&] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed & 0x7F7F7F7F7F7F7F7Full;  // line-buffer bytes have bit 7 clear
    };
    for (int i = 0; i < 2000; ++i) {
        const vdp::lanes::Sixteen b{next(), next()}, a{next(), next()}, s{next(), next()};
        // Backdrops cycle through 0..63, so the fill includes the all-zero case.
        const uint8_t backdrop = static_cast<uint8_t>(i & 0x3F);
        // fill is the Sixteen form of the byte backdrop that MergeEight takes, so each half can be
        // compared with the 8-lane call.
        const vdp::lanes::Sixteen fill = vdp::lanes::Sixteen{} + backdrop * vdp::lanes::Ones;
        const vdp::lanes::Sixteen plain = vdp::lanes::Merge<false>(b, a, s, fill);
        const vdp::lanes::Sixteen shaded = vdp::lanes::Merge<true>(b, a, s, fill);
        // Only the shaded without-backdrop form is compared here.
        const vdp::lanes::Sixteen without = vdp::lanes::MergeWithoutBackdrop<true>(b, a, s);
        for (int half = 0; half < 2; ++half) {
            EXPECT_EQ(plain[half], vdp::MergeEight<false>(b[half], a[half], s[half], backdrop));
            EXPECT_EQ(shaded[half], vdp::MergeEight<true>(b[half], a[half], s[half], backdrop));
            EXPECT_EQ(without[half], vdp::MergeEightWithoutBackdrop<true>(b[half], a[half], s[half]));
        }
    }
}

TEST(Compositor, KeepByPriorityPicksEachLanesKeepFromItsBit6)
{
    // The keep masks differ between bit-6 clear and bit-6 set lanes, in both orders, so a swapped
    // choice changes the result.
    const std::pair<uint8_t, uint8_t> keeps[] = {{0xFF, 0xFF}, {0x70, 0xFF}, {0xFF, 0x70}, {0x00, 0xFF}, {0x70, 0x00}};
    for (const auto& [low, high] : keeps)
        for (int first = 0; first < 256; first += 8) {
            uint64_t v = 0;
            for (int lane = 0; lane < 8; ++lane)
                v |= static_cast<uint64_t>(first + lane) << (8 * lane);
            const uint64_t got = vdp::KeepByPriority(v, low, high);
            for (int lane = 0; lane < 8; ++lane) {
                const int byte = first + lane;
                EXPECT_EQ(static_cast<uint8_t>(got >> (8 * lane)), byte & (byte & 0x40 ? high : low))
                    << "byte " << byte << " keeps " << int(low) << "/" << int(high);
            }
        }
}

struct MergeCase {
    uint8_t B, A, Sprite;
    bool Sh;
    int Expected;  // frame pixel with backdrop 0x3F
    const char* What;
};

TEST(Compositor, PriorityOrderTable)
{
    // Bit 6 of a plane or sprite byte is its priority. The low bits are the colour, and 0 means
    // transparent.
    constexpr uint8_t Low = 0x00, High = 0x40;
    // In the shadow case, 0x3F + 64 means the merge left the top bits at 0, so Reference adds 64
    // to the backdrop.
    const MergeCase cases[] = {
        {Low | 1, Low | 2, 0, false, 2, "low A over low B"},
        {High | 1, Low | 2, 0, false, 1, "high B over low A"},
        {High | 1, High | 2, 0, false, 2, "high A over high B"},
        {High | 0, Low | 2, 0, false, 2, "transparent high B: low A shows"},
        {Low | 1, High | 0, 0, false, 1, "transparent high A: B shows"},
        {Low | 0, Low | 0, 0, false, 0x3F, "all transparent: backdrop"},
        {Low | 1, Low | 2, Low | 3, false, 3, "low sprite over low planes"},
        {High | 1, Low | 2, Low | 3, false, 1, "high B over a low sprite"},
        {High | 1, Low | 2, High | 3, false, 3, "high sprite over high B"},
        {Low | 1, Low | 2, 0x30 | 14, true, 2, "highlight operator over shadowed A: normal"},
        {Low | 0, Low | 0, 0x30 | 15, true, 0x3F + 64, "shadow operator over the backdrop"},
    };
    for (const MergeCase& c : cases)
        EXPECT_EQ(Reference(c.B, c.A, c.Sprite, c.Sh, 0x3F), c.Expected) << c.What;
}

}  // namespace
