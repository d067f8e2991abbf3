// The decoded image of a save state as the chip model's state.
#pragma once

#include "state/SaveState.h"
#include "vdp/State.h"

// Registers, VRAM, CRAM and VSRAM of the image (CRAM and VSRAM words low
// byte first); bytes missing from a short file read as 0. incomplete, when
// given, tells whether any byte was missing.
vdp::VdpState ToVdpState(const SaveStateImage& image, bool* incomplete = nullptr);
