/*
 * Lays out graphics ranges as an indexed picture: each range gets a band of SheetBand rows holding
 * its ROM label, then its patterns, SheetColumns to a row. OriginSheet works in two passes. The
 * first fixes every block's Top and the total height. The second allocates the pixels and draws
 * the patterns, taken from the ROM itself when the range says so or else from VRAM at the range's
 * tiles. SheetJson then reports those blocks in the same order.
 */
#include "origins/Layout.h"

#include "vdp/Colour.h"
#include "vdp/Geometry.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

namespace origins {

namespace {

// 16 columns of 8-pixel patterns: 128 pixels wide.
constexpr int Width = SheetColumns * 8;

// 3 x 5 glyphs of the label's characters: each row 3 bits, left pixel high.
struct Glyph {
    char Char;
    std::array<uint8_t, 5> Rows;
};
constexpr Glyph Glyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {7, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {7, 4, 4, 4, 7}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'x', {0, 5, 2, 5, 0}}, {'-', {0, 0, 7, 0, 0}},
};

// Characters sit 4 pixels apart, 3 wide plus a gap; one with no glyph leaves a blank cell. Pixels
// past the right edge are dropped, but rows are not checked, so the caller keeps the 5 rows inside
// the image.
void DrawText(picture::IndexedImage& image, int x, int y, const char* text)
{
    for (; *text; ++text, x += 4)
        for (const Glyph& g : Glyphs)
            if (g.Char == *text)
                for (int row = 0; row < 5; ++row)
                    for (int col = 0; col < 3; ++col)
                        if (g.Rows[static_cast<size_t>(row)] >> (2 - col) & 1 && x + col < image.Width)
                            image.Pixels[static_cast<size_t>((y + row) * image.Width + x + col)] = LabelColour;
}

// One pattern's bytes (4 a row, high nybble the left pixel) at cell k of a block.
void DrawPattern(picture::IndexedImage& image, int top, int k, int rows, const uint8_t* bytes, int line)
{
    // Cell k sits at column k % SheetColumns of its block's cell row k / SheetColumns; with 8-line
    // patterns, k = 17 starts at x 8, y top + 8.
    const int x0 = (k % SheetColumns) * 8, y0 = top + (k / SheetColumns) * rows;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t byte = bytes[y * 4 + x / 2];
            const int v = x % 2 ? byte & 0x0F : byte >> 4;
            // Line l and value v give index l * 16 + v, inside CRAM's first 64 entries; no line
            // gives the grey at GreyFirst + v.
            image.Pixels[static_cast<size_t>((y0 + y) * image.Width + x0 + x)] =
                static_cast<uint8_t>(line < 0 ? GreyFirst + v : line * 16 + v);
        }
}

std::vector<picture::PaletteColour> SheetPalette(const vdp::VdpState& chip)
{
    std::vector<picture::PaletteColour> palette;
    const std::array<vdp::Rgb, 192> frame = vdp::FramePalette(chip);
    for (int i = 0; i < 64; ++i)
        palette.push_back(
            {frame[static_cast<size_t>(i)].R, frame[static_cast<size_t>(i)].G, frame[static_cast<size_t>(i)].B});
    // v * 17 spans 0 for v = 0 to 255 for v = 15, at indexes 64-79, so the band and label land at
    // 80 and 81 as the header's constants require.
    for (int v = 0; v < 16; ++v)
        palette.push_back({static_cast<uint8_t>(v * 17), static_cast<uint8_t>(v * 17), static_cast<uint8_t>(v * 17)});
    palette.push_back({0x20, 0x20, 0x40});  // the band
    palette.push_back({0xFF, 0xFF, 0xFF});  // the label
    return palette;
}

}  // namespace

Sheet OriginSheet(const std::vector<GraphicsRange>& ranges, const Tracker& tracker, const vdp::VdpState& chip,
                  std::span<const uint8_t> rom)
{
    const int rows = vdp::CellLines(chip.Regs);
    const uint32_t bytes = static_cast<uint32_t>(rows) * 4;
    const Shown shown = ShownBy(chip);
    auto lineOf = [&](int tile) {
        const auto it = shown.Lines.find(tile);
        return it == shown.Lines.end() ? -1 : it->second;
    };
    Sheet sheet;
    int height = 0;
    // With 8-line patterns, a range of 20 patterns adds 8 band rows, then 2 cell rows of 8 (20
    // rounded up to 16s), so its Top is 8 past the height before it.
    for (size_t r = 0; r < ranges.size(); ++r) {
        const GraphicsRange& range = ranges[r];
        const int count = std::min(range.Patterns, SheetMostPatterns);
        height += SheetBand;
        sheet.Blocks.push_back({r, height, count});
        height += (count + SheetColumns - 1) / SheetColumns * rows;
    }
    picture::IndexedImage& image = sheet.Image;
    image.Width = Width;
    // No ranges still gives a 1-pixel image; filling with BandColour leaves bands and unused cells
    // in it.
    image.Height = std::max(height, 1);
    image.Pixels.assign(static_cast<size_t>(image.Width * image.Height), BandColour);
    image.Palette = SheetPalette(chip);
    for (const SheetBlock& block : sheet.Blocks) {
        const GraphicsRange& range = ranges[block.Range];
        char label[32];
        std::snprintf(label, sizeof label, "0x%06X-0x%06X", range.Rom.First, range.Rom.Last);
        DrawText(image, 2, block.Top - SheetBand + 2, label);
        // Maps the ROM address of each shown tile's first byte to its palette line; try_emplace
        // keeps the first tile's line when two came from the same bytes, and a pattern is coloured
        // only when it starts exactly there.
        if (range.DrawnFromRom(bytes)) {
            // The ROM's own bytes; each in the line of a shown pattern that holds them.
            std::map<uint32_t, int> lines;
            for (const int tile : range.From)
                if (lineOf(tile) >= 0)
                    lines.try_emplace(tracker.Vram().Rom[static_cast<uint32_t>(tile) * bytes & 0xFFFF], lineOf(tile));
            for (int k = 0; k < block.Patterns; ++k) {
                const uint32_t at = range.Rom.First + static_cast<uint32_t>(k) * bytes;
                // A pattern running past the ROM's end stops the block; its remaining cells keep
                // the band colour.
                if (at + bytes > rom.size())
                    break;
                const auto it = lines.find(at);
                DrawPattern(image, block.Top, k, rows, rom.data() + at, it == lines.end() ? -1 : it->second);
            }
            continue;
        }
        // Tile k of the range's From list is read from VRAM, wrapping at 64 KiB; From must hold at
        // least block.Patterns tiles.
        for (int k = 0; k < block.Patterns; ++k) {
            const int tile = range.From[static_cast<size_t>(k)];
            std::vector<uint8_t> pattern(bytes);
            for (uint32_t i = 0; i < bytes; ++i)
                pattern[i] = chip.Vram[(static_cast<uint32_t>(tile) * bytes + i) & 0xFFFF];
            DrawPattern(image, block.Top, k, rows, pattern.data(), lineOf(tile));
        }
    }
    return sheet;
}

nlohmann::json SheetJson(const Sheet& sheet, const std::vector<GraphicsRange>& ranges)
{
    nlohmann::json list = nlohmann::json::array();
    for (const SheetBlock& block : sheet.Blocks) {
        const GraphicsRange& r = ranges[block.Range];
        list.push_back({{"rom", {r.Rom.First, r.Rom.Last}},
                        {"how", Name(r.Kind)},
                        {"packer", PackerName(r)},
                        {"top", block.Top},
                        {"patterns", block.Patterns}});
    }
    return list;
}

}  // namespace origins
