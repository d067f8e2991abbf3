#include "export/Kit.h"

#include "vdp/Colour.h"

namespace kit {

std::vector<PaletteColour> CramPalette(const vdp::VdpState& state, const ExportOptions& options)
{
    const std::array<vdp::Rgb, 192> colours = vdp::FramePalette(state);
    std::vector<PaletteColour> palette;
    for (int i = 0; i < 64; ++i) {
        const vdp::Rgb& c = colours[static_cast<size_t>(i)];
        palette.push_back({c.R, c.G, c.B, 255});
        // Pattern pixel 0 is transparent on the chip.
        if (i % 16 == 0)
            palette.back() = options.HasKey ? PaletteColour{options.KeyR, options.KeyG, options.KeyB, 255}
                                            : PaletteColour{c.R, c.G, c.B, 0};
    }
    return palette;
}

std::vector<uint32_t> PlaneRows(const vdp::VdpState& state, int plane)
{
    // As Plane.cpp addresses it: row y at base + ((y << row shift) & 0x1FC0).
    const vdp::PlaneGeometry g = vdp::GetPlaneGeometry(state.Regs);
    const uint32_t base = plane ? state.Regs.PlaneBNametable : state.Regs.PlaneANametable;
    std::vector<uint32_t> rows;
    for (uint32_t y = 0; y < static_cast<uint32_t>(g.HeightCells); ++y)
        rows.push_back(base + ((y << g.RowShift) & 0x1FC0));
    return rows;
}

std::vector<uint32_t> WindowRows(const vdp::VdpState& state)
{
    // reg 3: the window's rows are 64 cells (128 bytes) in H40, 32 in H32, OR'd into the base.
    std::vector<uint32_t> rows;
    for (uint32_t y = 0; y < WindowHeightCells; ++y)
        rows.push_back(state.Regs.WindowNametable | (y << (state.Regs.H40 ? 7 : 6)));
    return rows;
}

namespace {

IndexedImage BlankImage(int width, int height, const std::vector<PaletteColour>& palette)
{
    IndexedImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    image.Palette = palette;
    return image;
}

NametableImages DrawNametable(const vdp::VdpState& state, int widthCells, const std::vector<uint32_t>& rows,
                              const std::vector<PaletteColour>& palette)
{
    const bool doubleHeight = vdp::DoubleInterlace(state.Regs);
    const int cellHeight = CellHeight(state.Regs);
    const int width = widthCells * 8;
    const int height = static_cast<int>(rows.size()) * cellHeight;
    NametableImages out{BlankImage(width, height, palette), BlankImage(width, height, palette),
                        BlankImage(width, height, palette)};
    std::vector<uint8_t> line(static_cast<size_t>(width) + 16);
    size_t at = 0;
    for (const uint32_t row : rows)
        for (int rowInCell = 0; rowInCell < cellHeight; ++rowInCell) {
            for (int pair = 0; pair < widthCells / 2; ++pair)
                vdp::DrawColumnPair(state, row + static_cast<uint32_t>(pair) * 4, rowInCell, doubleHeight,
                                    &line[static_cast<size_t>(pair) * 16]);
            // Line byte: bit 6 priority, bits 5-0 palette line and pixel.
            for (int x = 0; x < width; ++x, ++at) {
                const uint8_t b = line[static_cast<size_t>(x)];
                const uint8_t index = b & 0x3F;
                out.Both.Pixels[at] = index;
                (b & 0x40 ? out.High : out.Low).Pixels[at] = index;
            }
        }
    return out;
}

}  // namespace

NametableImages PlaneImages(const vdp::VdpState& state, int plane, const std::vector<PaletteColour>& palette)
{
    return DrawNametable(state, vdp::GetPlaneGeometry(state.Regs).WidthCells, PlaneRows(state, plane), palette);
}

NametableImages WindowImages(const vdp::VdpState& state, const std::vector<PaletteColour>& palette)
{
    return DrawNametable(state, WindowWidthCells(state.Regs), WindowRows(state), palette);
}

const char* Name(Fate fate)
{
    switch (fate) {
    case Fate::OffScreen: return "off-screen";
    case Fate::Masked: return "masked";
    case Fate::Dropped: return "dropped";
    case Fate::Shown: return "shown";
    }
    return "";
}

SpriteLayer DrawSpriteLayer(const vdp::VdpState& state, const std::vector<PaletteColour>& palette)
{
    const vdp::VdpRegisters& r = state.Regs;
    const int width = vdp::ScreenWidth(r);
    const int lines = vdp::FieldLines(r);
    const int fields = vdp::DoubleInterlace(r) ? 2 : 1;
    SpriteLayer layer;
    layer.Image = BlankImage(width, lines * fields, palette);
    layer.Fates.fill(Fate::OffScreen);
    std::array<bool, 80> scanned{};
    // reg 1 bit 6 clear: the frame shows no sprite.
    if (!r.DisplayOn)
        return layer;
    const auto better = [&](int number, Fate fate) {
        Fate& f = layer.Fates[static_cast<size_t>(number) % 80];
        if (fate > f)
            f = fate;
    };
    vdp::SpriteLine scan;
    vdp::SpriteDrawReport report;
    vdp::LineBuffer pixels{};
    for (int field = 0; field < fields; ++field) {
        bool masking = false;  // carried from line to line, as the frame's lines do
        for (int y = 0; y < lines; ++y) {
            vdp::ScanSprites(state, {y, field}, scan);
            vdp::DrawSprites(state, scan, masking, pixels, nullptr, &report);
            for (int i = 0; i < scan.Count; ++i) {
                const int number = scan.Sprites[static_cast<size_t>(i)].Number;
                scanned[static_cast<size_t>(number)] = true;
                switch (report.Fates[static_cast<size_t>(i)]) {
                case vdp::SpriteFate::Shown: better(number, Fate::Shown); break;
                case vdp::SpriteFate::Masked: better(number, Fate::Masked); break;
                case vdp::SpriteFate::PixelLimit: better(number, Fate::Dropped); break;
                case vdp::SpriteFate::OffScreen: better(number, Fate::OffScreen); break;
                }
            }
            if (scan.StoppedAt >= 0) {
                scanned[static_cast<size_t>(scan.StoppedAt)] = true;
                better(scan.StoppedAt, Fate::Dropped);
            }
            uint8_t* out = &layer.Image.Pixels[static_cast<size_t>(y * fields + field) * static_cast<size_t>(width)];
            for (int x = 0; x < width; ++x)
                out[x] = pixels[static_cast<size_t>(vdp::LineMargin + x)] & 0x3F;
            // reg 0 bit 5: the first 8 pixels show the backdrop
            if (r.LeftColumnBlank)
                std::fill_n(out, 8, uint8_t{0});
        }
    }
    // A listed sprite that stands on a shown line but was never scanned lay
    // past a line's sprite limit, where the scan stops.
    const bool doubleHeight = vdp::DoubleInterlace(r);
    const int top = doubleHeight ? 256 : 128;
    const int bottom = top + lines * fields;
    for (const int number : LinkOrder(state).Order) {
        if (scanned[static_cast<size_t>(number)])
            continue;
        const uint32_t entry = r.SpriteTable + static_cast<uint32_t>(number) * 8;
        const int y = state.VramWord(entry) & (doubleHeight ? 0x3FF : 0x1FF);
        const int height = CellHeight(r) * ((state.VramByte(entry + 2) & 3) + 1);
        if (y < bottom && y + height > top)
            better(number, Fate::Dropped);
    }
    return layer;
}

}  // namespace kit
