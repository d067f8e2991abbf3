#include "replay/Frames.h"

#include "image/Gif.h"
#include "vdp/Colour.h"

#include <algorithm>
#include <utility>

namespace replay {

namespace {

bool SameColours(const machine::RowColours& a, const machine::RowColours& b)
{
    return a.FullColour == b.FullColour && a.Cram == b.Cram;
}

// Every pixel of every row in the colour first gives its value.
bool ShownAsFirstRow(const machine::ReplayFrame& frame, const std::array<vdp::Rgb, 192>& first,
                     const vdp::ColourRamp& ramp)
{
    const vdp::Frame& f = frame.Pixels;
    const size_t width = static_cast<size_t>(f.Width);
    for (size_t y = 1; y < frame.Rows.size() && y < static_cast<size_t>(f.Height); ++y) {
        if (SameColours(frame.Rows[y], frame.Rows[0]))
            continue;
        const std::array<vdp::Rgb, 192> row = vdp::FramePalette(frame.Rows[y].Cram, frame.Rows[y].FullColour, ramp);
        for (size_t x = 0; x < width; ++x) {
            const uint8_t v = f.Pixels[y * width + x];
            if (v >= 192 || !(row[v] == first[v]))
                return false;
        }
    }
    return true;
}

// One palette entry per colour shown, entered as first used; false past 256.
bool PerColourImage(const machine::ReplayFrame& frame, const vdp::ColourRamp& ramp, picture::IndexedImage& image)
{
    const vdp::Frame& f = frame.Pixels;
    std::vector<uint8_t> pixels(f.Pixels.size());
    std::vector<picture::PaletteColour> palette;
    for (int y = 0; y < f.Height; ++y) {
        const machine::RowColours& row = frame.Rows[static_cast<size_t>(y)];
        // This row's colours, each looked up once.
        std::array<int, 256> index;
        index.fill(-1);
        for (int x = 0; x < f.Width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.Width) + static_cast<size_t>(x);
            const uint8_t v = f.Pixels[at];
            if (index[v] < 0) {
                const vdp::Rgb c = vdp::CramColour(row.Cram[v & 63], row.FullColour, vdp::PixelShade(v), ramp);
                const auto same = [&](const picture::PaletteColour& p) {
                    return p.R == c.R && p.G == c.G && p.B == c.B;
                };
                const auto found = std::find_if(palette.begin(), palette.end(), same);
                index[v] = static_cast<int>(found - palette.begin());
                if (found == palette.end()) {
                    if (palette.size() == 256)
                        return false;
                    palette.push_back({c.R, c.G, c.B, 255});
                }
            }
            pixels[at] = static_cast<uint8_t>(index[v]);
        }
    }
    image.Width = f.Width;
    image.Height = f.Height;
    image.Pixels = std::move(pixels);
    image.Palette = std::move(palette);
    return true;
}

}  // namespace

bool ReplayImage(const machine::ReplayFrame& frame, picture::IndexedImage& image, const vdp::ColourRamp& ramp)
{
    image = {};
    if (frame.Rows.empty() || frame.Pixels.Height <= 0)
        return PerColourImage(frame, ramp, image);
    const std::array<vdp::Rgb, 192> first = vdp::FramePalette(frame.Rows[0].Cram, frame.Rows[0].FullColour, ramp);
    if (!ShownAsFirstRow(frame, first, ramp))
        return PerColourImage(frame, ramp, image);
    image.Width = frame.Pixels.Width;
    image.Height = frame.Pixels.Height;
    image.Pixels = frame.Pixels.Pixels;
    for (const vdp::Rgb& c : first)
        image.Palette.push_back({c.R, c.G, c.B, 255});
    return true;
}

