#include "vdp/Readout.h"

namespace vdp {

const char* Name(PixelSource source)
{
    switch (source) {
    case PixelSource::Backdrop: return "backdrop";
    case PixelSource::PlaneB: return "plane B";
    case PixelSource::PlaneA: return "plane A";
    case PixelSource::Window: return "window";
    case PixelSource::Sprite: return "sprite";
    }
    return "";
}

namespace {

int Wrap(int value, int size) { return ((value % size) + size) % size; }

}  // namespace

void DrawWholePlaneLine(const VdpState& state, PlaneId plane, int y, uint8_t* out)
{
    const PlaneSize size = WholePlaneSize(state.Regs, plane);
    const int cellLines = CellLines(state.Regs);
    const uint32_t row = RowAddress(state.Regs, plane, y / cellLines);
    for (int x = 0; x < size.Width; x += 16)
        DrawColumnPair(state, row + static_cast<uint32_t>(x / 8) * 2, y % cellLines, DoubleInterlace(state.Regs),
                       out + x);
}

void RenderWholePlane(const VdpState& state, PlaneId plane, const LayerMask& layers, Frame& out)
{
    const PlaneSize size = WholePlaneSize(state.Regs, plane);
    out.Width = size.Width;
    out.Height = size.Height;
    out.Pixels.assign(static_cast<size_t>(size.Width) * static_cast<size_t>(size.Height), 0);
    const bool showLow = plane == PlaneId::Window ? layers.Window
                         : plane == PlaneId::A    ? layers.PlaneALow
                                                  : layers.PlaneBLow;
    const bool showHigh = plane == PlaneId::Window ? layers.Window
                          : plane == PlaneId::A    ? layers.PlaneAHigh
                                                   : layers.PlaneBHigh;
    const uint8_t empty = layers.Backdrop ? state.Regs.Backdrop : NoPixel;
    for (int y = 0; y < size.Height; ++y) {
        uint8_t* line = &out.Pixels[static_cast<size_t>(y) * static_cast<size_t>(size.Width)];
        DrawWholePlaneLine(state, plane, y, line);
        for (int x = 0; x < size.Width; ++x) {
            const uint8_t p = line[x];
            const bool shown = (p & 0x0F) && ((p & 0x40) ? showHigh : showLow);
            line[x] = shown ? static_cast<uint8_t>(p & 0x3F) : empty;
        }
    }
}

namespace {

// The entry at c.EntryAddress and the pattern pixel at (column, rowInCell)
// of its cell as shown, flips applied.
void DecodeCell(const VdpState& state, int column, int rowInCell, CellReadout& c)
{
    const int cellLines = CellLines(state.Regs);
    c.Entry = state.VramWord(c.EntryAddress);
    c.Tile = c.Entry & 0x7FF;
    c.PaletteLine = (c.Entry >> 13) & 3;
    c.Priority = (c.Entry & 0x8000) != 0;
    c.VFlip = (c.Entry & 0x1000) != 0;
    c.HFlip = (c.Entry & 0x0800) != 0;
    if (c.VFlip)
        rowInCell = cellLines - 1 - rowInCell;
    if (c.HFlip)
        column = 7 - column;
    c.PatternAddress = ((PatternAddress(state.Regs, c.Entry) + static_cast<uint32_t>(rowInCell) * 4) & 0xFFFC) +
                       static_cast<uint32_t>(column / 2);
    const uint8_t byte = state.VramByte(c.PatternAddress);
    c.PatternPixel = (column & 1) ? byte & 15 : byte >> 4;
    c.CramIndex = c.PaletteLine * 16 + c.PatternPixel;
}

PlaneId PlaneOf(PixelSource source)
{
    return source == PixelSource::PlaneA ? PlaneId::A : source == PixelSource::PlaneB ? PlaneId::B : PlaneId::Window;
}

// The cell a recorded plane or window pixel was drawn from: its place in the
// nametable from the entry's address, the pixel in the cell from the pattern
// row and column the renderer read.
CellReadout CellOfRecord(const VdpState& state, const PixelRecord& pixel)
{
    const VdpRegisters& r = state.Regs;
    CellReadout c;
    c.Plane = PlaneOf(pixel.Source);
    c.EntryAddress = pixel.Entry;
    const NametableLayout layout = GetNametableLayout(r, c.Plane);
    const uint32_t offset = (pixel.Entry - layout.Base) & 0xFFFF;
    const uint32_t rowBytes = static_cast<uint32_t>(layout.WidthCells) * 2;
    c.CellY = layout.RowShift ? static_cast<int>(offset >> layout.RowShift) : 0;
    c.CellX = static_cast<int>((offset % rowBytes) / 2);
    const uint16_t entry = state.VramWord(pixel.Entry);
    const int cellLines = CellLines(r);
    int rowInCell = static_cast<int>(((pixel.PatternRow - PatternAddress(r, entry)) & 0xFFFF) / 4) % cellLines;
    int column = pixel.Column;
    if (entry & 0x1000)
        rowInCell = cellLines - 1 - rowInCell;
    if (entry & 0x0800)
        column = 7 - column;
    c.X = c.CellX * 8 + column;
    c.Y = c.CellY * cellLines + rowInCell;
    DecodeCell(state, column, rowInCell, c);
    return c;
}

}  // namespace

CellReadout ReadPlaneCell(const VdpState& state, PlaneId plane, int x, int y)
{
    const PlaneSize size = WholePlaneSize(state.Regs, plane);
    const int cellLines = CellLines(state.Regs);
    CellReadout c;
    c.Plane = plane;
    c.X = Wrap(x, size.Width);
    c.Y = Wrap(y, size.Height);
    c.CellX = c.X / 8;
    c.CellY = c.Y / cellLines;
    c.EntryAddress = EntryAddress(state.Regs, plane, c.CellX, c.CellY);
    DecodeCell(state, c.X % 8, c.Y % cellLines, c);
    return c;
}

PlanePoint ScreenToPlane(const VdpState& state, PlaneId plane, int x, int row)
{
    if (plane == PlaneId::Window)
        return {x, row};
    const VdpRegisters& r = state.Regs;
    const LinePosition at = RowPosition(r, row);
    const int p = plane == PlaneId::A ? 0 : 1;
    const int width = GetPlaneGeometry(r).WidthCells * 8;
    const int hscroll = HScrollWord(state, at.Line, p) & (width - 1);
    const int fine = hscroll & 15;
    // Plane A right of the window starts at the window's end column.
    int first = 0;
    if (plane == PlaneId::A) {
        const WindowSpan span = GetWindowSpan(state, at.Line);
        if (span.Start == 0 && span.End > 0 && span.End < ScreenWidth(r) / 16)
            first = span.End;
    }
    const bool partial = fine && x >= first * 16 && x < first * 16 + fine;
    // The window bug: there the partly shown column repeats the first whole column's cells.
    const int source = partial && first ? x + 16 : x;
    uint16_t vscroll;
    if (partial)
        vscroll = r.VScroll == VScrollMode::TwoCell ? LeftColumnVScroll(state) : VScrollWord(state, 0, p);
    else
        vscroll = VScrollWord(state, (x - fine) / 16, p);
    const int line = DoubleInterlace(r) ? row : at.Line;
    return {(source - hscroll + width) & (width - 1), (line + vscroll) & static_cast<int>(PlaneLineMask(r))};
}

namespace {

// Collects unit steps into segments, joining each step to the one before
// when they continue the same straight line.
class OutlineBuilder {
public:
    OutlineBuilder(int width, int height) : Width(width), Height(height) {}

