#include "vdp/Screen.h"

#include "vdp/MergeEight.h"

#include <algorithm>
#include <cstring>

namespace vdp {

namespace {

// Merge tables, indexed by (b << 7) | a and (background << 7) | sprite:
// line-buffer bytes have 7 bits, background bytes 8.
struct MergeTables {
    uint8_t Planes[2][128 * 128];
    uint8_t Sprites[2][256 * 128];
    MergeTables()
    {
        for (int sh = 0; sh < 2; ++sh)
            for (int hi = 0; hi < 256; ++hi)
                for (int lo = 0; lo < 128; ++lo) {
                    if (hi < 128)
                        Planes[sh][hi << 7 | lo] = MergePlanes(static_cast<uint8_t>(hi), static_cast<uint8_t>(lo), sh);
                    Sprites[sh][hi << 7 | lo] = MergeSprite(static_cast<uint8_t>(hi), static_cast<uint8_t>(lo), sh);
                }
    }
};

const MergeTables& Tables()
{
    static const MergeTables tables;
    return tables;
}

// Draws the line's planes, window and sprites into layers.
void DrawLine(const VdpState& state, const SpriteTable& sprites, LinePosition at, bool& masking, LineLayers& layers,
              bool withNumbers)
{
    const int columns = ScreenWidth(state.Regs) / 16;
    DrawScrollPlane(state, at, 1, 0, columns, layers.PlaneB);
    layers.Window = GetWindowSpan(state, at.Line);
    const WindowSpan& w = layers.Window;
    // Plane A fills what the window leaves: all, or the columns on one side.
    if (w.Start == w.End)
        DrawScrollPlane(state, at, 0, 0, columns, layers.PlaneAOrWindow);
    else if (w.Start > 0)
        DrawScrollPlane(state, at, 0, 0, w.Start, layers.PlaneAOrWindow);
    else if (w.End < columns)
        DrawScrollPlane(state, at, 0, w.End, columns, layers.PlaneAOrWindow);
    DrawWindow(state, at, w, layers.PlaneAOrWindow);
    ScanSprites(state, sprites, at, layers.Scan);
    DrawSprites(state, layers.Scan, masking, layers.Sprites, withNumbers ? &layers.SpriteNumbers : nullptr,
                &layers.Report);
}

// Clears the pixels of the layers left out.
void ApplyMask(const LayerMask& m, LineLayers& layers, int width)
{
    for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(LineMargin + x);
        uint8_t& b = layers.PlaneB[i];
        if (!((b & 0x40) ? m.PlaneBHigh : m.PlaneBLow))
            b &= 0x70;
        uint8_t& a = layers.PlaneAOrWindow[i];
        const bool shown = layers.Window.Covers(x) ? m.Window : ((a & 0x40) ? m.PlaneAHigh : m.PlaneALow);
        if (!shown)
            a &= 0x70;
        uint8_t& s = layers.Sprites[i];
        if (s && !((s & 0x40) ? m.SpritesHigh : m.SpritesLow))
            s = 0;
    }
}

}  // namespace

LinePosition RowPosition(const VdpRegisters& regs, int row)
{
    return DoubleInterlace(regs) ? LinePosition{row / 2, row % 2} : LinePosition{row, 0};
}

void RenderLineLayers(const VdpState& state, int row, LineLayers& out)
{
    const LinePosition target = RowPosition(state.Regs, row);
    const SpriteTable sprites = ReadSpriteTable(state);
    bool masking = false;
    for (int line = 0; line <= target.Line; ++line)
        DrawLine(state, sprites, {line, target.Field}, masking, out, line == target.Line);
}

void RenderFrame(const VdpState& state, Frame& frame, const LayerMask& layers)
{
    const VdpRegisters& r = state.Regs;
    const int width = ScreenWidth(r);
    const int lines = FieldLines(r);
    const int fields = DoubleInterlace(r) ? 2 : 1;
    frame.Width = width;
    frame.Height = lines * fields;
    frame.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(frame.Height), 0);

    const bool sh = r.ShadowHighlight && layers.ShadowHighlight;
    const bool masked = !layers.All();
    // Output byte (colour, intensity) -> frame pixel; colour 0 is the backdrop.
    uint8_t toPixel[256];
    for (int v = 0; v < 256; ++v) {
        const int colour = v & 0x3F;
        const int intensity = v >> 6;
        const int add = intensity == 0 ? 64 : intensity == 2 ? 128 : 0;
        toPixel[v] = colour ? static_cast<uint8_t>(colour + add)
                          : (layers.Backdrop ? static_cast<uint8_t>(r.Backdrop + add) : NoPixel);
    }
    const uint8_t blank = layers.Backdrop ? r.Backdrop : NoPixel;
    const SpriteTable sprites = ReadSpriteTable(state);
    LineLayers line;
    for (int field = 0; field < fields; ++field) {
        bool masking = false;
        for (int y = 0; y < lines; ++y) {
            uint8_t* out = &frame.Pixels[static_cast<size_t>(y * fields + field) * static_cast<size_t>(width)];
            // reg 1 bit 6 clear: the line shows the backdrop
            if (!r.DisplayOn) {
                std::fill_n(out, width, blank);
                continue;
            }
            DrawLine(state, sprites, {y, field}, masking, line, false);
            if (masked)
                ApplyMask(layers, line, width);
            const uint8_t* b = &line.PlaneB[LineMargin];
            const uint8_t* a = &line.PlaneAOrWindow[LineMargin];
            const uint8_t* s = &line.Sprites[LineMargin];
            if (layers.Backdrop) {
                for (int x = 0; x < width; x += 8) {
                    uint64_t bv, av, sv;
                    std::memcpy(&bv, b + x, 8);
                    std::memcpy(&av, a + x, 8);
                    std::memcpy(&sv, s + x, 8);
                    const uint64_t pixels = sh ? MergeEight<true>(bv, av, sv, r.Backdrop)
                                               : MergeEight<false>(bv, av, sv, r.Backdrop);
                    std::memcpy(out + x, &pixels, 8);
                }
            } else {
                // Without the backdrop layer: through the tables, to mark its pixels.
                const MergeTables& t = Tables();
                const uint8_t* planes = t.Planes[sh];
                const uint8_t* merged = t.Sprites[sh];
                for (int x = 0; x < width; ++x)
                    out[x] = toPixel[merged[planes[b[x] << 7 | a[x]] << 7 | s[x]]];
            }
            // reg 0 bit 5: the first 8 pixels show the backdrop
            if (r.LeftColumnBlank)
                std::fill_n(out, 8, blank);
        }
    }
}

}  // namespace vdp