bool LayeredReplayImage(const machine::ReplayFrame& frame, picture::IndexedImage& image, const vdp::ColourRamp& ramp)
{
    machine::ReplayFrame layered{frame.Layered, frame.Rows, frame.Number, {}, {}};
    std::vector<size_t> holes;
    for (size_t i = 0; i < layered.Pixels.Pixels.size(); ++i)
        if (layered.Pixels.Pixels[i] == vdp::NoPixel) {
            layered.Pixels.Pixels[i] = 0;
            holes.push_back(i);
        }
    if (!ReplayImage(layered, image, ramp))
        return false;
    if (holes.empty())
        return true;
    if (image.Palette.size() >= 256) {
        image = {};
        return false;
    }
    const auto clear = static_cast<uint8_t>(image.Palette.size());
    image.Palette.push_back({0, 0, 0, 0});
    for (const size_t i : holes)
        image.Pixels[i] = clear;
    return true;
}

std::string NumberedName(const std::string& path, int n, int count)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : "";
    const int digits = std::max<int>(3, static_cast<int>(std::to_string(std::max(count, 1)).size()));
    std::string number = std::to_string(n);
    number.insert(0, static_cast<size_t>(std::max(0, digits - static_cast<int>(number.size()))), '0');
    return stem + "-" + number + extension;
}

FramesGif::FramesGif(int framesPerSecond, picture::GifEncoder::Sink sink)
    : encoder_(std::move(sink)), framesPerSecond_(framesPerSecond)
{}

namespace {

// The frame at the top left of a width x height picture: cut, or padded with
// its top-left pixel.
picture::IndexedImage Fitted(const picture::IndexedImage& frame, int width, int height)
{
    if (frame.Width == width && frame.Height == height)
        return frame;
    picture::IndexedImage out;
    out.Width = width;
    out.Height = height;
    out.Palette = frame.Palette;
    const uint8_t pad = frame.Pixels.empty() ? 0 : frame.Pixels[0];
    out.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), pad);
    for (int y = 0; y < std::min(height, frame.Height); ++y)
        for (int x = 0; x < std::min(width, frame.Width); ++x)
            out.Pixels[static_cast<size_t>(y * width + x)] = frame.Pixels[static_cast<size_t>(y * frame.Width + x)];
    return out;
}

}  // namespace

bool FramesGif::Add(const picture::IndexedImage& frame, std::string& error)
{
    if (begun_)
        return Write(frame, error);
    held_.push_back(frame);
    return static_cast<long>(held_.size()) < framesPerSecond_ || Begin(error);
}

// The size: the largest of the frames held; then they are written.
bool FramesGif::Begin(std::string& error)
{
    begun_ = true;
    for (const picture::IndexedImage& frame : held_) {
        width_ = std::max(width_, frame.Width);
        height_ = std::max(height_, frame.Height);
    }
    palette_ = held_.front().Palette;
    if (!encoder_.Begin(width_, height_, palette_, error))
        return false;
    std::vector<picture::IndexedImage> held = std::move(held_);
    held_.clear();
    for (const picture::IndexedImage& frame : held)
        if (!Write(frame, error))
            return false;
    return true;
}

bool FramesGif::Write(const picture::IndexedImage& given, std::string& error)
{
    const picture::IndexedImage frame = Fitted(given, width_, height_);
    const bool samePalette = std::equal(frame.Palette.begin(), frame.Palette.end(), palette_.begin(), palette_.end(),
                                        [](const picture::PaletteColour& a, const picture::PaletteColour& b) {
                                            return a.R == b.R && a.G == b.G && a.B == b.B;
                                        });
    const picture::GifFrame gifFrame{&frame.Pixels, picture::FrameDelay(count_, framesPerSecond_),
                                     samePalette ? nullptr : &frame.Palette};
    ++count_;
    return encoder_.Add(gifFrame, error);
}

bool FramesGif::Finish(std::string& error)
{
    if (!begun_ && held_.empty()) {
        error = "no frame to write";
        return false;
    }
    if (!begun_ && !Begin(error))
        return false;
    return encoder_.Finish(error);
}

bool EncodeFramesGif(const std::vector<picture::IndexedImage>& frames, int framesPerSecond, std::vector<uint8_t>& out,
                     std::string& error)
{
    out.clear();
    FramesGif gif(framesPerSecond, [&out](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    });
    for (const picture::IndexedImage& frame : frames)
        if (!gif.Add(frame, error))
            return false;
    return gif.Finish(error);
}

}  // namespace replay
