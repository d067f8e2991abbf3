// Events: the frame's lines by their clocks with a mark for each event of
// the replay, blanking shaded, filters by kind, the details under the
// pointer, and a list in which a click on a mark selects its event.
#include "display/Inside.h"
#include "display/TabView.h"
#include "machine/Timing.h"

#include <cmath>
#include <cstdio>

namespace display {

namespace {

struct Group {
    const char* Name;
    ImU32 Colour;
};
// The order matters: GroupOf returns positions in this table, and On holds one flag for each entry
// in the same order.
constexpr Group Groups[] = {
    {"registers", IM_COL32(255, 220, 0, 255)},
    {"VRAM", IM_COL32(80, 170, 255, 255)},
    {"CRAM", IM_COL32(255, 80, 255, 255)},
    {"VSRAM", IM_COL32(80, 230, 120, 255)},
    {"reads", IM_COL32(170, 170, 170, 255)},
    {"DMA", IM_COL32(255, 150, 40, 255)},
    {"interrupts", IM_COL32(255, 60, 60, 255)},
    {"Z80", IM_COL32(190, 140, 255, 255)},
    {"pads, YM2612, FIFO", IM_COL32(255, 255, 255, 255)},
};
constexpr int GroupCount = static_cast<int>(std::size(Groups));

int GroupOf(const watch::Event& e)
{
    using K = watch::EventKind;
    // An event run by the Z80 goes to the Z80 group whatever its kind, so a Z80 VRAM write is
    // filtered with the Z80, not with VRAM.
    if (e.At.Z80)
        return 7;
    switch (e.Kind) {
    case K::Register:
    case K::Command: return 0;
    case K::Vram: return 1;
    case K::Cram: return 2;
    case K::Vsram: return 3;
    case K::Data:
    case K::Read:
    case K::Status:
    case K::Hv: return 4;
    case K::Dma:
    case K::DmaEnd: return 5;
    case K::HInt:
    case K::VInt:
    case K::HIntTaken:
    case K::VIntTaken:
    case K::Rte: return 6;
    case K::Z80Bus:
    case K::Z80Int:
    case K::Z80IntTaken:
    case K::Z80Bank:
    case K::Z80Window: return 7;
    case K::Pad:
    case K::Ym:
    case K::YmBusy:
    case K::FifoWait: return 8;
    }
    // Any kind outside the switch falls into the last group.
    return 8;
}

// The first line of an event's details: the window tests read it.
std::string Headline(const watch::Event& e)
{
    char line[96];
    // If the text is longer than the buffer, snprintf cuts it at 95 characters.
    std::snprintf(line, sizeof line, "event line %d clock %d %s pc $%06X%s", e.At.Line, e.At.Clock, watch::Word(e.Kind),
                  e.At.Pc, e.At.Z80 ? " (Z80)" : "");
    return line;
}

// The PC with its function, where symbols name it.
std::string PcText(const watch::Event& e, const watch::Profiler& profiler)
{
    char text[48];
    std::snprintf(text, sizeof text, "pc $%06X", e.At.Pc);
    // For a Z80 address, or when no symbols are loaded, only the bare PC is shown.
    if (e.At.Z80 || profiler.Symbols().empty())
        return text;
    const uint32_t start = profiler.FunctionOf(e.At.Pc);
    char offset[24];
    // The offset is from the function's start, so pc $1234 in a function at $1200 reads "+$34".
    std::snprintf(offset, sizeof offset, "+$%X", e.At.Pc - start);
    return std::string(text) + " (" + watch::FunctionName(profiler.Symbols(), start) + offset + ")";
}

// Each line is 2 pixels tall, each pixel covers 4 clocks, and each mark is 3 pixels wide.
constexpr float LinePixels = 2, ClocksPerPixel = 4, MarkPixels = 3;

class EventsView final : public TabView {
public:
    const char* Title() const override { return "Events"; }

