// Sprites: the sprite table in link order, with each entry's fate on its
// line and the VRAM table's own values where the chip's cache differs.
#include "display/Readouts.h"
#include "display/TabView.h"

#include <imgui.h>

#include <cstdio>

namespace display {

namespace {

// A tab listing the sprites in link order, one table row each, with the selection held by the
// document so that Screen can outline it.
class SpritesView final : public TabView {
public:
    const char* Title() const override { return "Sprites"; }

    void Draw(Document& doc) override
    {
        AfterFrameNote(doc, "The sprite table");
        const std::vector<vdp::SpriteListRow>& sprites = doc.Sprites();
        ImGui::Text("%zu sprites in link order from entry 0; select one to outline it on Screen", sprites.size());
        ImGui::TextUnformatted(!doc.Chip().HasSpriteCache
                                   ? "y, size and link from the table in VRAM (the state keeps no sprite cache)"
                                   : "y, size and link from the chip's sprite cache; VRAM: the table's own y, size, "
                                     "link where they differ");
        // When BeginTable returns false, nothing is drawn and EndTable must not be called, hence
        // the early return.
        if (!ImGui::BeginTable("sprites", 11,
                               ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_Borders))
            return;
        for (const char* heading :
             {"#", "x", "y", "size", "tile", "palette", "priority", "flips", "link", "fate", "VRAM"})
            ImGui::TableSetupColumn(heading);
        // Keeps the header row in place while the rows scroll.
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableHeadersRow();
        // Rows are passed by list position, so the selection follows the place in the list, not
        // the entry number.
        for (size_t i = 0; i < sprites.size(); ++i)
            Row(doc, static_cast<int>(i));
        ImGui::EndTable();
    }

private:
    static void Row(Document& doc, int i)
    {
        // Row reads the list again by index; i is in range because Draw loops over the same list.
        const vdp::SpriteListRow& row = doc.Sprites()[static_cast<size_t>(i)];
        const vdp::SpriteEntry& s = row.Entry;
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        char label[16];
        // The label shows the entry number. SpanAllColumns makes the whole row clickable, and a
        // click toggles the selection through the document.
        std::snprintf(label, sizeof label, "%d", s.Number);
        if (ImGui::Selectable(label, doc.SelectedSprite() == i, ImGuiSelectableFlags_SpanAllColumns))
            doc.ToggleSprite(i);
        ImGui::TableNextColumn();
        ImGui::Text("%d", s.X);
        ImGui::TableNextColumn();
        ImGui::Text("%d", s.Y);
        ImGui::TableNextColumn();
        ImGui::Text("%dx%d", s.WidthCells, s.HeightCells);
        ImGui::TableNextColumn();
        ImGui::Text("%d", s.Tile);
        ImGui::TableNextColumn();
        ImGui::Text("%d", s.PaletteLine);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(s.Priority ? "high" : "low");
        ImGui::TableNextColumn();
        // Empty when neither flip is set, "HV" when both are.
        ImGui::Text("%s%s", s.HFlip ? "H" : "", s.VFlip ? "V" : "");
        ImGui::TableNextColumn();
        ImGui::Text("%d", s.Link);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(vdp::Name(row.Fate));
        ImGui::TableNextColumn();
        // The VRAM column stays empty unless the cache differs. For example, word 1 of 0x0F05
        // gives size 0x0F, so 4x4 cells and link 5.
        if (row.CacheDiffers) {
            // Sprite table word 0: y in bits 0-9; word 1: width-1 in bits 10-11,
            // height-1 in bits 8-9, link in bits 0-6.
            const int size = (row.VramWords[1] >> 8) & 0x0F;
            ImGui::TextColored(ImVec4(1.f, 0.8f, 0.2f, 1.f), "%d, %dx%d, %d", row.VramWords[0] & 0x3FF,
                               ((size >> 2) & 3) + 1, (size & 3) + 1, row.VramWords[1] & 0x7F);
        }
    }
};

}  // namespace

std::unique_ptr<TabView> MakeSpritesView() { return std::make_unique<SpritesView>(); }

}  // namespace display
