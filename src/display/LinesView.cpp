// Lines: the raster table of the frame replayed, a row of pixels a line
// (backdrop, CRAM, scroll bars, register changes); a click chooses a line
// (as pointing at it on Screen does) and shows what the chip took for it.
#include "display/Inside.h"
#include "display/TabView.h"

#include <algorithm>
#include <cstdio>

namespace display {

namespace {

constexpr float RowPixels = 2;

class LinesView final : public TabView {
public:
    const char* Title() const override { return "Lines"; }

    void Rebuild(const Document& doc, SDL_Renderer* renderer) override
    {
        const replay::Session* session = doc.Replayed();
        if (session)
            Table.Set(renderer, watch::LinesPicture(session->Recorded().Lines, doc.Colours()));
    }

    void Draw(Document& doc) override
    {
        const replay::FrameRecord* record = RecordOrSay(doc);
        if (!record || Table.Empty())
            return;
        const std::vector<watch::LineRow>& rows = record->Lines;
        ImGui::TextUnformatted("backdrop | CRAM | H-scroll A | H-scroll B | V-scroll A | V-scroll B | registers "
                               "changed");
        ImGui::BeginChild("table", ImVec2(static_cast<float>(Table.Width()) + 16, 0));
        const ImVec2 at = ImGui::GetCursorScreenPos();
        Table.Show(ImVec2(static_cast<float>(Table.Width()), static_cast<float>(Table.Height()) * RowPixels));
        char layout[64];
        std::snprintf(layout, sizeof layout, "lines-table %.0f %.0f %d %.0f", at.x, at.y, Table.Width(), RowPixels);
        Layout.Note(layout);
        const int pointed = static_cast<int>((ImGui::GetIO().MousePos.y - at.y) / RowPixels);
        const bool onRow = pointed >= 0 && pointed < static_cast<int>(rows.size());
        if (ImGui::IsItemHovered()) {
            if (onRow && ImGui::IsMouseClicked(0))
                doc.SelectLine(rows[static_cast<size_t>(pointed)].Line);
            ImGui::SetTooltip("line %d", onRow ? rows[static_cast<size_t>(pointed)].Line : pointed);
        }
        // The line chosen here or pointed at on Screen.
        const auto chosen = std::find_if(rows.begin(), rows.end(),
                                         [&](const watch::LineRow& r) { return r.Line == doc.SelectedLine(); });
        if (chosen != rows.end()) {
            const float y = at.y + static_cast<float>(chosen - rows.begin()) * RowPixels;
            ImGui::GetWindowDrawList()->AddRect(ImVec2(at.x - 1, y - 1),
                                                ImVec2(at.x + static_cast<float>(Table.Width()) + 1, y + RowPixels + 1),
                                                IM_COL32(255, 255, 255, 255));
        }
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("row");
        if (chosen == rows.end()) {
            Readout.Note("no line");
            ImGui::TextUnformatted("Click a line of the table, or point at one on Screen.");
        } else {
            Row(*chosen);
        }
        ImGui::EndChild();
    }

    bool Stale() const override { return false; }

private:
    void Row(const watch::LineRow& row)
    {
        char head[96];
        // reg 7 bits 5-0: the backdrop's CRAM index.
        const int backdrop = row.Registers[7] & 0x3F;
        std::snprintf(head, sizeof head, "line %d selected: backdrop CRAM %d = $%03X", row.Line, backdrop,
                      row.Cram[static_cast<size_t>(backdrop)]);
        Readout.Note(head);
        ImGui::TextUnformatted(head);
        ImGui::Text("H-scroll A %d, B %d (words $%04X, $%04X)", row.HScrollA & 0x3FF, row.HScrollB & 0x3FF,
                    row.HScrollA, row.HScrollB);
        ImGui::Text("V-scroll A %d, B %d", row.Vsram[0] & 0x3FF, row.Vsram[1] & 0x3FF);
        ImGui::Text("window: cells %d-%d", row.WindowStart * 2, row.WindowEnd * 2);
        ImGui::Separator();
        for (int r = 0; r < 24; ++r) {
            ImGui::Text("reg %2d $%02X", r, row.Registers[static_cast<size_t>(r)]);
            if (r % 4 != 3)
                ImGui::SameLine();
        }
        ImGui::Separator();
        ImGui::TextUnformatted("CRAM");
        for (int i = 0; i < 64; ++i) {
            const vdp::Rgb c = vdp::CramColour(row.Cram[static_cast<size_t>(i)], row.FullColour);
            ImGui::PushID(i);
            ImGui::ColorButton("##c", ImVec4(c.R / 255.f, c.G / 255.f, c.B / 255.f, 1.f), 0, ImVec2(14, 14));
            ImGui::PopID();
            if (i % 16 != 15)
                ImGui::SameLine();
        }
        ImGui::Text("VSRAM");
        for (int i = 0; i < 40; i += 8)
            ImGui::Text("%04X %04X %04X %04X %04X %04X %04X %04X", row.Vsram[i], row.Vsram[i + 1], row.Vsram[i + 2],
                        row.Vsram[i + 3], row.Vsram[i + 4], row.Vsram[i + 5], row.Vsram[i + 6], row.Vsram[i + 7]);
    }

    RgbaTexture Table;
    TraceLine Readout{"readout"}, Layout{"layout"};
};

}  // namespace

std::unique_ptr<TabView> MakeLinesView() { return std::make_unique<LinesView>(); }

}  // namespace display