    void Unit(int x0, int y0, int x1, int y1)
    {
        if (x0 > x1 || y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        if (!Out.empty()) {
            Segment& last = Out.back();
            const bool horizontal = y0 == y1, lastHorizontal = last.Y0 == last.Y1;
            if (horizontal == lastHorizontal && (horizontal ? last.Y0 == y0 : last.X0 == x0)) {
                if (last.X1 == x0 && last.Y1 == y0) {
                    last.X1 = x1;
                    last.Y1 = y1;
                    return;
                }
                if (last.X0 == x1 && last.Y0 == y1) {
                    last.X0 = x0;
                    last.Y0 = y0;
                    return;
                }
            }
        }
        Out.push_back({x0, y0, x1, y1});
    }

    // A run along one axis from `from` by the shorter way round the plane to
    // `to`, split where it wraps. fixed is the other coordinate.
    void Run(bool horizontal, int fixed, int from, int to)
    {
        const int size = horizontal ? Width : Height;
        int delta = Wrap(to - from, size);
        if (delta > size / 2)
            delta -= size;
        int p = from;
        for (; delta > 0; --delta) {
            if (p == size)
                p = 0;
            Step(horizontal, fixed, p, p + 1);
            ++p;
        }
        for (; delta < 0; ++delta) {
            if (p == 0)
                p = size;
            Step(horizontal, fixed, p, p - 1);
            --p;
        }
    }

    std::vector<Segment> Out;

private:
    void Step(bool horizontal, int fixed, int a, int b)
    {
        if (horizontal)
            Unit(a, fixed, b, fixed);
        else
            Unit(fixed, a, fixed, b);
    }
    int Width, Height;
};

}  // namespace

std::vector<Segment> ScreenOutline(const VdpState& state, PlaneId plane)
{
    const PlaneSize size = WholePlaneSize(state.Regs, plane);
    const int width = ScreenWidth(state.Regs);
    const int rows = FrameLines(state.Regs);
    OutlineBuilder outline(size.Width, size.Height);
    const auto at = [&](int x, int row) {
        const PlanePoint p = ScreenToPlane(state, plane, x, row);
        return PlanePoint{Wrap(p.X, size.Width), Wrap(p.Y, size.Height)};
    };
    // Left and right edges, line by line, with the steps between lines.
    for (int side = 0; side < 2; ++side) {
        const int x = side ? width - 1 : 0;
        for (int row = 0; row < rows; ++row) {
            const PlanePoint p = at(x, row);
            const int edge = p.X + side;
            if (row > 0) {
                const PlanePoint above = at(x, row - 1);
                outline.Run(true, p.Y, above.X + side, edge);
            }
            outline.Unit(edge, p.Y, edge, p.Y + 1);
        }
    }
    // Top and bottom edges, pixel by pixel, with the steps between columns.
    for (int side = 0; side < 2; ++side) {
        const int row = side ? rows - 1 : 0;
        for (int x = 0; x < width; ++x) {
            const PlanePoint p = at(x, row);
            const int edge = p.Y + side;
            if (x > 0) {
                const PlanePoint left = at(x - 1, row);
                if (left.Y != p.Y)
                    outline.Run(false, p.X, left.Y + side, edge);
            }
            outline.Unit(p.X, edge, p.X + 1, edge);
        }
    }
    return outline.Out;
}

std::vector<PlanePoint> TileUses(const VdpState& state, PlaneId plane, int tile)
{
    const PlaneSize size = WholePlaneSize(state.Regs, plane);
    const int cellLines = CellLines(state.Regs);
    std::vector<PlanePoint> uses;
    for (int cy = 0; cy < size.Height / cellLines; ++cy) {
        const uint32_t row = RowAddress(state.Regs, plane, cy);
        for (int cx = 0; cx < size.Width / 8; ++cx)
            if (PatternAddress(state.Regs, state.VramWord(row + static_cast<uint32_t>(cx) * 2)) ==
                PatternAddress(state.Regs, static_cast<uint16_t>(tile)))
                uses.push_back({cx, cy});
    }
    return uses;
}

ScreenReadout ReadScreen(const VdpState& state, const PixelRecord& pixel, int x, int row)
{
    ScreenReadout out;
    out.X = x;
    out.Row = row;
    out.Source = pixel.Source;
    out.CramIndex = pixel.CramIndex;
    out.Shade = pixel.Shade;
    out.CramWord = state.CramWord(pixel.CramIndex);
    out.Colour = CramColour(out.CramWord, state.Regs.FullColour, out.Shade);
    switch (pixel.Source) {
    case PixelSource::PlaneA:
    case PixelSource::PlaneB:
    case PixelSource::Window:
        out.HasCell = true;
        out.Cell = CellOfRecord(state, pixel);
        break;
    case PixelSource::Sprite:
        out.HasSprite = true;
        out.Sprite = ReadSpriteEntry(state, pixel.Sprite);
        out.SpritePatternPixel = pixel.PatternPixel;
        break;
    case PixelSource::Backdrop: break;
    }
    return out;
}

ScreenReadout ReadScreen(const VdpState& state, int x, int row)
{
    const LinePosition target = RowPosition(state.Regs, row);
    const int fields = FrameFields(state.Regs);
    Frame frame;
    LineRenderer renderer;
    renderer.Begin(state, frame);
    RowRecord record;
    for (int line = 0; line < target.Line; ++line)
        renderer.DrawRow(state, line * fields + target.Field);
    renderer.DrawRow(state, row, &record);
    return ReadScreen(state, record[static_cast<size_t>(x)], x, row);
}

namespace {

std::array<uint16_t, 2> VramSpriteWords(const VdpState& state, int number)
{
    const uint32_t entry = state.Regs.SpriteTable + static_cast<uint32_t>(number) * 8;
    return {state.VramWord(entry), state.VramWord(entry + 2)};
}

}  // namespace

std::vector<SpriteListRow> SpriteList(const VdpState& state)
{
    const SpriteTable table = ReadSpriteTable(state);
    const std::array<SpriteFate, 80> fates = SpriteFates(state, table);
    std::vector<SpriteListRow> list;
    for (int i = 0; i < table.Listed; ++i) {
        const int n = table.Order[static_cast<size_t>(i)];
        SpriteListRow row{table.Entries[static_cast<size_t>(n)], fates[static_cast<size_t>(n)]};
        row.VramWords = VramSpriteWords(state, n);
        row.CacheDiffers = row.VramWords[0] != row.Entry.Words[0] || row.VramWords[1] != row.Entry.Words[1];
        list.push_back(row);
    }
    return list;
}

std::vector<int> SpriteCacheDifferences(const VdpState& state)
{
    std::vector<int> entries;
    for (int n = 0; state.HasSpriteCache && n < SpriteTableEntries(state.Regs); ++n)
        if (SpriteCacheWords(state, n) != VramSpriteWords(state, n))
            entries.push_back(n);
    return entries;
}

void RenderPatternSheet(const VdpState& state, int columns, int paletteLine, Frame& out)
{
    const int cellLines = CellLines(state.Regs);
    const int patterns = PatternCount(state.Regs);
    out.Width = columns * 8;
    out.Height = (patterns + columns - 1) / columns * cellLines;
    out.Pixels.assign(static_cast<size_t>(out.Width) * static_cast<size_t>(out.Height), 0);
    const uint8_t line = static_cast<uint8_t>((paletteLine & 3) * 16);
    for (int t = 0; t < patterns; ++t)
        for (int row = 0; row < cellLines; ++row) {
            // 4 bytes a row, the left pixel in the high nibble.
            const uint32_t address = static_cast<uint32_t>(t * cellLines + row) * 4;
            uint8_t* at =
                &out.Pixels[static_cast<size_t>((t / columns * cellLines + row) * out.Width + t % columns * 8)];
            for (int k = 0; k < 8; ++k) {
                const uint8_t byte = state.VramByte(address + static_cast<uint32_t>(k / 2));
                at[k] = static_cast<uint8_t>(line + ((k & 1) ? byte & 15 : byte >> 4));
            }
        }
}

int PatternAtSheet(const VdpRegisters& regs, int columns, int x, int y)
{
    if (x < 0 || y < 0 || x >= columns * 8)
        return -1;
    const int pattern = y / CellLines(regs) * columns + x / 8;
    return pattern < PatternCount(regs) ? pattern : -1;
}

}  // namespace vdp