    void Draw(Document& doc) override
    {
        const replay::FrameRecord* record = RecordOrSay(doc);
        if (!record)
            return;
        // Selected indexes Shown, which belongs to one frame, so a new frame drops the selection.
        if (record->Frame != ShownFrame) {
            ShownFrame = record->Frame;
            Selected = -1;
        }
        Filters();
        // Shown holds pointers into the record's lists and is rebuilt on every draw, so it is only
        // valid for this draw.
        const std::vector<watch::Event>& events = Previous ? record->PreviousEvents : record->Events;
        Shown.clear();
        for (size_t i = 0; i < events.size(); ++i)
            if (On[GroupOf(events[i])])
                Shown.push_back(&events[i]);
        const int lines = machine::LinesPerFrame(doc.Replayed()->Pal());
        // The lines past the active count are shaded as blanking; without a raster table,
        // machine::ActiveLinesV28 is used.
        const int active = record->Lines.empty() ? machine::ActiveLinesV28 : static_cast<int>(record->Lines.size());
        ImGui::BeginChild("grid", ImVec2(machine::ClocksPerLine / ClocksPerPixel + 16, 0));
        const int hovered = Grid(lines, active);
        ImGui::EndChild();
        ImGui::SameLine();
        ImGui::BeginChild("list");
        Details(hovered, *doc.Replayed());
        List(*doc.Replayed());
        ImGui::EndChild();
    }

private:
    void Filters()
    {
        for (int g = 0; g < GroupCount; ++g) {
            ImGui::PushStyleColor(ImGuiCol_CheckMark, Groups[g].Colour);
            ImGui::Checkbox(Groups[g].Name, &On[g]);
            ImGui::PopStyleColor();
            ImGui::SameLine();
        }
        // Switching frames changes what Shown holds, so the selection is dropped.
        if (ImGui::Checkbox("previous frame", &Previous))
            Selected = -1;
    }

    // The grid; the index in Shown of the event under the pointer, or -1.
    int Grid(int lines, int active)
    {
        const ImVec2 size(machine::ClocksPerLine / ClocksPerPixel, static_cast<float>(lines) * LinePixels);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // The invisible button takes the grid's area, so the hover and click tests below apply to
        // it.
        ImGui::InvisibleButton("frame grid", size);
        const bool pointed = ImGui::IsItemHovered();
        char layout[64];
        std::snprintf(layout, sizeof layout, "events-grid %.0f %.0f %.0f %.0f", at.x, at.y, size.x, size.y);
        Layout.Note(layout);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 end(at.x + size.x, at.y + size.y);
        draw->AddRectFilled(at, end, IM_COL32(20, 24, 30, 255));
        // H-blank at each line's start, and the lines below the active ones.
        draw->AddRectFilled(at, ImVec2(at.x + machine::HBlankClocks / ClocksPerPixel, end.y),
                            IM_COL32(45, 45, 55, 255));
        draw->AddRectFilled(ImVec2(at.x, at.y + static_cast<float>(active) * LinePixels), end,
                            IM_COL32(45, 45, 55, 255));
        for (const watch::Event* e : Shown) {
            const ImVec2 p = Place(at, *e);
            draw->AddRectFilled(p, ImVec2(p.x + MarkPixels, p.y + LinePixels), Groups[GroupOf(*e)].Colour);
        }
        int hovered = -1;
        if (pointed) {
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            // A mark counts as pointed at within 6 pixels of a point one pixel into it. The
            // nearest one wins, and on a tie the later one in Shown.
            float best = 6 * 6;
            for (size_t i = 0; i < Shown.size(); ++i) {
                const ImVec2 p = Place(at, *Shown[i]);
                const float dx = mouse.x - (p.x + 1), dy = mouse.y - (p.y + 1);
                if (dx * dx + dy * dy <= best) {
                    best = dx * dx + dy * dy;
                    hovered = static_cast<int>(i);
                }
            }
            if (hovered >= 0 && ImGui::IsItemClicked()) {
                Selected = hovered;
                ScrollToSelected = true;
            }
        }
        // Selected is checked against Shown's size because a filter may have shortened Shown since
        // the click.
        if (Selected >= 0 && Selected < static_cast<int>(Shown.size())) {
            const ImVec2 p = Place(at, *Shown[static_cast<size_t>(Selected)]);
            draw->AddRect(ImVec2(p.x - 3, p.y - 3), ImVec2(p.x + MarkPixels + 3, p.y + LinePixels + 3),
                          IM_COL32(255, 255, 255, 255));
        }
        return hovered;
    }

