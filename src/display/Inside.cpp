#include "display/Inside.h"

#include <cstdio>
#include <cstdlib>

namespace display {

const replay::FrameRecord* RecordOrSay(const Document& doc)
{
    const replay::Session* session = doc.Replayed();
    if (!session) {
        ImGui::TextUnformatted("Replay a state with its ROM (--explore --rom GAME.bin) to see inside its frames.");
        return nullptr;
    }
    if (session->Recorded().Frame == 0) {
        ImGui::TextUnformatted("Press N to replay a frame: its events, lines and profile show here.");
        return nullptr;
    }
    return &session->Recorded();
}

TraceLine::TraceLine(const char* prefix) : Prefix(prefix), On(std::getenv("VISTREL_TRACE_READOUT") != nullptr) {}

void TraceLine::Note(const std::string& line)
{
    if (!On || line == Last)
        return;
    Last = line;
    std::fprintf(stderr, "%s: %s\n", Prefix, line.c_str());
    std::fflush(stderr);
}

void RgbaTexture::Drop()
{
    if (Texture)
        SDL_DestroyTexture(Texture);
    Texture = nullptr;
    W = H = 0;
}

void RgbaTexture::Set(SDL_Renderer* renderer, const picture::RgbaImage& image)
{
    Drop();
    if (image.Width <= 0 || image.Height <= 0)
        return;
    Texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.Width, image.Height);
    if (!Texture)
        return;
    SDL_UpdateTexture(Texture, nullptr, image.Pixels.data(), image.Width * 4);
    W = image.Width;
    H = image.Height;
}

void RgbaTexture::Show(ImVec2 size) const
{
    if (Texture)
        ImGui::Image(static_cast<ImTextureID>(Texture), size);
}

}  // namespace display
