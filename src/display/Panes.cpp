#include "display/Panes.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {

constexpr float ReadoutWidth = 420;

}  // namespace

void ZoomLevel::Fit(int width, int height, ImVec2 pane)
{
    if (Chosen || width <= 0 || height <= 0)
        return;
    const int across = static_cast<int>(pane.x) / width;
    const int down = static_cast<int>(pane.y) / height;
    Level = std::clamp(std::min(across, down), 1, Max);
}

void ZoomLevel::Step(int step)
{
    Level = std::clamp(Level + step, 1, Max);
    Chosen = true;
}

void ZoomChoice(ZoomLevel& zoom, const Picture& picture, ImVec2 pane)
{
    zoom.Fit(picture.Width(), picture.Height(), pane);
    ImGui::TextUnformatted("zoom");
    ImGui::SameLine();
    if (ImGui::RadioButton("fit", !zoom.Chosen)) {
        zoom.Chosen = false;
        zoom.Fit(picture.Width(), picture.Height(), pane);
    }
    for (int z = 1; z <= ZoomLevel::Max; ++z) {
        ImGui::SameLine();
        char label[8];
        std::snprintf(label, sizeof label, "%dx", z);
        if (ImGui::RadioButton(label, zoom.Chosen && zoom.Level == z)) {
            zoom.Level = z;
            zoom.Chosen = true;
        }
    }
}

ImVec2 PicturePane()
{
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    return ImVec2(avail.x - ReadoutWidth, avail.y);
}

ImVec2 PicturePaneBelowALine()
{
    const ImVec2 pane = PicturePane();
    return ImVec2(pane.x, pane.y - ImGui::GetFrameHeightWithSpacing());
}

void BeginPicturePane(const char* id)
{
    ImGui::BeginChild(id, ImVec2(PicturePane().x, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
}

void BeginReadoutPane()
{
    ImGui::EndChild();
    ImGui::SameLine();
    ImGui::BeginChild("readout", ImVec2(0, 0), true);
}

}  // namespace display
