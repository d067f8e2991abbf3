#include "vdp/Geometry.h"
#include "vdp/Line.h"
#include "vdp/Pattern.h"

#include <cstring>

namespace vdp {

namespace {

// A line in sprite Y units: 9 bits with 128 the top line, or 10 bits in
// interlace mode 2, in half lines with 256 the top.
int SpriteTop(const VdpRegisters& r) { return DoubleInterlace(r) ? 256 : 128; }
int SpriteYOf(const VdpRegisters& r, LinePosition at)
{
    return (DoubleInterlace(r) ? at.Line * 2 + at.Field : at.Line) + SpriteTop(r);
}

}  // namespace

const char* Name(SpriteFate fate)
{
    switch (fate) {
    case SpriteFate::Shown: return "shown";
    case SpriteFate::Masked: return "masked";
    case SpriteFate::PixelLimit: return "pixel limit";
    case SpriteFate::LineLimit: return "line limit";
    case SpriteFate::OffScreen: return "off screen";
    }
    return "";
}

std::array<uint16_t, 2> SpriteCacheWords(const VdpState& state, int number)
{
    const uint32_t entry = state.Regs.SpriteTable + static_cast<uint32_t>(number) * 8;
    if (state.HasSpriteCache) {
        // The chip's own copy, as written at the table: bytes 8n to 8n + 3.
        const uint8_t* c = &state.SpriteCache[(static_cast<uint32_t>(number) * 8) & 0x3FF];
        return {static_cast<uint16_t>(c[0] << 8 | c[1]), static_cast<uint16_t>(c[2] << 8 | c[3])};
    }
    return {state.VramWord(entry), state.VramWord(entry + 2)};
}

SpriteEntry ReadSpriteEntry(const VdpState& state, int number)
{
    SpriteEntry s;
    s.Number = number;
    s.Address = (state.Regs.SpriteTable + static_cast<uint32_t>(number) * 8) & 0xFFFF;
    const std::array<uint16_t, 2> cached = SpriteCacheWords(state, number);
    s.Words = {cached[0], cached[1], state.VramWord(s.Address + 4), state.VramWord(s.Address + 6)};
    s.Y = s.Words[0] & (DoubleInterlace(state.Regs) ? 0x3FF : 0x1FF);
    s.Size = static_cast<uint8_t>((s.Words[1] >> 8) & 0x0F);
    s.HeightCells = (s.Size & 3) + 1;
    s.WidthCells = ((s.Size >> 2) & 3) + 1;
    s.Link = s.Words[1] & 0x7F;
    s.Priority = (s.Words[2] & 0x8000) != 0;
    s.PaletteLine = (s.Words[2] >> 13) & 3;
    s.VFlip = (s.Words[2] & 0x1000) != 0;
    s.HFlip = (s.Words[2] & 0x0800) != 0;
    s.Tile = s.Words[2] & 0x7FF;
    s.X = s.Words[3] & 0x1FF;
    s.ScreenX = s.X - 128;
    s.ScreenY = s.Y - SpriteTop(state.Regs);
    return s;
}

SpriteTable ReadSpriteTable(const VdpState& state)
{
    const VdpRegisters& r = state.Regs;
    const int entries = SpriteTableEntries(r);
    SpriteTable table;
    for (int n = 0; n < entries; ++n)
        table.Entries[static_cast<size_t>(n)] = ReadSpriteEntry(state, n);
    const int cellLines = CellLines(r);
    std::array<bool, 80> seen{};
    int link = 0;
    for (int followed = 0; followed < entries; ++followed) {
        const SpriteEntry& e = table.Entries[static_cast<size_t>(link)];
        const size_t i = static_cast<size_t>(table.OrderCount++);
        if (seen[static_cast<size_t>(link)])
            table.Loops = true;
        seen[static_cast<size_t>(link)] = true;
        if (!table.Loops)
            table.Listed = table.OrderCount;
        table.Order[i] = static_cast<uint8_t>(link);
        table.FirstLine[i] = static_cast<int16_t>(e.Y);
        table.Lines[i] = static_cast<int16_t>(cellLines * e.HeightCells);
        link = e.Link;
        if (link >= entries)
            table.PastTable = link;
        if (link == 0 || link >= entries)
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
    const int line = SpriteYOf(r, at);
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
        const SpriteEntry& e = table.Entries[static_cast<size_t>(n)];
        out.Sprites[static_cast<size_t>(out.Count++)] = {static_cast<uint8_t>(n), e.Size, static_cast<uint16_t>(row),
                                                         static_cast<uint16_t>(e.X), e.Words[2]};
    }
}

namespace {

// 0xFF in each byte whose value (0-15) is not 0.
inline uint64_t OpaqueBytes(uint64_t pixels)
{
    return (((pixels + 0x7F7F7F7F7F7F7F7Full) & 0x8080808080808080ull) >> 7) * 0xFF;
}

// 0xFF in each byte of the 8 pixels from x on that fall inside the screen.
inline uint64_t VisibleBytes(int x, int screenWidth)
{
    if (x <= -8 || x >= screenWidth)
        return 0;
    uint64_t bytes = ~0ull;
    if (x < 0)
        bytes <<= 8 * -x;
    if (x + 8 > screenWidth)
        bytes &= ~0ull >> (8 * (x + 8 - screenWidth));
    return bytes;
}

// Pattern row of cell (column, row) of a sprite, as its flips and layout pick it.
uint32_t SpriteRowAddress(int cellShift, const SpriteOnLine& s, int column)
{
    const int widthCells = ((s.Size >> 2) & 3) + 1;
    const int heightCells = (s.Size & 3) + 1;
    const int cellLines = 1 << cellShift;
    int cellRow = s.Row >> cellShift;
    int rowInCell = s.Row & (cellLines - 1);
    if (s.Attributes & 0x1000) {
        cellRow = heightCells - 1 - cellRow;
        rowInCell = cellLines - 1 - rowInCell;
    }
    const int cellColumn = (s.Attributes & 0x0800) ? widthCells - 1 - column : column;
    // Cells are laid out column by column.
    const int tile = (s.Attributes & 0x7FF) + cellRow + cellColumn * heightCells;
    return PatternAddressAt(static_cast<uint32_t>(tile), cellShift) + static_cast<uint32_t>(rowInCell) * 4;
}

}  // namespace

void DrawSprites(const VdpState& state, const SpriteLine& line, bool& masking, LineBuffer& out, LayerOrigins* origins,
                 SpriteDrawReport* report)
{
    out.fill(0);
    if (report)
        report->Collision = false;
    const int screenWidth = ScreenWidth(state.Regs);
    const int cellShift = CellShift(state.Regs);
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
            const uint8_t attribute =
                static_cast<uint8_t>(((s.Attributes >> 15) << 6) | (((s.Attributes >> 13) & 3) << 4));
            const uint64_t attributes = attribute * 0x0101010101010101ull;
            const int mirrored = (s.Attributes >> 11) & 1;
            for (int column = 0; column < width / 8; ++column) {
                const uint32_t rowAddress = SpriteRowAddress(cellShift, s, column) & 0xFFFC;
                const uint64_t row = PatternRow(&state.Vram[rowAddress], mirrored);
                uint8_t* at = &out[static_cast<size_t>(LineMargin + x + column * 8)];
                uint64_t current;
                std::memcpy(&current, at, 8);
                // Byte masks: opaque pattern pixels (1-15) where no earlier sprite drew
                // (only opaque sprite pixels are ever written).
                const uint64_t opaque = OpaqueBytes(row);
                const uint64_t taken = OpaqueBytes(current & 0x0F0F0F0F0F0F0F0Full);
                const uint64_t drawn = opaque & ~taken;
                // Status bit 5: an opaque pixel over one an earlier sprite drew.
                if (report && (opaque & taken))
                    report->Collision |= (opaque & taken & VisibleBytes(x + column * 8, screenWidth)) != 0;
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

namespace {

// Keeps the better of two fates.
void Better(SpriteFate& fate, SpriteFate seen)
{
    if (seen < fate)
        fate = seen;
}

// The fates of one line: the sprites the scan took, as drawing left them,
// and those on the line past its sprite limit.
void LineFates(const VdpState& state, const SpriteTable& table, LinePosition at, bool& masking,
               std::array<SpriteFate, 80>& fates)
{
    SpriteLine scan;
    SpriteDrawReport report;
    LineBuffer pixels;
    ScanSprites(state, table, at, scan);
    DrawSprites(state, scan, masking, pixels, nullptr, &report);
    for (int k = 0; k < scan.Count; ++k)
        Better(fates[scan.Sprites[static_cast<size_t>(k)].Number], report.Fates[static_cast<size_t>(k)]);
    if (!scan.Overflowed)
        return;
    const int line = SpriteYOf(state.Regs, at);
    int onLine = 0;
    for (int i = 0; i < table.OrderCount; ++i) {
        const int row = line - table.FirstLine[static_cast<size_t>(i)];
        if (static_cast<unsigned>(row) < static_cast<unsigned>(table.Lines[static_cast<size_t>(i)]) &&
            ++onLine > SpritesPerLine(state.Regs))
            Better(fates[table.Order[static_cast<size_t>(i)]], SpriteFate::LineLimit);
    }
}

}  // namespace

std::array<SpriteFate, 80> SpriteFates(const VdpState& state, const SpriteTable& table)
{
    const VdpRegisters& r = state.Regs;
    std::array<SpriteFate, 80> fates;
    fates.fill(SpriteFate::OffScreen);
    // reg 1 bit 6 clear: the frame shows no sprite.
    if (!r.DisplayOn)
        return fates;
    const int fields = FrameFields(r);
    for (int field = 0; field < fields; ++field) {
        bool masking = false;
        for (int line = 0; line < FieldLines(r); ++line)
            LineFates(state, table, {line, field}, masking, fates);
    }
    return fates;
}

}  // namespace vdp
