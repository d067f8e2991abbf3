// How every report and message writes a register value, an address or a
// byte: "0x", then upper-case hex digits, at least the given number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace text {

inline std::string Hex(uint32_t value, int digits)
{
    char out[16];
    std::snprintf(out, sizeof out, "0x%0*X", digits, static_cast<unsigned>(value));
    return out;
}

}  // namespace text
