// A small scene for the rip kit: cells in all four palette lines with every
// flip and both priorities on both planes and the window, and a sprite.
#pragma once

#include "SaveStateBuilder.h"
#include "vdp/State.h"

#include <memory>

constexpr int PlaneA = 0xC000, PlaneB = 0xE000, Window = 0xB000, Sprites = 0xA800;

inline uint16_t Cell(int tile, int line, bool hflip, bool vflip, bool priority)
{
    return static_cast<uint16_t>((priority << 15) | (line << 13) | (vflip << 12) | (hflip << 11) | tile);
}

// interlace: reg 12 bits 2-1 = 3, 8 x 16 cells.
inline Scene RipScene(bool interlace = false)
{
    Scene s;
    s.Registers[1] = 0x44;  // display on, mode 5
    s.Registers[2] = PlaneA >> 10;
    s.Registers[3] = Window >> 10;
    s.Registers[4] = PlaneB >> 13;
    s.Registers[5] = Sprites >> 9;
    s.Registers[12] = interlace ? 0x06 : 0x00;
    s.Registers[13] = 0x3F;
    s.SetPlaneSize(512, 256);  // 64 x 32 cells
    for (int i = 0; i < 64; ++i)
        s.Colours[static_cast<size_t>(i)] = Scene::Colour(i & 7, i >> 3, (i * 5) & 7);
    // Patterns asymmetric both ways, so a wrong flip shows.
    s.SetPattern(1, {0x12345678, 0x9ABCDEF1, 0x11000000, 0x22200000, 0x33330000, 0x44444000, 0x55555500, 0x66666660});
    s.SetPattern(2, {0xF0000000, 0x0E000000, 0x00D00000, 0x000C0000, 0x0000B000, 0x00000A00, 0x00000090, 0x0000000F});
    s.SetPattern(3, {0x77777777, 0x70000007, 0x70000007, 0x70000007, 0x70000007, 0x70000007, 0x70000007, 0x77777778});
    for (int line = 0; line < 4; ++line)
        for (int x = 0; x < 8; ++x) {
            const bool hflip = x & 1, vflip = x & 2, priority = x & 4;
            s.SetMapTile(PlaneA, 64, x + 3, line * 2 + 1, Cell(1 + x % 3, line, hflip, vflip, priority));
            s.SetMapTile(PlaneB, 64, 60 - x, 31 - line, Cell(1 + (x + 1) % 3, line, vflip, hflip, !priority));
            s.SetMapTile(Window, 32, x, line + 20, Cell(2, line, hflip, vflip, priority));
        }
    // Sprite 0: 2 x 1 cells of pattern 1, palette line 2, at screen (16, 8).
    s.SetWord(Sprites, 128 + 8);
    s.SetWord(Sprites + 2, 0x0400);
    s.SetWord(Sprites + 4, Cell(1, 2, false, false, false));
    s.SetWord(Sprites + 6, 128 + 16);
    return s;
}

inline std::unique_ptr<vdp::VdpState> StateOf(const Scene& scene)
{
    auto vram = std::make_unique<std::array<uint8_t, 65536>>();
    std::copy(scene.Vram.begin(), scene.Vram.end(), vram->begin());
    return std::make_unique<vdp::VdpState>(vdp::MakeState(scene.Registers, *vram, scene.Colours, scene.Vsram));
}
