#include "planearea/Windows.h"

#include "planearea/Graphics.h"

#include <chrono>
#include <memory>
#include <new>
#include <thread>

namespace planearea {

namespace {

// A key ends the wait within this time, without keeping a processor busy.
constexpr auto KeyPollPause = std::chrono::milliseconds(5);

void WaitForKey()
{
    while (kbhit() == 0)
        std::this_thread::sleep_for(KeyPollPause);
}

}  // namespace

bool ShowPlaneAndScreen(int32_t width, int32_t height, const std::string& picturePath)
{
    if (initwindow(width, height, "Vistrel - Plane Area", 0, 0, false, true) < 0)
        return false;
    readimagefile(picturePath.c_str(), 0, 0, width - 1, height - 1);

    // The screen area is captured from the plane window's surface while it
    // is current; columns past a 256-wide plane come out black.
    const unsigned blockSize = imagesize(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[blockSize]);
    if (block)
        getimage(0, 0, ScreenWidth - 1, ScreenHeight - 1, block.get());

    if (initwindow(ScreenWidth, ScreenHeight, "Vistrel - Screen", 64, 64, false, true) < 0)
        return false;
    if (block)
        putimage(0, 0, block.get(), 1);  // exclusive-or onto black: the capture itself
    WaitForKey();
    return true;
}

}  // namespace planearea