    static ImVec2 Place(ImVec2 at, const watch::Event& e)
    {
        return ImVec2(at.x + std::floor(static_cast<float>(e.At.Clock) / ClocksPerPixel),
                      at.y + static_cast<float>(e.At.Line) * LinePixels);
    }

    void Details(int hovered, const replay::Session& session)
    {
        if (hovered < 0) {
            Readout.Note("none");
            ImGui::TextUnformatted("Point at a mark for its event; click to select it in the list.");
            // The blank line keeps two lines here either way, as with the headline and details
            // below.
            ImGui::TextUnformatted(" ");
            return;
        }
        const watch::Event& e = *Shown[static_cast<size_t>(hovered)];
        Readout.Note(Headline(e));
        ImGui::TextUnformatted(Headline(e).c_str());
        ImGui::TextWrapped("%s  %s", PcText(e, session.Profiler()).c_str(), watch::EventJson(e).dump().c_str());
    }

    void List(const replay::Session& session)
    {
        ImGui::Separator();
        ImGui::Text("%zu events shown", Shown.size());
        ImGui::BeginChild("events");
        const float row = ImGui::GetTextLineHeightWithSpacing();
        if (ScrollToSelected && Selected >= 0) {
            // This centres the selected row: row 40 at 20 pixels a row in a 300-pixel window
            // scrolls to 800 - 150 = 650. Rows near the top clamp the scroll to 0.
            ImGui::SetScrollY(std::max(0.f, static_cast<float>(Selected) * row - ImGui::GetWindowHeight() / 2));
            ScrollToSelected = false;
        }
        ImGuiListClipper clipper;
        // The clipper draws only the rows in view, so a long event list costs only the visible
        // rows.
        clipper.Begin(static_cast<int>(Shown.size()), row);
        while (clipper.Step())
            for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                const watch::Event& e = *Shown[static_cast<size_t>(i)];
                char text[128];
                // The "##%d" suffix keeps each Selectable's ImGui ID unique when two events read
                // the same.
                std::snprintf(text, sizeof text, "%3d %4d  %-13s %s##%d", e.At.Line, e.At.Clock, watch::Word(e.Kind),
                              PcText(e, session.Profiler()).c_str(), i);
                ImGui::PushStyleColor(ImGuiCol_Text, Groups[GroupOf(e)].Colour);
                if (ImGui::Selectable(text, i == Selected))
                    Selected = i;
                ImGui::PopStyleColor();
                // The selected event is noted only while its row is in view, because only rows the
                // clipper draws reach this line.
                if (i == Selected)
                    Picked.Note(Headline(e));
            }
        ImGui::EndChild();
    }

    bool On[GroupCount] = {true, true, true, true, true, true, true, true, true};
    bool Previous = false;
    std::vector<const watch::Event*> Shown;
    int Selected = -1;  // in Shown
    bool ScrollToSelected = false;
    // Starting at -1 makes the first record always count as a new frame.
    int ShownFrame = -1;
    TraceLine Readout{"readout"}, Layout{"layout"}, Picked{"selected"};
};

}  // namespace

std::unique_ptr<TabView> MakeEventsView() { return std::make_unique<EventsView>(); }

}  // namespace display
