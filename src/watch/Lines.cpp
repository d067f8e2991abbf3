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

void Number(std::string& out, long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
}

template <typename Array> void Numbers(std::string& out, const Array& values)
{
    out += '[';
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        Number(out, static_cast<long>(values[i]));
    }
    out += ']';
}

// The row as LineJson gives it, written straight: a frame has some 30000
// numbers.
void AppendRow(std::string& out, const LineRow& row)
{
    out += "{\"line\":";
    Number(out, row.Line);
    out += ",\"registers\":";
    Numbers(out, row.Registers);
    out += ",\"hscroll\":[";
    Number(out, row.HScrollA);
    out += ',';
    Number(out, row.HScrollB);
    out += "],\"vsram\":";
    Numbers(out, row.Vsram);
    out += ",\"window\":{\"start\":";
    Number(out, row.WindowStart);
    out += ",\"end\":";
    Number(out, row.WindowEnd);
    out += "},\"cram\":";
    Numbers(out, row.Cram);
    out += row.FullColour ? ",\"full_colour\":true}" : ",\"full_colour\":false}";
}

}  // namespace

void LinesFile::Frame(int frame, std::span<const LineRow> rows)
{
    text_.clear();
    text_ += first_ ? "{\"frames\": [\n" : ",\n";
    first_ = false;
    text_ += "{\"frame\": " + std::to_string(frame) + ", \"lines\": [";
    for (size_t i = 0; i < rows.size(); ++i) {
        text_ += i ? ",\n  " : "\n  ";
        AppendRow(text_, rows[i]);
    }
    text_ += "]}";
    good_ = sink_(text_) && good_;
}

bool LinesFile::Finish()
{
    good_ = sink_(first_ ? "{\"frames\": []}\n" : "\n]}\n") && good_;
    return good_;
}

}  // namespace watch
