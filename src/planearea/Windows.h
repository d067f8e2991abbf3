// The display stage: the plane window with the whole picture, the screen
// window with its top-left 320 x 224, and the wait for a key.
#pragma once

#include <cstdint>
#include <string>

namespace planearea {

constexpr int32_t ScreenWidth = 320, ScreenHeight = 224;

// Shows picturePath (a width x height BMP) and waits until a key is typed
// into the screen window. Closing either window ends the process with
// status 0. False when a window could not be created.
bool ShowPlaneAndScreen(int32_t width, int32_t height, const std::string& picturePath);

}  // namespace planearea
