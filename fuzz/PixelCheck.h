// The targets' own checks over every pixel of an image. They are not the
// code under test: kept out of the coverage instrumentation, whose per-pixel
// compare hooks would otherwise take a good part of each input's time, and
// out of the address and undefined-behaviour checks (the span is the
// caller's own vector), so that the loop is vectorised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Whether every value is below limit, or is the one value also allowed.
// Not inlined: the caller's instrumentation would take it in.
__attribute__((noinline, no_sanitize("coverage", "address", "undefined"))) inline bool
AllBelow(std::span<const uint8_t> values, unsigned limit, int alsoAllowed = -1)
{
    if (limit > 255)
        return true;
    // Plain pointers and byte compares, so that the loop is vectorised: the
    // span's iterators, instrumented, are not inlined here.
    const uint8_t* v = values.data();
    const size_t size = values.size();
    const uint8_t below = static_cast<uint8_t>(limit);
    const bool anyAlso = alsoAllowed >= 0 && alsoAllowed <= 255;
    const uint8_t also = static_cast<uint8_t>(anyAlso ? alsoAllowed : 0);
    uint8_t bad = 0;
    for (size_t i = 0; i < size; ++i)
        bad |= (v[i] >= below) & (!anyAlso | (v[i] != also));
    return !bad;
}
