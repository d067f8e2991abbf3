// Layers: which of the nine layers the pictures show, as keys 1-9 choose.
#include "display/TabView.h"

#include <imgui.h>

#include <cstdio>

namespace display {

namespace {

class LayersView final : public TabView {
public:
    const char* Title() const override { return "Layers"; }

    void Draw(Document& doc) override
    {
        for (int i = 0; i < LayerCount; ++i) {
            char label[40];
            std::snprintf(label, sizeof label, "%d  %s", i + 1, LayerName(i));
            bool shown = doc.LayerShown(i);
            if (ImGui::Checkbox(label, &shown))
                doc.ToggleLayer(i);
        }
    }
};

}  // namespace

std::unique_ptr<TabView> MakeLayersView() { return std::make_unique<LayersView>(); }

}  // namespace display
