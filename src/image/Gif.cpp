#include "image/Gif.h"

#include <gif_lib.h>

#include <memory>

namespace {

int AppendBytes(GifFileType* gif, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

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

bool EncodeGif(int width, int height, const std::vector<PaletteColour>& palette, const std::vector<GifFrame>& frames,
               std::vector<uint8_t>& out, std::string& error)
{
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || palette.empty() || palette.size() > 256) {
        error = "no picture size or colour table a GIF can hold";
        return false;
    }
    for (const GifFrame& frame : frames)
        if (!frame.Pixels || frame.Pixels->size() != pixels) {
            error = "a frame's size differs from the picture's";
            return false;
        }
        else if (frame.Palette && (frame.Palette->empty() || frame.Palette->size() > 256)) {
            error = "a frame's colour table holds no colour or more than 256";
            return false;
        }
    MapPointer map = MakeMap(palette);
    if (!map) {
        error = "out of memory";
        return false;
    }

    out.clear();
    int status = 0;
    GifFileType* gif = EGifOpen(&out, AppendBytes, &status);
    if (!gif) {
        error = GifErrorString(status);
        return false;
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map.get()) == GIF_OK && PutLoopForever(gif);
    for (size_t i = 0; ok && i < frames.size(); ++i)
        ok = PutFrame(gif, width, height, frames[i]);
    if (!ok)
        error = GifErrorString(gif->Error);
    if (EGifCloseFile(gif, &status) != GIF_OK && ok) {
        error = GifErrorString(status);
        ok = false;
    }
    return ok;
}

std::vector<int> FrameDelays(int n, int framesPerSecond)
{
    std::vector<int> delays;
    delays.reserve(static_cast<size_t>(n > 0 ? n : 0));
    // Frame k ends at (k + 1) / fps seconds; each delay is the step between
    // the rounded ends, so the error never exceeds half a hundredth.
    auto end = [framesPerSecond](long k) { return (k * 200 + framesPerSecond) / (2 * framesPerSecond); };
    for (long k = 0; k < n; ++k)
        delays.push_back(static_cast<int>(end(k + 1) - end(k)));
    return delays;
}
