// What the Events, Lines and Profile tabs share: the frame recorded by the
// replay, and the lines they note for window tests.
#pragma once

#include "display/Document.h"

#include <SDL2/SDL.h>
#include <imgui.h>

#include <string>

namespace display {

// The record of the frame last replayed, or null without --rom (then a
// line saying so is shown).
const replay::FrameRecord* RecordOrSay(const Document& doc);

// With VISTREL_TRACE_READOUT set, a line goes to stderr as "PREFIX: LINE"
// whenever it changes: window tests read the readout ("readout") and where
// a tab drew its picture ("layout") from there.
class TraceLine {
public:
    explicit TraceLine(const char* prefix);
    void Note(const std::string& line);

private:
    const char* Prefix;
    bool On;
    std::string Last;
};

// An RGBA picture as a texture, drawn stretched to a size.
class RgbaTexture {
public:
    RgbaTexture() = default;
    RgbaTexture(const RgbaTexture&) = delete;
    RgbaTexture& operator=(const RgbaTexture&) = delete;
    ~RgbaTexture() { Drop(); }
    void Set(SDL_Renderer* renderer, const picture::RgbaImage& image);
    bool Empty() const { return Texture == nullptr; }
    int Width() const { return W; }
    int Height() const { return H; }
    void Show(ImVec2 size) const;

private:
    void Drop();
    SDL_Texture* Texture = nullptr;
    int W = 0, H = 0;
};

}  // namespace display
