#include "machine/RowDrawer.h"

#include "vdp/Line.h"

#include <algorithm>

namespace machine {

void RowDrawer::Draw(const vdp::VdpState& state, int y, vdp::Frame& frame)
{
    const vdp::VdpRegisters& r = state.Regs;
    uint8_t* out = &frame.Pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.Width)];
    const int width = std::min(frame.Width, vdp::ScreenWidth(r));
    // reg 1 bit 6 clear: the line shows the backdrop
    if (!r.DisplayOn) {
        std::fill_n(out, width, r.Backdrop);
        return;
    }
    vdp::LineLayers& l = layers_;
    const vdp::LinePosition at{y, 0};
    const int columns = vdp::ScreenWidth(r) / 16;
    vdp::DrawScrollPlane(state, at, 1, 0, columns, l.PlaneB);
    l.Window = vdp::GetWindowSpan(state, y);
    if (l.Window.Start == l.Window.End)
        vdp::DrawScrollPlane(state, at, 0, 0, columns, l.PlaneAOrWindow);
    else if (l.Window.Start > 0)
        vdp::DrawScrollPlane(state, at, 0, 0, l.Window.Start, l.PlaneAOrWindow);
    else if (l.Window.End < columns)
        vdp::DrawScrollPlane(state, at, 0, l.Window.End, columns, l.PlaneAOrWindow);
    vdp::DrawWindow(state, at, l.Window, l.PlaneAOrWindow);
    vdp::ScanSprites(state, at, l.Scan);
    vdp::DrawSprites(state, l.Scan, carry_.Masking, l.Sprites);
    for (int x = 0; x < width; ++x) {
        const size_t i = static_cast<size_t>(vdp::LineMargin + x);
        const uint8_t merged = vdp::MergeSprite(vdp::MergePlanes(l.PlaneB[i], l.PlaneAOrWindow[i], r.ShadowHighlight),
                                                l.Sprites[i], r.ShadowHighlight);
        const int colour = merged & 0x3F, intensity = merged >> 6;
        const int add = intensity == 0 ? 64 : intensity == 2 ? 128 : 0;
        out[x] = static_cast<uint8_t>((colour ? colour : r.Backdrop) + (r.ShadowHighlight ? add : 0));
    }
    // reg 0 bit 5: the first 8 pixels show the backdrop
    if (r.LeftColumnBlank)
        std::fill_n(out, std::min(8, width), r.Backdrop);
}

}  // namespace machine
