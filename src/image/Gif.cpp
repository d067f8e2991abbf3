#include "image/Gif.h"

#include <gif_lib.h>

#include <memory>
#include <utility>

namespace picture {

namespace {

int TableSize(size_t colours)
{
    int size = 2;
    while (static_cast<size_t>(size) < colours)
        size *= 2;
    return size;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapPointer = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour table padded to a power of two; null when out of memory.
MapPointer MakeMap(const std::vector<PaletteColour>& palette)
{
    MapPointer map(GifMakeMapObject(TableSize(palette.size()), nullptr));
    if (map)
        for (size_t i = 0; i < palette.size(); ++i)
            map->Colors[i] = {palette[i].R, palette[i].G, palette[i].B};
    return map;
}

// NETSCAPE2.0 application extension: loop count 0, for ever.
bool PutLoopForever(GifFileType* gif)
{
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof application, application) == GIF_OK &&
           EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutFrame(GifFileType* gif, int width, int height, const GifFrame& frame)
{
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.DelayTime = frame.DelayHundredths;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) != GIF_OK)
        return false;
    MapPointer local = frame.Palette ? MakeMap(*frame.Palette) : nullptr;
    // giflib 5.2 drops the previous frame's local table without freeing it
    // when the next frame has none: free it here first.
    if (!local && gif->Image.ColorMap) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    if ((frame.Palette && !local) || EGifPutImageDesc(gif, 0, 0, width, height, false, local.get()) != GIF_OK)
        return false;
    auto* row = const_cast<GifPixelType*>(frame.Pixels->data());
    for (int y = 0; y < height; ++y)
        if (EGifPutLine(gif, row + static_cast<size_t>(y) * static_cast<size_t>(width), width) != GIF_OK)
            return false;
    return true;
}

}  // namespace

GifEncoder::GifEncoder(Sink sink) : sink_(std::move(sink)) {}

GifEncoder::~GifEncoder()
{
    if (gif_) {
        int status = 0;
        EGifCloseFile(gif_, &status);
    }
}

int GifEncoder::Output(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* encoder = static_cast<GifEncoder*>(gif->UserData);
    return encoder->sink_({bytes, static_cast<size_t>(length)}) ? length : 0;
}

bool GifEncoder::Failed(int code, std::string& error)
{
    error = code == E_GIF_ERR_WRITE_FAILED ? "the GIF's bytes could not be written" : GifErrorString(code);
    return false;
}

bool GifEncoder::Begin(int width, int height, const std::vector<PaletteColour>& palette, std::string& error)
{
    if (gif_ || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || palette.empty() ||
        palette.size() > 256) {
        error = "no picture size or colour table a GIF can hold";
        return false;
    }
    MapPointer map = MakeMap(palette);
    if (!map) {
        error = "out of memory";
        return false;
    }
    int status = 0;
    gif_ = EGifOpen(this, Output, &status);
    if (!gif_)
        return Failed(status, error);
    width_ = width;
    height_ = height;
    EGifSetGifVersion(gif_, true);
    if (EGifPutScreenDesc(gif_, width, height, 8, 0, map.get()) != GIF_OK || !PutLoopForever(gif_))
        return Failed(gif_->Error, error);
    return true;
}

bool GifEncoder::Add(const GifFrame& frame, std::string& error)
{
    if (!gif_) {
        error = "no GIF begun";
        return false;
    }
    if (!frame.Pixels || frame.Pixels->size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
        error = "a frame's size differs from the picture's";
        return false;
    }
    if (frame.Palette && (frame.Palette->empty() || frame.Palette->size() > 256)) {
        error = "a frame's colour table holds no colour or more than 256";
        return false;
    }
    return PutFrame(gif_, width_, height_, frame) || Failed(gif_->Error, error);
}

bool GifEncoder::Finish(std::string& error)
{
    if (!gif_) {
        error = "no GIF begun";
        return false;
    }
    int status = 0;
    const int closed = EGifCloseFile(gif_, &status);
    gif_ = nullptr;
    return closed == GIF_OK || Failed(status, error);
}

bool EncodeGif(int width, int height, const std::vector<PaletteColour>& palette, const std::vector<GifFrame>& frames,
               std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    GifEncoder encoder([&out](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    });
    if (!encoder.Begin(width, height, palette, error))
        return false;
    for (const GifFrame& frame : frames)
        if (!encoder.Add(frame, error))
            return false;
    return encoder.Finish(error);
}

int FrameDelay(long k, int framesPerSecond)
{
    // Frame k ends at (k + 1) / fps seconds; each delay is the step between
    // the rounded ends, so the error never exceeds half a hundredth.
    const auto end = [framesPerSecond](long n) { return (n * 200 + framesPerSecond) / (2 * framesPerSecond); };
    return static_cast<int>(end(k + 1) - end(k));
}

std::vector<int> FrameDelays(int n, int framesPerSecond)
{
    std::vector<int> delays;
    delays.reserve(static_cast<size_t>(n > 0 ? n : 0));
    for (long k = 0; k < n; ++k)
        delays.push_back(FrameDelay(k, framesPerSecond));
    return delays;
}

}  // namespace picture
