#include "vdp/Screen.h"

#include "vdp/MergeEight.h"

#include <algorithm>
#include <cstring>

namespace vdp {

namespace {

// The record's tables, indexed by (b << 7) | a and (background << 7) |
// sprite (line-buffer bytes have 7 bits, background bytes 8): the background
// byte (MergePlanes), the plane that shows (SourceOf without a sprite) and
// whether the sprite's colour shows over the background byte.
struct MergeTables {
    uint8_t Planes[2][128 * 128];
    PixelSource PlaneSource[2][128 * 128];
    bool SpriteSource[2][256 * 128];
    MergeTables()
    {
        for (int sh = 0; sh < 2; ++sh)
            for (int hi = 0; hi < 256; ++hi)
                for (int lo = 0; lo < 128; ++lo) {
                    const uint8_t h = static_cast<uint8_t>(hi), l = static_cast<uint8_t>(lo);
                    if (hi < 128) {
                        Planes[sh][hi << 7 | lo] = MergePlanes(h, l, sh);
                        PlaneSource[sh][hi << 7 | lo] = SourceOf(h, l, false, 0, sh);
                    }
                    SpriteSource[sh][hi << 7 | lo] = SpriteIsSource(h, l, sh);
                }
    }
};

const MergeTables& Tables()
{
    static const MergeTables tables;
    return tables;
}

// Draws the line's planes, window and sprites into layers, and where each
// pixel came from when origins are given.
template <typename Origins>
void DrawLine(const VdpState& state, const SpriteTable& sprites, LinePosition at, bool& masking, LineLayers& layers,
              Origins* o)
{
    const int columns = ScreenWidth(state.Regs) / 16;
    LayerOrigins* b = o ? &o->PlaneB : nullptr;
    LayerOrigins* a = o ? &o->PlaneAOrWindow : nullptr;
    DrawScrollPlane(state, at, 1, 0, columns, layers.PlaneB, b);
    layers.Window = GetWindowSpan(state, at.Line);
    const WindowSpan& w = layers.Window;
    // Plane A fills what the window leaves: all, or the columns on one side.
    if (w.Start == w.End)
        DrawScrollPlane(state, at, 0, 0, columns, layers.PlaneAOrWindow, a);
    else if (w.Start > 0)
        DrawScrollPlane(state, at, 0, 0, w.Start, layers.PlaneAOrWindow, a);
    else if (w.End < columns)
        DrawScrollPlane(state, at, 0, w.End, columns, layers.PlaneAOrWindow, a);
    DrawWindow(state, at, w, layers.PlaneAOrWindow, a);
    ScanSprites(state, sprites, at, layers.Scan);
    DrawSprites(state, layers.Scan, masking, layers.Sprites, o ? &o->Sprites : nullptr, &layers.Report);
}

// Clears the pixels of the layers left out: what a byte keeps is picked by
// its priority (bit 6), all of it or, for a plane, bits 6-4 (a transparent
// pixel that keeps its priority and palette line); a sprite pixel goes.
// 8 pixels at a time: the line width and the window's edges (2-cell columns)
// are multiples of 8.
void KeepInRange(uint8_t* pixels, int from, int to, uint8_t low, uint8_t high)
{
    for (int x = from; x < to; x += 8) {
        uint64_t v;
        std::memcpy(&v, pixels + x, 8);
        v = KeepByPriority(v, low, high);
        std::memcpy(pixels + x, &v, 8);
    }
}

void ApplyMask(const LayerMask& m, LineLayers& layers, int width)
{
    const auto keep = [](bool shown, uint8_t hidden) { return shown ? uint8_t{0xFF} : hidden; };
    KeepInRange(&layers.PlaneB[LineMargin], 0, width, keep(m.PlaneBLow, 0x70), keep(m.PlaneBHigh, 0x70));
    KeepInRange(&layers.Sprites[LineMargin], 0, width, keep(m.SpritesLow, 0), keep(m.SpritesHigh, 0));
    // The window's pixels, then plane A's on either side of them.
    uint8_t* a = &layers.PlaneAOrWindow[LineMargin];
    const uint8_t keepWindow = keep(m.Window, 0x70);
    const uint8_t keepALow = keep(m.PlaneALow, 0x70), keepAHigh = keep(m.PlaneAHigh, 0x70);
    const int windowStart = std::clamp(layers.Window.Start * 16, 0, width);
    const int windowEnd = std::clamp(layers.Window.End * 16, windowStart, width);
    KeepInRange(a, windowStart, windowEnd, keepWindow, keepWindow);
    KeepInRange(a, 0, windowStart, keepALow, keepAHigh);
    KeepInRange(a, windowEnd, width, keepALow, keepAHigh);
}

}  // namespace

LinePosition RowPosition(const VdpRegisters& regs, int row)
{
    return DoubleInterlace(regs) ? LinePosition{row / 2, row % 2} : LinePosition{row, 0};
}

void LineRenderer::Begin(const VdpState& state, Frame& frame, const LayerMask& layers)
{
    const VdpRegisters& r = state.Regs;
    frame.Width = ScreenWidth(r);
    frame.Height = FrameLines(r);
    frame.Pixels.assign(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height), 0);
    Out = &frame;
    Mask = layers;
    Masking = {};
    ReloadSprites(state);
}

