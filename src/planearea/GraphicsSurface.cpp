/*
 * Decodes uncompressed 24-bit BMP files into Surfaces of 0x00RRGGBB pixels, draws one Surface
 * scaled into a clipped rectangle of another, and moves rectangles between a Surface and a flat
 * block of an 8-byte size header followed by 4-byte pixels. ReadBmpLayout checks the headers and
 * that every pixel row lies inside the file before DecodeBmp reads any of them. ImageBlockSize
 * gives the byte count CopyToBlock writes and PutBlock reads. CountsAsKey sorts key presses into
 * those that count and those that do not.
 */
#include "planearea/GraphicsSurface.h"

#include <algorithm>
#include <cstring>

namespace planearea {

namespace {

// Little-endian unsigned value of the given number of bytes (1 to 4) starting at at; the caller
// keeps at + bytes within the file.
uint32_t Le(std::span<const uint8_t> file, size_t at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(file[at + i]) << (8 * i);
    return value;
}

// Where the pixel rows lie: Height is always positive, TopDown keeps the sign the header gave, and
// Stride is one row's byte count including padding.
struct BmpLayout {
    int32_t Width = 0, Height = 0;
    bool TopDown = false;
    size_t DataOffset = 0, Stride = 0;
};

bool ReadBmpLayout(std::span<const uint8_t> file, BmpLayout& layout)
{
    // The size field must match the buffer exactly; 54 bytes cover the 14-byte file header plus
    // the smallest info header, whose fields are all read below.
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || Le(file, 2, 4) != file.size())
        return false;
    const uint32_t offset = Le(file, 10, 4), infoSize = Le(file, 14, 4);
    // Only 40, 108 and 124-byte info headers are accepted; they share the fields read here at the
    // same offsets.
    if (infoSize != 40 && infoSize != 108 && infoSize != 124)
        return false;
    const int32_t width = static_cast<int32_t>(Le(file, 18, 4)), height = static_cast<int32_t>(Le(file, 22, 4));
    // A negative height means rows are stored top first; width must be positive.
    if (width <= 0 || width > MaxPictureSide || height == 0 || height < -MaxPictureSide || height > MaxPictureSide)
        return false;
    if (Le(file, 26, 2) != 1 || Le(file, 28, 2) != 24 || Le(file, 30, 4) != 0)
        return false;  // one plane, 24 bits, no compression
    layout.Width = width;
    layout.Height = height < 0 ? -height : height;
    layout.TopDown = height < 0;
    // Rows pad to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
    layout.Stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    layout.DataOffset = offset;
    const size_t dataSize = layout.Stride * static_cast<size_t>(layout.Height);
    const uint32_t declared = Le(file, 34, 4);
    // Pixel data must start after both headers and fit in the file; offset <= size is tested first
    // so the subtraction cannot wrap. A declared image size of 0 is accepted.
    return offset >= 14 + infoSize && (declared == 0 || declared == dataSize) && offset <= file.size() &&
           dataSize <= file.size() - offset;
}

}  // namespace

bool DecodeBmp(std::span<const uint8_t> file, Surface& picture)
{
    BmpLayout layout;
    if (!ReadBmpLayout(file, layout))
        return false;
    Surface decoded(layout.Width, layout.Height);
    for (int32_t y = 0; y < layout.Height; ++y) {
        // Bottom-up files store the last row first, so output row y comes from file row Height - 1
        // - y.
        const int32_t fileRow = layout.TopDown ? y : layout.Height - 1 - y;
        const uint8_t* row = file.data() + layout.DataOffset + layout.Stride * static_cast<size_t>(fileRow);
        uint32_t* out = decoded.Pixels.data() + static_cast<size_t>(y) * layout.Width;
        for (int32_t x = 0; x < layout.Width; ++x)
            out[x] = static_cast<uint32_t>(row[3 * x + 2]) << 16 | row[3 * x + 1] << 8 | row[3 * x];
    }
    picture = std::move(decoded);
    return true;
}

