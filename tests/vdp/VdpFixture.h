// Small scenes for the chip model: a Scene from the fixture builder with a
// sensible H40 set-up, rendered straight through the model.
#pragma once

#include "SaveStateBuilder.h"
#include "vdp/Screen.h"

#include <memory>

// Plane A at 0xC000, window at 0xF000, plane B at 0xE000, sprites at 0xD800,
// H-scroll at 0xFC00, 64 x 32 planes, display on, H40.
inline Scene ChipScene()
{
    Scene s;
    s.Registers[0] = 0x04;
    s.Registers[1] = 0x44;
    s.Registers[2] = 0x30;
    s.Registers[3] = 0x3C;
    s.Registers[4] = 0x07;
    s.Registers[5] = 0x6C;
    s.Registers[12] = 0x81;
    s.Registers[13] = 0x3F;
    s.Registers[16] = 0x01;
    return s;
}
constexpr int PlaneA = 0xC000, PlaneB = 0xE000, WindowTable = 0xF000, Sprites = 0xD800, HScroll = 0xFC00;

// Pattern index whose pixels are all colour c (1-15).
inline void SolidPattern(Scene& s, int index, uint32_t c)
{
    const uint32_t row = c * 0x11111111u;
    s.SetPattern(index, {row, row, row, row, row, row, row, row});
}

// A nametable entry: priority, palette line, flips, tile.
inline uint16_t Entry(int tile, int palette = 0, bool priority = false, bool hflip = false, bool vflip = false)
{
    return static_cast<uint16_t>((priority ? 0x8000 : 0) | (palette << 13) | (vflip ? 0x1000 : 0) |
                                 (hflip ? 0x0800 : 0) | tile);
}

// Fills a whole nametable of the given width (in cells) and rows with one entry.
inline void FillPlane(Scene& s, int address, int width, int rows, uint16_t entry)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < width; ++x)
            s.SetMapTile(address, width, x, y, entry);
}

// Sprite table entry n.
inline void SetSprite(Scene& s, int n, int x, int y, int widthCells, int heightCells, int link, uint16_t attributes)
{
    const int at = Sprites + n * 8;
    s.SetWord(at, static_cast<uint16_t>(y + 128));
    s.SetWord(at + 2, static_cast<uint16_t>(((widthCells - 1) << 10) | ((heightCells - 1) << 8) | link));
    s.SetWord(at + 4, attributes);
    s.SetWord(at + 6, static_cast<uint16_t>(x + 128));
}

inline std::unique_ptr<vdp::VdpState> StateOf(const Scene& s)
{
    auto vram = std::make_unique<std::array<uint8_t, 65536>>();
    std::copy(s.Vram.begin(), s.Vram.end(), vram->begin());
    return std::make_unique<vdp::VdpState>(vdp::MakeState(s.Registers, *vram, s.Colours, s.Vsram));
}

inline vdp::Frame Render(const Scene& s, const vdp::LayerMask& mask = {})
{
    vdp::Frame frame;
    vdp::RenderFrame(*StateOf(s), frame, mask);
    return frame;
}