void LineRenderer::ReloadSprites(const VdpState& state) { Sprites = ReadSpriteTable(state); }

void LineRenderer::DrawRow(const VdpState& state, int row, RowRecord* record)
{
    const VdpRegisters& r = state.Regs;
    const int width = Out->Width;
    if (row < 0 || row >= Out->Height)
        return;
    uint8_t* out = &Out->Pixels[static_cast<size_t>(row) * static_cast<size_t>(width)];
    const uint8_t blank = Mask.Backdrop ? r.Backdrop : NoPixel;
    const LinePosition at = RowPosition(r, row);
    bool& masking = Masking[static_cast<size_t>(at.Field & 1)];
    if (at.Line == 0)
        masking = false;
    RowDrawn = r.DisplayOn;
    // reg 1 bit 6 clear: the line shows the backdrop
    if (!r.DisplayOn) {
        std::fill_n(out, width, blank);
        if (record)
            Record(state, out, *record);
        return;
    }
    if (record && !Recorded)
        Recorded = std::make_unique<Origins>();
    if (record)
        DrawLine(state, Sprites, at, masking, Line, Recorded.get());
    else
        DrawLine<Origins>(state, Sprites, at, masking, Line, nullptr);
    if (!Mask.All())
        ApplyMask(Mask, Line, width);
    Composite(state, out);
    // reg 0 bit 5: the first 8 pixels show the backdrop
    if (r.LeftColumnBlank)
        std::fill_n(out, 8, blank);
    if (record)
        Record(state, out, *record);
}

namespace {

// Line-buffer bytes -> frame pixels, 16 at a time (the width, 256 or 320, is
// a multiple of 16; 8 at a time for a last 8).
template <bool ShadowHighlight, bool Backdrop>
void CompositeRow(const uint8_t* b, const uint8_t* a, const uint8_t* s, uint8_t backdrop, int width, uint8_t* out)
{
    using lanes::Sixteen;
    const Sixteen fill = Sixteen{} + backdrop * lanes::Ones;
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        Sixteen bv, av, sv;
        std::memcpy(&bv, b + x, 16);
        std::memcpy(&av, a + x, 16);
        std::memcpy(&sv, s + x, 16);
        const Sixteen pixels = Backdrop ? lanes::Merge<ShadowHighlight>(bv, av, sv, fill)
                                        : lanes::MergeWithoutBackdrop<ShadowHighlight>(bv, av, sv);
        std::memcpy(out + x, &pixels, 16);
    }
    for (; x < width; x += 8) {
        uint64_t bv, av, sv;
        std::memcpy(&bv, b + x, 8);
        std::memcpy(&av, a + x, 8);
        std::memcpy(&sv, s + x, 8);
        const uint64_t pixels = Backdrop ? MergeEight<ShadowHighlight>(bv, av, sv, backdrop)
                                         : MergeEightWithoutBackdrop<ShadowHighlight>(bv, av, sv);
        std::memcpy(out + x, &pixels, 8);
    }
}

}  // namespace