void DrawScaled(Surface& target, const Surface& picture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Inclusive bounds, widened to 64 bits so right - left + 1 cannot overflow; an empty rectangle
    // or picture draws nothing.
    const int64_t width = int64_t{right} - left + 1, height = int64_t{bottom} - top + 1;
    if (width <= 0 || height <= 0 || picture.Width <= 0 || picture.Height <= 0)
        return;
    // Only the part inside the target is visited, but source coordinates are still measured from
    // the unclipped corner.
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, target.Width - 1);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, target.Height - 1);
    for (int64_t y = y0; y <= y1; ++y) {
        // Nearest-neighbour: with the rectangle twice the picture's height, y - top = 199 of 200
        // maps to source row 199 * 100 / 200 = 99, the last row.
        const int64_t sy = (y - top) * picture.Height / height;
        for (int64_t x = x0; x <= x1; ++x) {
            const int64_t sx = (x - left) * picture.Width / width;
            target.Pixels[static_cast<size_t>(y * target.Width + x)] =
                picture.Pixels[static_cast<size_t>(sy * picture.Width + sx)];
        }
    }
}

uint32_t ImageBlockSize(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Sides below 1 count as 0. A 10 x 10 rectangle takes 8 + 10 * 10 * 4 = 408 bytes; a size
    // beyond 32 bits gives 0.
    const int64_t width = std::max<int64_t>(int64_t{right} - left + 1, 0);
    const int64_t height = std::max<int64_t>(int64_t{bottom} - top + 1, 0);
    const int64_t size = 8 + width * height * 4;
    return size > UINT32_MAX ? 0 : static_cast<uint32_t>(size);
}

void CopyToBlock(const Surface& source, int32_t left, int32_t top, int32_t right, int32_t bottom, void* block)
{
    // Header of width then height as two int32s, then rows of 4-byte pixels; memcpy lets block
    // have any alignment.
    const int32_t size[2] = {std::max(right - left + 1, 0), std::max(bottom - top + 1, 0)};
    auto* bytes = static_cast<uint8_t*>(block);
    std::memcpy(bytes, size, sizeof size);
    uint8_t* pixels = bytes + sizeof size;
    for (int32_t y = 0; y < size[1]; ++y)
        for (int32_t x = 0; x < size[0]; ++x) {
            const int32_t sx = left + x, sy = top + y;
            // Rectangle pixels outside the source are stored as 0, so the block always holds the
            // full width x height.
            const bool inside = sx >= 0 && sy >= 0 && sx < source.Width && sy < source.Height;
            const uint32_t pixel = inside ? source.Pixels[static_cast<size_t>(sy) * source.Width + sx] : 0;
            std::memcpy(pixels + 4 * (static_cast<size_t>(y) * size[0] + x), &pixel, 4);
        }
}

void PutBlock(Surface& target, int32_t left, int32_t top, const void* block, int32_t operation)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    int32_t size[2];
    // The size comes from the block's own header, so the block must be laid out as CopyToBlock
    // writes it.
    std::memcpy(size, bytes, sizeof size);
    const uint8_t* pixels = bytes + sizeof size;
    for (int32_t y = 0; y < size[1]; ++y)
        for (int32_t x = 0; x < size[0]; ++x) {
            const int64_t tx = int64_t{left} + x, ty = int64_t{top} + y;
            // Pixels landing outside the target are skipped, while the block is still walked in
            // full so row offsets stay right.
            if (tx < 0 || ty < 0 || tx >= target.Width || ty >= target.Height)
                continue;
            uint32_t pixel;
            std::memcpy(&pixel, pixels + 4 * (static_cast<size_t>(y) * size[0] + x), 4);
            uint32_t& out = target.Pixels[static_cast<size_t>(ty * target.Width + tx)];
            switch (operation) {
            case XOR_PUT: out ^= pixel; break;
            case OR_PUT: out |= pixel; break;
            case AND_PUT: out &= pixel; break;
            // Stores the inverted block pixel and clears the top byte, keeping the result in
            // 0x00RRGGBB form.
            case NOT_PUT: out = ~pixel & 0x00FFFFFF; break;
            default: out = pixel; break;
            }
        }
}

bool CountsAsKey(const KeyPress& key)
{
    // A key with Alt held never counts; of the function keys only 1 to 9 count, and Modifier and
    // Other keys never do.
    if (key.AltHeld)
        return false;
    switch (key.Kind) {
    case KeyKind::Function: return key.FunctionNumber >= 1 && key.FunctionNumber <= 9;
    case KeyKind::Modifier:
    case KeyKind::Other: return false;
    default: return true;
    }
}

}  // namespace planearea
