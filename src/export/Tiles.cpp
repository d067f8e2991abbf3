#include "export/Kit.h"

namespace kit {

namespace {

// Pixel k of row r of tile t: 4 bytes a row, high nibble first. In interlace
// mode 2 a tile is 8 x 16 (64 bytes), so VRAM holds 1024 of them; else 2048.
inline uint8_t TilePixel(const vdp::VdpState& state, int tile, int row, int k, int cellHeight)
{
    const uint8_t byte = state.VramByte(static_cast<uint32_t>(tile * cellHeight * 4 + row * 4 + k / 2));
    return k & 1 ? byte & 15 : byte >> 4;
}

}  // namespace

IndexedImage TilesImage(const vdp::VdpState& state, const std::vector<PaletteColour>& palette)
{
    const int cellHeight = CellHeight(state.Regs);
    const int tiles = 65536 / (cellHeight * 4);
    IndexedImage image;
    image.Width = TilesetColumns * 8;
    image.Height = tiles / TilesetColumns * cellHeight;
    image.Palette = palette;
    image.Pixels.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height));
    for (int t = 0; t < tiles; ++t)
        for (int row = 0; row < cellHeight; ++row) {
            uint8_t* out = &image.Pixels[static_cast<size_t>((t / TilesetColumns * cellHeight + row) * image.Width +
                                                             t % TilesetColumns * 8)];
            for (int k = 0; k < 8; ++k)
                out[k] = TilePixel(state, t, row, k, cellHeight);
        }
    return image;
}

RgbaImage TilesetImage(const vdp::VdpState& state, const std::vector<PaletteColour>& palette)
{
    // 2048 tiles a palette line in every mode, so a cell's GID is line x 2048
    // + tile + 1; in interlace mode 2 tile t shows 8 x 16 pattern t & 0x3FF,
    // as the chip drops tile bit 10 there.
    const int cellHeight = CellHeight(state.Regs);
    const int tileMask = cellHeight == 16 ? 0x3FF : 0x7FF;
    RgbaImage image;
    image.Width = TilesetColumns * 8;
    image.Height = 4 * TilesPerLine / TilesetColumns * cellHeight;
    image.Pixels.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4);
    for (int slot = 0; slot < 4 * TilesPerLine; ++slot) {
        const int line = slot / TilesPerLine, tile = slot % TilesPerLine & tileMask;
        for (int row = 0; row < cellHeight; ++row) {
            uint8_t* out = &image.Pixels[static_cast<size_t>(
                ((slot / TilesetColumns * cellHeight + row) * image.Width + slot % TilesetColumns * 8) * 4)];
            for (int k = 0; k < 8; ++k, out += 4) {
                const PaletteColour& c = palette[static_cast<size_t>(line * 16 + TilePixel(state, tile, row, k, cellHeight))];
                out[0] = c.R;
                out[1] = c.G;
                out[2] = c.B;
                out[3] = c.A;
            }
        }
    }
    return image;
}

}  // namespace kit
