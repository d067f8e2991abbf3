// A picture on the screen: the palette image a view saves and its texture.
#pragma once

#include "image/Image.h"
#include "vdp/Colour.h"
#include "vdp/Screen.h"
#include "vdp/State.h"

#include <SDL2/SDL.h>
#include <imgui.h>

namespace display {

// A palette image of the chip's 192 colours; NoPixel (a left-out backdrop)
// becomes entry 255, transparent.
picture::IndexedImage PaletteImage(const vdp::VdpState& state, const vdp::Frame& frame, const vdp::ColourRamp& ramp);

class Picture {
public:
    Picture() = default;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    ~Picture() { Drop(); }

    // The image and a texture of it; transparent entries show as the pane's dark grey.
    void Set(SDL_Renderer* renderer, picture::IndexedImage image);
    // A texture of shown, and image (which may be empty) for saving.
    void Set(SDL_Renderer* renderer, picture::IndexedImage image, const picture::RgbaImage& shown);
    // The picture at a zoom; true with the hovered pixel in (x, y).
    bool Show(int zoom, int& x, int& y, ImVec2& origin) const;
    const picture::IndexedImage& Image() const { return Indexed; }
    int Width() const { return W; }
    int Height() const { return H; }

private:
    void Drop();
    void Upload(SDL_Renderer* renderer, const picture::RgbaImage& shown);
    picture::IndexedImage Indexed;
    SDL_Texture* Texture = nullptr;
    int W = 0, H = 0;  // the texture's
};

}  // namespace display
