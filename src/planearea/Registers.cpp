/*
 * Decodes the plane size and backdrop colour registers. A prohibited size code is replaced by 3,
 * and a warning is appended for each axis that had it.
 */
#include "planearea/Registers.h"

namespace planearea {

namespace {

constexpr const char* AlignNotice = "   > Vistrel will align to the next valid value\n";

int32_t AlignSizeCode(int32_t code, const char* axis, std::string& warnings)
{
    // Only code 2 is prohibited. Codes 0, 1 and 3 pass unchanged and add no warning.
    if (code != 2)
        return code;
    warnings += "   > Warning: The ";
    warnings += axis;
    warnings += " plane size has been set to a prohibitted value\n";
    warnings += AlignNotice;
    return 3;
}

}  // namespace

void GetPlaneSize(int32_t register16, int32_t& width, int32_t& height, int32_t& sizeCode, std::string& warnings)
{
    const int32_t w = AlignSizeCode(register16 & 0x3, "X", warnings);
    const int32_t h = AlignSizeCode((register16 >> 4) & 0x3, "Y", warnings);
    // Example: register16 = 0x12 gives width code 2, aligned to 3, and height code 1. That makes
    // width 1024, height 512 and sizeCode 3 + 4 = 7, with one warning for X.
    width = (w + 1) * 256;
    height = (h + 1) * 256;
    sizeCode = w + 4 * h;
}

int32_t GetBackdropColour(int32_t register7, std::span<const int32_t, 128> cram)
{
    return GetColour(register7 & 0x3F, cram);
}

}  // namespace planearea
