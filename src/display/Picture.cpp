#include "display/Picture.h"

#include "display/ReplayedPicture.h"
#include "export/ScreenImage.h"

#include <vector>

namespace display {

picture::IndexedImage PaletteImage(const vdp::VdpState& state, const vdp::Frame& frame, const vdp::ColourRamp& ramp)
{
    picture::IndexedImage image = rip::ScreenImage(state, frame, ramp);
    for (uint8_t p : image.Pixels)
        if (p >= image.Palette.size()) {
            image.Palette.resize(256, picture::PaletteColour{0, 0, 0, 0});
            break;
        }
    return image;
}

namespace {

// Transparent pixels show as the pane's dark grey.
void PutPixel(uint8_t* at, const picture::PaletteColour& c)
{
    const bool clear = c.A == 0;
    at[0] = clear ? ClearGrey : c.R;
    at[1] = clear ? ClearGrey : c.G;
    at[2] = clear ? ClearGrey : c.B;
    at[3] = 255;
}

}  // namespace

void Picture::Set(SDL_Renderer* renderer, picture::IndexedImage image)
{
    picture::RgbaImage shown;
    shown.Width = image.Width;
    shown.Height = image.Height;
    shown.Pixels.resize(image.Pixels.size() * 4);
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const uint8_t p = image.Pixels[i];
        PutPixel(&shown.Pixels[4 * i],
                 p < image.Palette.size() ? image.Palette[p] : picture::PaletteColour{0, 0, 0, 0});
    }
    Set(renderer, std::move(image), shown);
}

void Picture::Set(SDL_Renderer* renderer, picture::IndexedImage image, const picture::RgbaImage& shown)
{
    Drop();
    Indexed = std::move(image);
    Upload(renderer, shown);
}

void Picture::Upload(SDL_Renderer* renderer, const picture::RgbaImage& shown)
{
    if (shown.Width <= 0 || shown.Height <= 0)
        return;
    Texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, shown.Width, shown.Height);
    if (!Texture)
        return;
    SDL_UpdateTexture(Texture, nullptr, shown.Pixels.data(), shown.Width * 4);
    W = shown.Width;
    H = shown.Height;
}

bool Picture::Show(int zoom, int& x, int& y, ImVec2& origin) const
{
    origin = ImGui::GetCursorScreenPos();
    ImGui::Image(reinterpret_cast<ImTextureID>(Texture),
                 ImVec2(static_cast<float>(W * zoom), static_cast<float>(H * zoom)));
    if (!ImGui::IsItemHovered())
        return false;
    const ImVec2 mouse = ImGui::GetMousePos();
    x = static_cast<int>((mouse.x - origin.x) / static_cast<float>(zoom));
    y = static_cast<int>((mouse.y - origin.y) / static_cast<float>(zoom));
    return x >= 0 && y >= 0 && x < W && y < H;
}

void Picture::Drop()
{
    if (Texture)
        SDL_DestroyTexture(Texture);
    Texture = nullptr;
    W = H = 0;
}

}  // namespace display
