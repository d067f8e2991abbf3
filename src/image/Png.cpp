#include "image/Png.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace picture {

namespace {

struct ContextFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextFree>;

bool Fail(std::string& error, const char* what, int code)
{
    error = std::string(what) + ": " + spng_strerror(code);
    return false;
}

// Encodes rows of the given header into out.
bool Encode(const spng_ihdr& header, const spng_plte* palette, const spng_trns* alpha,
            const std::vector<uint8_t>& pixels, std::vector<uint8_t>& out, std::string& error)
{
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx)
        return Fail(error, "PNG encoder", SPNG_EMEM);
    spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Speed before the last percents of size: zlib's Huffman coding alone at
    // level 1 (a tenth faster than run-length matching on tile pictures, 5 %
    // larger), and no row filters (they seldom pay there).
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, 2);  // Z_HUFFMAN_ONLY
    spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    spng_ihdr ihdr = header;
    int rc = spng_set_ihdr(ctx.get(), &ihdr);
    if (!rc && palette) {
        spng_plte plte = *palette;
        rc = spng_set_plte(ctx.get(), &plte);
    }
    if (!rc && alpha) {
        spng_trns trns = *alpha;
        rc = spng_set_trns(ctx.get(), &trns);
    }
    if (!rc)
        rc = spng_encode_image(ctx.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    if (rc)
        return Fail(error, "PNG encoding", rc);
    size_t size = 0;
    int bufferError = 0;
    void* buffer = spng_get_png_buffer(ctx.get(), &size, &bufferError);
    if (!buffer)
        return Fail(error, "PNG encoding", bufferError);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    out.assign(bytes, bytes + size);
    std::free(buffer);
    return true;
}

}  // namespace

bool EncodePng(const IndexedImage& image, std::vector<uint8_t>& out, std::string& error)
{
    if (image.Palette.empty() || image.Palette.size() > 256 || image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height)) {
        error = "PNG encoding: bad palette image";
        return false;
    }
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(image.Width);
    header.height = static_cast<uint32_t>(image.Height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_INDEXED;
    spng_plte palette{};
    spng_trns alpha{};
    palette.n_entries = static_cast<uint32_t>(image.Palette.size());
    bool anyAlpha = false;
    for (size_t i = 0; i < image.Palette.size(); ++i) {
        palette.entries[i] = {image.Palette[i].R, image.Palette[i].G, image.Palette[i].B, 255};
        alpha.type3_alpha[i] = image.Palette[i].A;
        if (image.Palette[i].A != 255) {
            anyAlpha = true;
            alpha.n_type3_entries = static_cast<uint32_t>(i + 1);
        }
    }
    return Encode(header, &palette, anyAlpha ? &alpha : nullptr, image.Pixels, out, error);
}

bool EncodePng(const RgbaImage& image, std::vector<uint8_t>& out, std::string& error)
{
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) * 4) {
        error = "PNG encoding: bad RGBA image";
        return false;
    }
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(image.Width);
    header.height = static_cast<uint32_t>(image.Height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    return Encode(header, nullptr, nullptr, image.Pixels, out, error);
}

namespace {

bool OpenDecoder(const std::vector<uint8_t>& bytes, Context& ctx, spng_ihdr& header, std::string& error)
{
    ctx.reset(spng_ctx_new(0));
    if (!ctx)
        return Fail(error, "PNG decoder", SPNG_EMEM);
    int rc = spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size());
    if (!rc)
        rc = spng_get_ihdr(ctx.get(), &header);
    return rc ? Fail(error, "PNG decoding", rc) : true;
}

}  // namespace

bool DecodeIndexedPng(const std::vector<uint8_t>& bytes, IndexedImage& image, std::string& error)
{
    Context ctx;
    spng_ihdr header{};
    if (!OpenDecoder(bytes, ctx, header, error))
        return false;
    if (header.color_type != SPNG_COLOR_TYPE_INDEXED || header.bit_depth != 8) {
        error = "not an 8-bit palette PNG";
        return false;
    }
    spng_plte palette{};
    int rc = spng_get_plte(ctx.get(), &palette);
    if (rc)
        return Fail(error, "PNG palette", rc);
    spng_trns alpha{};
    const bool hasAlpha = spng_get_trns(ctx.get(), &alpha) == 0;
    image.Width = static_cast<int>(header.width);
    image.Height = static_cast<int>(header.height);
    image.Palette.resize(palette.n_entries);
    for (size_t i = 0; i < palette.n_entries; ++i)
        image.Palette[i] = {palette.entries[i].red, palette.entries[i].green, palette.entries[i].blue,
                            static_cast<uint8_t>(hasAlpha && i < alpha.n_type3_entries ? alpha.type3_alpha[i] : 255)};
    image.Pixels.resize(static_cast<size_t>(header.width) * header.height);
    // SPNG_FMT_PNG keeps the indices as they are stored.
    rc = spng_decode_image(ctx.get(), image.Pixels.data(), image.Pixels.size(), SPNG_FMT_PNG, 0);
    return rc ? Fail(error, "PNG decoding", rc) : true;
}

bool DecodeRgbaPng(const std::vector<uint8_t>& bytes, RgbaImage& image, std::string& error)
{
    Context ctx;
    spng_ihdr header{};
    if (!OpenDecoder(bytes, ctx, header, error))
        return false;
    size_t size = 0;
    int rc = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size);
    if (rc)
        return Fail(error, "PNG decoding", rc);
    image.Width = static_cast<int>(header.width);
    image.Height = static_cast<int>(header.height);
    image.Pixels.resize(size);
    rc = spng_decode_image(ctx.get(), image.Pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
    return rc ? Fail(error, "PNG decoding", rc) : true;
}

}  // namespace picture
