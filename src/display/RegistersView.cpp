// Registers: the VDP registers, their values and what they set.
#include "display/Readouts.h"
#include "display/TabView.h"

#include <imgui.h>

namespace display {

namespace {

class RegistersView final : public TabView {
public:
    const char* Title() const override { return "Registers"; }

    void Draw(Document& doc) override
    {
        AfterFrameNote(doc, "The registers (each line's: the Lines tab)");
        for (const vdp::RegisterDescription& r : doc.Registers())
            ImGui::Text("reg %2d  $%02X  %-20s %s", r.Number, r.Value, r.Name, r.Meaning().c_str());
    }
};

}  // namespace

std::unique_ptr<TabView> MakeRegistersView() { return std::make_unique<RegistersView>(); }

}  // namespace display
