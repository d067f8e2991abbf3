// Profile: the 68000's cycles of the frame replayed by function, and the
// share of the frame it was busy.
#include "display/Inside.h"
#include "display/TabView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace display {

namespace {

class ProfileView final : public TabView {
public:
    const char* Title() const override { return "Profile"; }

    void Draw(Document& doc) override
    {
        const replay::FrameRecord* record = RecordOrSay(doc);
        if (!record)
            return;
        const watch::FrameProfile& p = record->Profile;
        const watch::Profiler& profiler = doc.Replayed()->Profiler();
        const double busy = p.Cycles ? static_cast<double>(p.Busy()) / static_cast<double>(p.Cycles) : 0.0;
        char head[128];
        std::snprintf(head, sizeof head, "frame %d: busy %.1f %% (%lld of %lld cycles)", p.Frame, busy * 100,
                      static_cast<long long>(p.Busy()), static_cast<long long>(p.Cycles));
        Readout.Note(head);
        ImGui::TextUnformatted(head);
        ImGui::ProgressBar(static_cast<float>(busy), ImVec2(400, 0));
        ImGui::Text("waiting: stopped %lld, polling %lld, held by DMA %lld, for the FIFO %lld",
                    static_cast<long long>(p.Stop), static_cast<long long>(p.Poll), static_cast<long long>(p.Dma),
                    static_cast<long long>(p.Fifo));
        std::vector<std::pair<uint32_t, int64_t>> functions(p.Functions.begin(), p.Functions.end());
        std::erase_if(functions, [](const auto& f) { return f.second == 0; });
        std::sort(functions.begin(), functions.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        if (!ImGui::BeginTable("functions", 4,
                               ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_Borders))
            return;
        ImGui::TableSetupScrollFreeze(0, 1);
        ImGui::TableSetupColumn("function");
        ImGui::TableSetupColumn("start");
        ImGui::TableSetupColumn("cycles");
        ImGui::TableSetupColumn("of the frame");
        ImGui::TableHeadersRow();
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(functions.size()));
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const auto& [start, cycles] = functions[static_cast<size_t>(i)];
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(watch::FunctionName(profiler.Symbols(), start).c_str());
                ImGui::TableNextColumn();
                ImGui::Text("$%06X", start);
                ImGui::TableNextColumn();
                ImGui::Text("%lld", static_cast<long long>(cycles));
                ImGui::TableNextColumn();
                ImGui::Text("%.1f %%",
                            p.Cycles ? 100.0 * static_cast<double>(cycles) / static_cast<double>(p.Cycles) : 0.0);
            }
        ImGui::EndTable();
    }

private:
    TraceLine Readout{"readout"};
};

}  // namespace

std::unique_ptr<TabView> MakeProfileView() { return std::make_unique<ProfileView>(); }

}  // namespace display
