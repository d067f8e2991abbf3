#include "vdp/Line.h"
#include "vdp/Pattern.h"

#include <cstring>

namespace vdp {

SpriteTable ReadSpriteTable(const VdpState& state)
{
    const VdpRegisters& r = state.Regs;
    const uint16_t yMask = DoubleInterlace(r) ? 0x3FF : 0x1FF;
    SpriteTable table;
    for (int n = 0; n < SpriteTableEntries(r); ++n) {
        const uint32_t entry = r.SpriteTable + static_cast<uint32_t>(n) * 8;
        const uint16_t sizeLink = state.VramWord(entry + 2);
        table.Entries[static_cast<size_t>(n)] = {
            static_cast<uint16_t>(state.VramWord(entry) & yMask), static_cast<uint8_t>((sizeLink >> 8) & 0x0F),
            static_cast<uint8_t>(sizeLink & 0x7F), state.VramWord(entry + 4),
            static_cast<uint16_t>(state.VramWord(entry + 6) & 0x1FF)};
    }
    // The link field names the next entry; 0 or one past the table ends the
    // list, and no more entries than the table holds are followed.
    const int cellLines = DoubleInterlace(r) ? 16 : 8;
    int link = 0;
    for (int followed = 0; followed < SpriteTableEntries(r); ++followed) {
        const SpriteTable::Entry& e = table.Entries[static_cast<size_t>(link)];
        const size_t i = static_cast<size_t>(table.OrderCount++);
        table.Order[i] = static_cast<uint8_t>(link);
        table.FirstLine[i] = static_cast<int16_t>(e.Y);
        table.Lines[i] = static_cast<int16_t>(cellLines * ((e.Size & 3) + 1));
        link = e.Link;
        if (link == 0 || link >= SpriteTableEntries(r))
            break;
    }
    return table;
}

void ScanSprites(const VdpState& state, LinePosition at, SpriteLine& out)
{
    ScanSprites(state, ReadSpriteTable(state), at, out);
}

void ScanSprites(const VdpState& state, const SpriteTable& table, LinePosition at, SpriteLine& out)
{
    const VdpRegisters& r = state.Regs;
    const bool doubleHeight = DoubleInterlace(r);
    // Sprite Y is 9 bits (10 in interlace mode 2, in half lines); 128 (256) is the top line.
    const int line = doubleHeight ? at.Line * 2 + at.Field + 256 : at.Line + 128;
    const int limit = SpritesPerLine(r);

    out.Count = 0;
    out.Overflowed = false;
    out.StoppedAt = -1;
    for (int i = 0; i < table.OrderCount; ++i) {
        const int row = line - table.FirstLine[static_cast<size_t>(i)];
        if (static_cast<unsigned>(row) >= static_cast<unsigned>(table.Lines[static_cast<size_t>(i)]))
            continue;
        const int n = table.Order[static_cast<size_t>(i)];
        if (out.Count == limit) {
            // the 21st (17th) sprite on a line ends the scan
            out.Overflowed = true;
            out.StoppedAt = n;
            break;
        }
        const SpriteTable::Entry& e = table.Entries[static_cast<size_t>(n)];
        out.Sprites[static_cast<size_t>(out.Count++)] = {static_cast<uint8_t>(n), e.Size, static_cast<uint16_t>(row),
                                                         e.X, e.Attributes};
    }
}

namespace {

// 0xFF in each byte whose value (0-15) is not 0.
inline uint64_t OpaqueBytes(uint64_t pixels)
{
    return (((pixels + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFF;
}

// Pattern row of cell (column, row) of a sprite, as its flips and layout pick it.
uint32_t SpriteRowAddress(const SpriteOnLine& s, int column, bool doubleHeight)
{
    const int widthCells = ((s.Size >> 2) & 3) + 1;
    const int heightCells = (s.Size & 3) + 1;
    const int cellLines = doubleHeight ? 16 : 8;
    int cellRow = s.Row / cellLines;
    int rowInCell = s.Row % cellLines;
    if (s.Attributes & 0x1000) {
        cellRow = heightCells - 1 - cellRow;
        rowInCell = cellLines - 1 - rowInCell;
    }
    const int cellColumn = (s.Attributes & 0x0800) ? widthCells - 1 - column : column;
    // Cells are laid out column by column.
    const int tile = (s.Attributes & 0x7FF) + cellRow + cellColumn * heightCells;
    if (doubleHeight)
        return ((static_cast<uint32_t>(tile) & 0x3FF) << 6) + static_cast<uint32_t>(rowInCell) * 4;
    return ((static_cast<uint32_t>(tile) & 0x7FF) << 5) + static_cast<uint32_t>(rowInCell) * 4;
}

}  // namespace

void DrawSprites(const VdpState& state, const SpriteLine& line, bool& masking, LineBuffer& out,
                 LayerOrigins* origins, SpriteDrawReport* report)
{
    out.fill(0);
    const bool doubleHeight = DoubleInterlace(state.Regs);
    const int screenWidth = ScreenWidth(state.Regs);
    const int maxPixels = SpritePixelsPerLine(state.Regs);
    int pixels = 0;
    bool masked = false;
    for (int i = 0; i < line.Count; ++i) {
        const SpriteOnLine& s = line.Sprites[static_cast<size_t>(i)];
        // Masking: a sprite at x = 0 hides the rest of the line, once armed.
        if (s.X != 0)
            masking = true;
        else if (masking)
            masked = true;
        const int x = s.X - 128;
        int width = 8 * (((s.Size >> 2) & 3) + 1);
        // The pixel limit counts sprites off screen too.
        pixels += width;
        SpriteFate fate = SpriteFate::Shown;
        if (masked)
            fate = SpriteFate::Masked;
        else if (x + width <= 0 || x >= screenWidth)
            fate = SpriteFate::OffScreen;
        else {
            if (pixels > maxPixels) {
                width -= pixels - maxPixels;
                if (width <= 0)
                    fate = SpriteFate::PixelLimit;
            }
            const uint8_t attribute = static_cast<uint8_t>(((s.Attributes >> 15) << 6) |
                                                           (((s.Attributes >> 13) & 3) << 4));
            const uint64_t attributes = attribute * 0x0101010101010101ull;
            const int mirrored = (s.Attributes >> 11) & 1;
            for (int column = 0; column < width / 8; ++column) {
                const uint32_t rowAddress = SpriteRowAddress(s, column, doubleHeight) & 0xFFFC;
                const uint64_t row = PatternRow(&state.Vram[rowAddress], mirrored);
                uint8_t* at = &out[static_cast<size_t>(LineMargin + x + column * 8)];
                uint64_t current;
                std::memcpy(&current, at, 8);
                // Byte masks: opaque pattern pixels (1-15) where no earlier sprite drew
                // (only opaque sprite pixels are ever written).
                const uint64_t opaque = OpaqueBytes(row);
                const uint64_t taken = OpaqueBytes(current & 0x0F0F0F0F0F0F0F0Full);
                const uint64_t drawn = opaque & ~taken;
                current = (current & ~drawn) | ((row | attributes) & drawn);
                std::memcpy(at, &current, 8);
                if (origins && drawn)
                    for (int k = 0; k < 8; ++k)
                        if ((drawn >> (8 * k)) & 1) {
                            const size_t i = static_cast<size_t>(LineMargin + x + column * 8 + k);
                            origins->Entry[i] = s.Number;
                            origins->PatternRow[i] = static_cast<uint16_t>(rowAddress);
                            origins->Column[i] = static_cast<uint8_t>(mirrored ? 7 - k : k);
                        }
            }
        }
        if (report)
            report->Fates[static_cast<size_t>(i)] = fate;
        if (pixels >= maxPixels) {
            // The pixel limit ends the line; the next line starts with masking armed.
            masking = pixels >= screenWidth;
            if (report)
                for (int j = i + 1; j < line.Count; ++j)
                    report->Fates[static_cast<size_t>(j)] = SpriteFate::PixelLimit;
            return;
        }
    }
    masking = false;
}

}  // namespace vdp
