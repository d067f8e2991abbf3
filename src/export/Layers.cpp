#include "export/Kit.h"

#include "vdp/Colour.h"
#include "vdp/Readout.h"

namespace rip {

std::vector<picture::PaletteColour> CramPalette(const vdp::VdpState& state, const ExportOptions& options)
{
    const std::array<vdp::Rgb, 192> colours = vdp::FramePalette(state, options.Colours);
    std::vector<picture::PaletteColour> palette;
    for (int i = 0; i < 64; ++i) {
        const vdp::Rgb& c = colours[static_cast<size_t>(i)];
        palette.push_back({c.R, c.G, c.B, 255});
        // Pattern pixel 0 is transparent on the chip.
        if (i % 16 == 0)
            palette.back() = options.HasKey ? picture::PaletteColour{options.KeyR, options.KeyG, options.KeyB, 255}
                                            : picture::PaletteColour{c.R, c.G, c.B, 0};
    }
    return palette;
}

namespace {

picture::IndexedImage BlankImage(int width, int height, const std::vector<picture::PaletteColour>& palette)
{
    picture::IndexedImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    image.Palette = palette;
    return image;
}

}  // namespace

NametableImages PlaneImages(const vdp::VdpState& state, vdp::PlaneId plane,
                            const std::vector<picture::PaletteColour>& palette)
{
    const vdp::PlaneSize size = vdp::WholePlaneSize(state.Regs, plane);
    NametableImages out{BlankImage(size.Width, size.Height, palette), BlankImage(size.Width, size.Height, palette),
                        BlankImage(size.Width, size.Height, palette)};
    // Line byte: bit 6 priority, bits 5-0 palette line and pixel.
    std::vector<uint8_t> line(static_cast<size_t>(size.Width));
    size_t at = 0;
    for (int y = 0; y < size.Height; ++y) {
        vdp::DrawWholePlaneLine(state, plane, y, line.data());
        for (const uint8_t b : line) {
            const uint8_t index = b & 0x3F;
            out.Both.Pixels[at] = index;
            (b & 0x40 ? out.High : out.Low).Pixels[at++] = index;
        }
    }
    return out;
}

SpriteLayer DrawSpriteLayer(const vdp::VdpState& state, const std::vector<picture::PaletteColour>& palette)
{
    // The frame with the sprites alone: limits, masking and the left column
    // blank as the frame has them.
    vdp::LayerMask spritesOnly;
    spritesOnly.PlaneBLow = spritesOnly.PlaneBHigh = spritesOnly.PlaneALow = spritesOnly.PlaneAHigh = false;
    spritesOnly.Window = spritesOnly.Backdrop = spritesOnly.ShadowHighlight = false;
    vdp::Frame frame;
    vdp::RenderFrame(state, frame, spritesOnly);
    SpriteLayer layer;
    layer.Image = BlankImage(frame.Width, frame.Height, palette);
    for (size_t i = 0; i < frame.Pixels.size(); ++i)
        layer.Image.Pixels[i] = frame.Pixels[i] == vdp::NoPixel ? 0 : frame.Pixels[i] & 0x3F;
    layer.Fates = vdp::SpriteFates(state, vdp::ReadSpriteTable(state));
    return layer;
}

}  // namespace rip
