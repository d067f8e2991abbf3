// One frame row at a time from the chip as it stands now, with what passes
// from line to line (sprite masking), which a redraw of the same row puts back.
#pragma once

#include "vdp/Screen.h"

namespace machine {

class RowDrawer {
public:
    struct Carry {
        bool Masking = false;
    };
    // A new frame: nothing carried from the lines above.
    void Begin() { carry_ = {}; }
    Carry Save() const { return carry_; }
    void Restore(Carry carry) { carry_ = carry; }
    // Draws row y of frame (sized by the caller) from state; a row wider
    // than the frame is cut, a narrower one leaves the rest as it was.
    void Draw(const vdp::VdpState& state, int y, vdp::Frame& frame);

private:
    Carry carry_;
    vdp::LineLayers layers_;
};

}  // namespace machine
