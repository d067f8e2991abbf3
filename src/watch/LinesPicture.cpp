// The raster table as a picture: one row of pixels a displayed line.
#include "vdp/Colour.h"
#include "watch/Watch.h"

#include <algorithm>

namespace watch {

namespace {

struct Colour {
    uint8_t R, G, B;
};
constexpr Colour Ground{24, 24, 24}, Gap{0, 0, 0};
constexpr Colour BarA{90, 200, 255}, BarB{255, 170, 60}, Bar{40, 64, 80};
constexpr Colour Changed{255, 230, 0}, Same{60, 60, 60};

void Put(picture::RgbaImage& image, int x, int y, Colour c)
{
    uint8_t* p = &image.Pixels[(static_cast<size_t>(y) * image.Width + x) * 4];
    p[0] = c.R, p[1] = c.G, p[2] = c.B, p[3] = 255;
}

void Fill(picture::RgbaImage& image, int x, int width, int y, Colour c)
{
    for (int i = 0; i < width; ++i)
        Put(image, x + i, y, c);
}

// A scroll value (10 bits: a 1024-pixel plane at most) as a bar from the
// strip's left, its end marked.
void ScrollBar(picture::RgbaImage& image, int x, int y, uint16_t value, Colour mark)
{
    const int end = (value & 0x3FF) * LinesPictureLayout::ScrollWidth / 1024;
    Fill(image, x, LinesPictureLayout::ScrollWidth, y, Ground);
    Fill(image, x, end, y, Bar);
    Put(image, x + end, y, mark);
}

}  // namespace

picture::RgbaImage LinesPicture(std::span<const LineRow> rows, const vdp::ColourRamp& ramp)
{
    using L = LinesPictureLayout;
    picture::RgbaImage image;
    image.Width = L::Width;
    image.Height = static_cast<int>(rows.size());
    image.Pixels.assign(static_cast<size_t>(image.Width) * image.Height * 4, 0);
    const auto colour = [&](const LineRow& row, int index) {
        const vdp::Rgb c =
            vdp::CramColour(row.Cram[static_cast<size_t>(index & 63)], row.FullColour, vdp::Intensity::Normal, ramp);
        return Colour{c.R, c.G, c.B};
    };
    for (int y = 0; y < image.Height; ++y) {
        const LineRow& row = rows[static_cast<size_t>(y)];
        Fill(image, 0, image.Width, y, Gap);
        // reg 7 bits 5-0: the backdrop's CRAM index.
        Fill(image, L::Backdrop, L::BackdropWidth, y, colour(row, row.Registers[7] & 0x3F));
        for (int i = 0; i < 64; ++i)
            Fill(image, L::Cram + i * L::CramCell, L::CramCell, y, colour(row, i));
        ScrollBar(image, L::HScrollA, y, row.HScrollA, BarA);
        ScrollBar(image, L::HScrollB, y, row.HScrollB, BarB);
        ScrollBar(image, L::VScrollA, y, row.Vsram[0], BarA);
        ScrollBar(image, L::VScrollB, y, row.Vsram[1], BarB);
        for (int r = 0; r < 24; ++r) {
            const bool changed = y > 0 && rows[static_cast<size_t>(y) - 1].Registers[static_cast<size_t>(r)] !=
                                              row.Registers[static_cast<size_t>(r)];
            Fill(image, L::Registers + r * L::RegisterCell, L::RegisterCell - 1, y, changed ? Changed : Same);
        }
    }
    return image;
}

}  // namespace watch
