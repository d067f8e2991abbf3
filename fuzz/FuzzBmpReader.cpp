// The graphics kit's BMP reader, and drawing what it accepts.
#include "planearea/GraphicsSurface.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    planearea::Surface picture;
    if (!planearea::DecodeBmp({data, size}, picture))
        return 0;
    if (picture.Width <= 0 || picture.Height <= 0 ||
        picture.Pixels.size() != static_cast<size_t>(picture.Width) * picture.Height)
        std::abort();
    planearea::Surface target(64, 48);
    const int32_t left = size > 0 ? static_cast<int8_t>(data[0]) : 0;
    planearea::DrawScaled(target, picture, left, -3, left + 70, 40);
    return 0;
}
