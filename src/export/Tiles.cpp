#include "export/Kit.h"

#include "vdp/Readout.h"

namespace rip {

picture::IndexedImage TilesImage(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette)
{
    vdp::Frame sheet;
    vdp::RenderPatternSheet(state, TilesetColumns, 0, sheet);
    return {sheet.Width, sheet.Height, std::move(sheet.Pixels), palette};
}

picture::RgbaImage TilesetImage(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette)
{
    // 2048 tiles a palette line in every mode, so a cell's GID is line x 2048
    // + tile + 1; in interlace mode 2 tile t shows 8 x 16 pattern t & 0x3FF,
    // as the chip drops tile bit 10 there: the sheet of 1024 repeats.
    const int cellHeight = vdp::CellLines(state.Regs);
    picture::RgbaImage image;
    image.Width = TilesetColumns * 8;
    const int lineHeight = TilesPerLine / TilesetColumns * cellHeight;
    image.Height = 4 * lineHeight;
    image.Pixels.resize(static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4);
    uint8_t* out = image.Pixels.data();
    for (int line = 0; line < 4; ++line) {
        vdp::Frame sheet;
        vdp::RenderPatternSheet(state, TilesetColumns, line, sheet);
        for (int y = 0; y < lineHeight; ++y)
            for (int x = 0; x < image.Width; ++x, out += 4) {
                const picture::PaletteColour& c = palette[sheet.At(x, y % sheet.Height)];
                out[0] = c.R;
                out[1] = c.G;
                out[2] = c.B;
                out[3] = c.A;
            }
    }
    return image;
}

}  // namespace rip
