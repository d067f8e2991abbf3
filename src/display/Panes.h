// The layout a picture tab shares: a zoom line, a picture pane and a readout
// pane beside it.
#pragma once

#include "display/Picture.h"

#include <imgui.h>

namespace display {

// A picture view's zoom: the largest whole zoom at which the picture fits
// its pane, followed as the window is resized, until the user picks one.
struct ZoomLevel {
    static constexpr int Max = 8;
    int Level = 1;
    bool Chosen = false;

    void Fit(int width, int height, ImVec2 pane);
    void Step(int step);
};

// The zoom line above a picture pane: fit, 1x ... 8x. Fitting is settled
// here, before the picture is drawn in that pane.
void ZoomChoice(ZoomLevel& zoom, const Picture& picture, ImVec2 pane);

// The picture pane's size from the cursor down: the window's width less the
// readout pane.
ImVec2 PicturePane();
// The same below one line of buttons, from the start of that line.
ImVec2 PicturePaneBelowALine();

void BeginPicturePane(const char* id);
void BeginReadoutPane();  // ends the picture pane first

// A picture pane beside a readout pane; the callbacks fill each.
template <typename FillPicture, typename FillReadout>
void Panes(const char* id, FillPicture picture, FillReadout readout)
{
    BeginPicturePane(id);
    picture();
    BeginReadoutPane();
    readout();
    ImGui::EndChild();
}

}  // namespace display
