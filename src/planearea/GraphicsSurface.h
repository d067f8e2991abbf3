// The graphics kit's logic on drawing surfaces, apart from any display:
// BMP decoding, scaled drawing, image blocks and the key filter.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace planearea {

// Pixels are 0x00RRGGBB, rows top-down.
struct Surface {
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;  // Width * Height, black when new
    Surface() = default;
    Surface(int32_t width, int32_t height)
        : Width(width), Height(height), Pixels(static_cast<size_t>(width) * height, 0)
    {}
};

// The largest picture the BMP reader accepts, per side.
constexpr int32_t MaxPictureSide = 16384;

// An uncompressed 24-bit BMP, rows bottom-up or top-down. False, with
// picture untouched, for anything else or any size or offset that
// disagrees with the file.
bool DecodeBmp(std::span<const uint8_t> file, Surface& picture);

// Draws picture scaled (nearest pixel) to fill the inclusive rectangle,
// clipped to target.
void DrawScaled(Surface& target, const Surface& picture, int32_t left, int32_t top, int32_t right, int32_t bottom);

// An image block: int32 width, int32 height, then the pixels row by row.
uint32_t ImageBlockSize(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Pixels outside the surface are taken as black.
void CopyToBlock(const Surface& source, int32_t left, int32_t top, int32_t right, int32_t bottom, void* block);

// Put operations, as in BGI.
enum PutOperation : int32_t { COPY_PUT = 0, XOR_PUT = 1, OR_PUT = 2, AND_PUT = 3, NOT_PUT = 4 };
void PutBlock(Surface& target, int32_t left, int32_t top, const void* block, int32_t operation);

// A key press as the window system reports it.
enum class KeyKind {
    Character,  // types a character: printable keys, Enter, Escape, Backspace, Tab
    PageUp,
    PageDown,
    Home,
    End,
    Left,
    Right,
    Up,
    Down,
    Insert,
    Delete,
    Clear,
    Function,  // F1 to F24, numbered
    Modifier,  // Shift, Ctrl, Alt, Super alone
    Other,
};
struct KeyPress {
    KeyKind Kind = KeyKind::Other;
    int32_t FunctionNumber = 0;
    bool AltHeld = false;
};

// Keys that reach a window's key queue: character keys, the navigation
// keys and F1 to F9, none held with Alt.
bool CountsAsKey(const KeyPress& key);

}  // namespace planearea
