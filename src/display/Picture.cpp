#include "display/Picture.h"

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

void Picture::Set(SDL_Renderer* renderer, picture::IndexedImage image)
{
    Drop();
    Indexed = std::move(image);
    std::vector<uint8_t> rgba(Indexed.Pixels.size() * 4);
    for (size_t i = 0; i < Indexed.Pixels.size(); ++i) {
        const uint8_t p = Indexed.Pixels[i];
        const picture::PaletteColour c =
            p < Indexed.Palette.size() ? Indexed.Palette[p] : picture::PaletteColour{0, 0, 0, 0};
        const bool clear = c.A == 0;
        rgba[4 * i] = clear ? 48 : c.R;
        rgba[4 * i + 1] = clear ? 48 : c.G;
        rgba[4 * i + 2] = clear ? 48 : c.B;
        rgba[4 * i + 3] = 255;
    }
    Texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, Indexed.Width, Indexed.Height);
    if (Texture)
        SDL_UpdateTexture(Texture, nullptr, rgba.data(), Indexed.Width * 4);
}

bool Picture::Show(int zoom, int& x, int& y, ImVec2& origin) const
{
    origin = ImGui::GetCursorScreenPos();
    ImGui::Image(reinterpret_cast<ImTextureID>(Texture),
                 ImVec2(static_cast<float>(Indexed.Width * zoom), static_cast<float>(Indexed.Height * zoom)));
    if (!ImGui::IsItemHovered())
        return false;
    const ImVec2 mouse = ImGui::GetMousePos();
    x = static_cast<int>((mouse.x - origin.x) / static_cast<float>(zoom));
    y = static_cast<int>((mouse.y - origin.y) / static_cast<float>(zoom));
    return x >= 0 && y >= 0 && x < Indexed.Width && y < Indexed.Height;
}

void Picture::Drop()
{
    if (Texture)
        SDL_DestroyTexture(Texture);
    Texture = nullptr;
}

}  // namespace display
