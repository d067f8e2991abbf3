// A tab of the explorer: it draws from the document and keeps only what is
// its own (its pictures, its zoom, its choices). A new tab is a new file with
// one of these and its line in the explorer's list.
#pragma once

#include "display/Document.h"
#include "image/Image.h"

#include <SDL2/SDL.h>

#include <memory>
#include <string>

namespace display {

class TabView {
public:
    virtual ~TabView() = default;
    virtual const char* Title() const = 0;

    // Makes the tab's pictures again from the document: called after a new
    // state or frame, a layer or the colours changed, and when Stale().
    virtual void Rebuild(const Document&, SDL_Renderer*) {}
    // Whether a choice of the tab's own wants its pictures made again.
    virtual bool Stale() const { return false; }

    // The tab's controls, pictures and the readout under the pointer. A
    // change of the document takes effect in the pictures after the frame.
    virtual void Draw(Document& document) = 0;

    // S: the picture the tab saves and the tag of its name ("NAME.TAG.png");
    // false when it has none of its own.
    virtual bool Saved(const picture::IndexedImage*&, std::string&) const { return false; }
    // + and -: false when the tab has no zoom of its own.
    virtual bool Zoom(int) { return false; }
};

std::unique_ptr<TabView> MakeScreenView();
std::unique_ptr<TabView> MakePlanesView();
std::unique_ptr<TabView> MakeLayersView();
std::unique_ptr<TabView> MakeSpritesView();
std::unique_ptr<TabView> MakeTilesView();
std::unique_ptr<TabView> MakePaletteView();
std::unique_ptr<TabView> MakeRegistersView();
std::unique_ptr<TabView> MakeEventsView();
std::unique_ptr<TabView> MakeLinesView();
std::unique_ptr<TabView> MakeProfileView();

}  // namespace display
