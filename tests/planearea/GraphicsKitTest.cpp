// The kit through its operations on SDL's display-less video driver.
#include "planearea/Graphics.h"

#include "TestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

class GraphicsKit : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
};

// The id of the kit's window with this title.
uint32_t WindowId(const char* title)
{
    for (uint32_t id = 1; id < 16; ++id)
        if (SDL_Window* window = SDL_GetWindowFromID(id); window && std::strcmp(SDL_GetWindowTitle(window), title) == 0)
            return id;
    return 0;
}

void PushKey(uint32_t windowId, SDL_Keycode key, uint16_t modifiers = 0)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = windowId;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

bool KeyArrives()
{
    for (int i = 0; i < 100; ++i) {
        if (planearea::kbhit())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(GraphicsKit, OperationsActOnTheCurrentWindowAndKeysOnItsQueue)
{
    TempDir dir;
    // A 2 x 1 BMP: blue, then white.
    const uint8_t bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0,  0, 0, 54, 0, 0,    0, 40, 0,    0,    0,    2, 0, 0,
                           0,   1,   0,  0, 0, 1, 0, 24, 0, 0, 0,  0, 0,    8, 0,  0,    0,    0,    0, 0, 0,
                           0,   0,   0,  0, 0, 0, 0, 0,  0, 0, 0,  0, 0xFF, 0, 0,  0xFF, 0xFF, 0xFF, 0, 0};
    WriteText(dir / "p.bmp", std::string(reinterpret_cast<const char*>(bmp), sizeof bmp));
    WriteText(dir / "junk.bmp", "not a picture");

    EXPECT_EQ(planearea::kbhit(), 0);  // no window yet: nothing to ask
    ASSERT_GE(planearea::initwindow(4, 2, "first", 0, 0, false, true), 0);
    planearea::readimagefile((dir / "junk.bmp").c_str(), 0, 0, 3, 1);  // draws nothing
    std::vector<uint32_t> block(planearea::imagesize(0, 0, 3, 1) / 4);
    planearea::getimage(0, 0, 3, 1, block.data());
    EXPECT_EQ(std::vector<uint32_t>(block.begin() + 2, block.end()), std::vector<uint32_t>(8, 0));
    planearea::readimagefile((dir / "p.bmp").c_str(), 0, 0, 3, 1);  // scaled to 4 x 2
    planearea::getimage(0, 0, 3, 1, block.data());
    EXPECT_EQ(block[0], 4u);
    EXPECT_EQ(block[1], 2u);
    EXPECT_EQ(block[2], 0x0000FFu);
    EXPECT_EQ(block[5], 0xFFFFFFu);

    ASSERT_GE(planearea::initwindow(4, 2, "second", 64, 64, false, true), 0);
    std::vector<uint32_t> second(block.size());
    planearea::getimage(0, 0, 3, 1, second.data());
    EXPECT_EQ(std::vector<uint32_t>(second.begin() + 2, second.end()), std::vector<uint32_t>(8, 0));
    planearea::putimage(0, 0, block.data(), 1);
    planearea::getimage(0, 0, 3, 1, second.data());
    EXPECT_EQ(second, block);  // exclusive-or onto black

    const uint32_t first = WindowId("first"), current = WindowId("second");
    ASSERT_NE(first, 0u);
    ASSERT_NE(current, 0u);
    PushKey(first, SDLK_a);               // the other window's queue
    PushKey(current, SDLK_LSHIFT);        // a modifier alone
    PushKey(current, SDLK_F10);           // not counted
    PushKey(current, SDLK_a, KMOD_LALT);  // held with Alt
    EXPECT_FALSE(KeyArrives());
    PushKey(current, SDLK_F9);
    EXPECT_TRUE(KeyArrives());
    EXPECT_NE(planearea::kbhit(), 0);  // the key stays queued
}

}  // namespace
