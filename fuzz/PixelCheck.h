// The targets' own checks over every pixel of an image. They are not the
// code under test: kept out of the coverage instrumentation, whose per-pixel
// compare hooks would otherwise take a good part of each input's time, and
// out of the address checks (the span is the caller's own vector), so that
// the loop is vectorised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Whether every value is below limit, or is the one value also allowed.
// Not inlined: the caller's instrumentation would take it in.
__attribute__((noinline, no_sanitize("coverage", "address"))) inline bool AllBelow(std::span<const uint8_t> values,
                                                                                   unsigned limit, int alsoAllowed = -1)
{
    // Plain pointers: the span's iterators, instrumented, are not inlined here.
    const uint8_t* v = values.data();
    const size_t size = values.size();
    bool fine = true;
    for (size_t i = 0; i < size; ++i)
        fine &= (v[i] < limit) | (v[i] == alsoAllowed);
    return fine;
}
