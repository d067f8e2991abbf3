// The targets' own checks over every pixel of an image. They are not the
// code under test: kept out of the coverage instrumentation, whose per-pixel
// compare hooks would otherwise take a good part of each input's time.
#pragma once

#include <cstdint>
#include <span>

// Whether every value is below limit, or is the one value also allowed.
// Not inlined: the caller's instrumentation would take it in.
__attribute__((noinline, no_sanitize("coverage"))) inline bool AllBelow(std::span<const uint8_t> values, unsigned limit,
                                                                        int alsoAllowed = -1)
{
    bool fine = true;
    for (uint8_t v : values)
        fine &= v < limit || v == alsoAllowed;
    return fine;
}