void LineRenderer::Composite(const VdpState& state, uint8_t* out)
{
    const VdpRegisters& r = state.Regs;
    const int width = std::min(Out->Width, ScreenWidth(r));
    const bool sh = r.ShadowHighlight && Mask.ShadowHighlight;
    const uint8_t* b = &Line.PlaneB[LineMargin];
    const uint8_t* a = &Line.PlaneAOrWindow[LineMargin];
    const uint8_t* s = &Line.Sprites[LineMargin];
    // Without the backdrop layer, its pixels are marked NoPixel.
    if (Mask.Backdrop)
        sh ? CompositeRow<true, true>(b, a, s, r.Backdrop, width, out)
           : CompositeRow<false, true>(b, a, s, r.Backdrop, width, out);
    else
        sh ? CompositeRow<true, false>(b, a, s, 0, width, out) : CompositeRow<false, false>(b, a, s, 0, width, out);
}

void LineRenderer::Record(const VdpState& state, const uint8_t* out, RowRecord& record) const
{
    const VdpRegisters& r = state.Regs;
    const int sh = r.ShadowHighlight && Mask.ShadowHighlight;
    const MergeTables& t = Tables();
    // reg 1 bit 6 clear, or reg 0 bit 5 on the first 8 pixels: the backdrop alone.
    const int first = !r.DisplayOn ? Out->Width : r.LeftColumnBlank ? 8 : 0;
    for (int x = 0; x < Out->Width; ++x) {
        PixelRecord& p = record[static_cast<size_t>(x)];
        // The colour is the frame's own pixel.
        const uint8_t v = out[x];
        p.CramIndex = v == NoPixel ? r.Backdrop : v & 0x3F;
        p.Shade = PixelShade(v);
        p.Source = PixelSource::Backdrop;
        p.Sprite = 0;
        p.Entry = p.PatternRow = 0;
        p.Column = p.PatternPixel = 0;
        if (x < first)
            continue;
        const size_t i = static_cast<size_t>(LineMargin + x);
        const uint8_t b = Line.PlaneB[i], a = Line.PlaneAOrWindow[i], s = Line.Sprites[i];
        const int planes = b << 7 | a;
        p.Source = t.SpriteSource[sh][t.Planes[sh][planes] << 7 | s] ? PixelSource::Sprite : t.PlaneSource[sh][planes];
        const LayerOrigins* o = nullptr;
        uint8_t pixel = 0;
        switch (p.Source) {
        case PixelSource::Backdrop: continue;
        case PixelSource::PlaneB:
            o = &Recorded->PlaneB;
            pixel = b;
            break;
        case PixelSource::PlaneA:
        case PixelSource::Window:
            p.Source = Line.Window.Covers(x) ? PixelSource::Window : PixelSource::PlaneA;
            o = &Recorded->PlaneAOrWindow;
            pixel = a;
            break;
        case PixelSource::Sprite:
            o = &Recorded->Sprites;
            pixel = s;
            break;
        }
        p.PatternPixel = pixel & 0x0F;
        p.PatternRow = o->PatternRow[i];
        p.Column = o->Column[i];
        if (p.Source == PixelSource::Sprite)
            p.Sprite = static_cast<uint8_t>(o->Entry[i]);
        else
            p.Entry = o->Entry[i];
    }
}

void RenderLineLayers(const VdpState& state, int row, LineLayers& out)
{
    const LinePosition target = RowPosition(state.Regs, row);
    const int fields = FrameFields(state.Regs);
    Frame frame;
    LineRenderer renderer;
    renderer.Begin(state, frame);
    for (int line = 0; line <= target.Line; ++line)
        renderer.DrawRow(state, line * fields + target.Field);
    out = renderer.Layers();
}

void RenderFrame(const VdpState& state, Frame& frame, const LayerMask& layers, std::vector<PixelRecord>* record)
{
    LineRenderer renderer;
    renderer.Begin(state, frame, layers);
    if (record)
        record->resize(static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height));  // every one is written
    RowRecord row;
    const int fields = FrameFields(state.Regs);
    for (int field = 0; field < fields; ++field)
        for (int y = field; y < frame.Height; y += fields) {
            renderer.DrawRow(state, y, record ? &row : nullptr);
            if (record)
                std::copy_n(row.begin(), frame.Width, record->begin() + static_cast<ptrdiff_t>(y) * frame.Width);
        }
}

}  // namespace vdp
