// The raster table: each displayed line as the renderer took it.
#include "vdp/Line.h"
#include "watch/Watch.h"

#include <algorithm>
#include <charconv>

namespace watch {

LineRow& LineTable::RowOf(int line)
{
    // Lines come in order: the last row, or a new one.
    if (!rows_.empty() && rows_.back().Line == line)
        return rows_.back();
    auto it = std::find_if(rows_.begin(), rows_.end(), [line](const LineRow& r) { return r.Line == line; });
    if (it != rows_.end())
        return *it;
    rows_.push_back({});
    rows_.back().Line = line;
    return rows_.back();
}

void LineTable::LineDrawn(const machine::Where& w, const vdp::VdpState& chip)
{
    if (w.Frame <= 0)
        return;
    // Drawn again early in the line: the later take is the one shown.
    LineRow& row = RowOf(w.Line);
    row.Registers = chip.Regs.Raw;
    row.HScrollA = vdp::HScrollWord(chip, w.Line, 0);
    row.HScrollB = vdp::HScrollWord(chip, w.Line, 1);
    std::copy_n(chip.Vsram.begin(), row.Vsram.size(), row.Vsram.begin());
    const vdp::WindowSpan span = vdp::GetWindowSpan(chip, w.Line);
    row.WindowStart = span.Start;
    row.WindowEnd = span.End;
}

void LineTable::LineColours(const machine::Where& w, const std::array<uint16_t, 64>& cram, bool full)
{
    if (w.Frame <= 0)
        return;
    LineRow& row = RowOf(w.Line);
    row.Cram = cram;
    row.FullColour = full;
}

void LineTable::FrameEnd(const machine::Where& end)
{
    if (end.Frame > 0 && sink_)
        sink_(end.Frame, rows_);
    rows_.clear();
}

nlohmann::json LineJson(const LineRow& row)
{
    return {{"line", row.Line},
            {"registers", row.Registers},
            {"hscroll", {row.HScrollA, row.HScrollB}},
            {"vsram", row.Vsram},
            {"window", {{"start", row.WindowStart}, {"end", row.WindowEnd}}},
            {"cram", row.Cram},
            {"full_colour", row.FullColour}};
}

namespace {

// Text written straight into room made beforehand: a frame has some 30000
// numbers, too many for a string's append each.
struct Writer {
    char* At;
    void Text(std::string_view text)
    {
        std::copy(text.begin(), text.end(), At);
        At += text.size();
    }
    void Number(long value) { At = std::to_chars(At, At + 24, value).ptr; }
    template <typename Array> void Numbers(const Array& values)
    {
        *At++ = '[';
        for (size_t i = 0; i < values.size(); ++i) {
            if (i)
                *At++ = ',';
            Number(static_cast<long>(values[i]));
        }
        *At++ = ']';
    }
};

// The most a row takes: its keys and 131 numbers of at most 11 characters
// with their commas.
constexpr size_t RowRoom = 128 + 131 * 12;

// The row as LineJson gives it.
void AppendRow(Writer& out, const LineRow& row)
{
    out.Text("{\"line\":");
    out.Number(row.Line);
    out.Text(",\"registers\":");
    out.Numbers(row.Registers);
    out.Text(",\"hscroll\":[");
    out.Number(row.HScrollA);
    out.Text(",");
    out.Number(row.HScrollB);
    out.Text("],\"vsram\":");
    out.Numbers(row.Vsram);
    out.Text(",\"window\":{\"start\":");
    out.Number(row.WindowStart);
    out.Text(",\"end\":");
    out.Number(row.WindowEnd);
    out.Text("},\"cram\":");
    out.Numbers(row.Cram);
    out.Text(row.FullColour ? ",\"full_colour\":true}" : ",\"full_colour\":false}");
}

}  // namespace

void LinesFile::Frame(int frame, std::span<const LineRow> rows)
{
    text_.clear();
    text_ += first_ ? "{\"frames\": [\n" : ",\n";
    first_ = false;
    text_ += "{\"frame\": " + std::to_string(frame) + ", \"lines\": [";
    const size_t head = text_.size();
    text_.resize(head + rows.size() * (RowRoom + 4) + 4);
    Writer out{text_.data() + head};
    for (size_t i = 0; i < rows.size(); ++i) {
        out.Text(i ? ",\n  " : "\n  ");
        AppendRow(out, rows[i]);
    }
    out.Text("]}");
    text_.resize(static_cast<size_t>(out.At - text_.data()));
    good_ = sink_(text_) && good_;
}

bool LinesFile::Finish()
{
    good_ = sink_(first_ ? "{\"frames\": []}\n" : "\n]}\n") && good_;
    return good_;
}

}  // namespace watch
