#include "replay/Expect.h"

#include "image/Png.h"
#include "platform/Files.h"

#include <cstdio>
#include <filesystem>

namespace replay {

namespace {

namespace fs = std::filesystem;

bool SameRgb(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// DIR-diff beside DIR: "expected/" and "expected" give "expected-diff".
fs::path DiffDirOf(const std::string& dir)
{
    fs::path path = fs::path(dir).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    if (path.empty() || path == "." || path == "..")
        path = fs::absolute(path).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    return path.parent_path() / (path.filename().string() + "-diff");
}

std::string Rgb(const uint8_t* p)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", p[0], p[1], p[2]);
    return text;
}

}  // namespace

FrameComparison CompareFrames(const picture::RgbaImage& shown, const picture::RgbaImage& expected)
{
    FrameComparison result;
    if (shown.Width != expected.Width || shown.Height != expected.Height) {
        result.SizesDiffer = true;
        result.PixelsOff = static_cast<long>(shown.Width) * shown.Height;
        result.FirstX = result.FirstY = 0;
        return result;
    }
    for (int y = 0; y < shown.Height; ++y)
        for (int x = 0; x < shown.Width; ++x) {
            const size_t at = 4 * (static_cast<size_t>(y) * static_cast<size_t>(shown.Width) + static_cast<size_t>(x));
            if (SameRgb(&shown.Pixels[at], &expected.Pixels[at]))
                continue;
            if (result.PixelsOff++ == 0) {
                result.FirstX = x;
                result.FirstY = y;
            }
        }
    return result;
}

picture::RgbaImage DifferencePicture(const picture::RgbaImage& shown, const picture::RgbaImage& expected)
{
    picture::RgbaImage picture{shown.Width, shown.Height, std::vector<uint8_t>(shown.Pixels.size(), 255)};
    const bool sameSize = shown.Width == expected.Width && shown.Height == expected.Height;
    for (size_t at = 0; at < shown.Pixels.size(); at += 4) {
        const uint8_t* p = &shown.Pixels[at];
        uint8_t* out = &picture.Pixels[at];
        if (sameSize && SameRgb(p, &expected.Pixels[at])) {
            const auto grey = static_cast<uint8_t>((p[0] * 2 + p[1] * 5 + p[2]) / 16);
            out[0] = out[1] = out[2] = grey;
        } else {
            out[0] = 255;
            out[1] = out[2] = 0;
        }
    }
    return picture;
}

picture::RgbaImage ToRgba(const picture::IndexedImage& image)
{
    picture::RgbaImage rgba{image.Width, image.Height, std::vector<uint8_t>(image.Pixels.size() * 4)};
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const picture::PaletteColour c =
            image.Pixels[i] < image.Palette.size() ? image.Palette[image.Pixels[i]] : picture::PaletteColour{};
        rgba.Pixels[4 * i] = c.R;
        rgba.Pixels[4 * i + 1] = c.G;
        rgba.Pixels[4 * i + 2] = c.B;
        rgba.Pixels[4 * i + 3] = c.A;
    }
    return rgba;
}

ExpectedFrames::ExpectedFrames(const std::string& dir, const std::vector<std::string>& screens)
    : dir_(dir), diffDir_(DiffDirOf(dir).string())
{
    for (const std::string& screen : screens) {
        const std::string name = fs::path(screen).filename().string();
        const fs::path expected = fs::path(dir) / name;
        std::error_code error;
        expected_.push_back(fs::is_regular_file(expected, error) ? expected.string() : std::string());
        pictures_.push_back((fs::path(diffDir_) / name).string());
    }
}

std::vector<std::string> ExpectedFrames::Inputs() const
{
    std::vector<std::string> inputs;
    for (const std::string& path : expected_)
        if (!path.empty())
            inputs.push_back(path);
    return inputs;
}

std::vector<std::string> ExpectedFrames::Pictures() const { return pictures_; }

bool ExpectedFrames::Check(int n, const picture::IndexedImage& frame, std::string& error)
{
    const std::string& path = ExpectedOf(n);
    if (path.empty())
        return true;
    std::vector<uint8_t> bytes;
    picture::RgbaImage expected;
    if (!platform::ReadRegularFile(path, bytes, error) || !picture::DecodeRgbaPng(bytes, expected, error)) {
        error = path + ": " + error;
        return false;
    }
    ++compared_;
    const picture::RgbaImage shown = ToRgba(frame);
    const FrameComparison result = CompareFrames(shown, expected);
    if (result.PixelsOff == 0)
        return true;
    ++differing_;
    const std::string& picture = pictures_[static_cast<size_t>(n - 1)];
    std::vector<uint8_t> png;
    if (!platform::MakeFolders(diffDir_, error) ||
        !picture::EncodePng(DifferencePicture(shown, expected), png, error) ||
        !platform::WriteFileAtomically(picture, png, error)) {
        error = picture + ": " + error;
        return false;
    }
    const size_t first = 4 * (static_cast<size_t>(std::max(result.FirstY, 0)) * static_cast<size_t>(shown.Width) +
                              static_cast<size_t>(std::max(result.FirstX, 0)));
    std::string line = "frame " + std::to_string(n) + " differs from " + path + ": ";
    if (result.SizesDiffer)
        line += "the frame is " + std::to_string(shown.Width) + "x" + std::to_string(shown.Height) + ", the PNG " +
                std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
    else
        line += std::to_string(result.PixelsOff) + " pixel" + (result.PixelsOff == 1 ? "" : "s") +
                " off, the first at (" + std::to_string(result.FirstX) + ", " + std::to_string(result.FirstY) +
                "): " + Rgb(&shown.Pixels[first]) + " shown, " + Rgb(&expected.Pixels[first]) + " expected";
    std::printf("%s; difference: %s\n", line.c_str(), picture.c_str());
    return true;
}

int ExpectedFrames::Finish() const
{
    if (compared_ == 0) {
        std::printf("no frame of this run has a PNG in %s (%zu frame%s, first named %s)\n", dir_.c_str(),
                    expected_.size(), expected_.size() == 1 ? "" : "s",
                    pictures_.empty() ? "-" : fs::path(pictures_[0]).filename().string().c_str());
        return 2;
    }
    std::printf("%d of %d frame%s compared differ%s from %s\n", differing_, compared_, compared_ == 1 ? "" : "s",
                differing_ == 1 ? "s" : "", dir_.c_str());
    return differing_ > 0 ? 1 : 0;
}

}  // namespace replay
