// The frame as a palette image: pixel values 0-191 over the 192 colours.
#pragma once

#include "image/Image.h"
#include "vdp/Screen.h"

IndexedImage ScreenImage(const vdp::VdpState& state, const vdp::Frame& frame);
