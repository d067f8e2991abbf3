// The 68000's cycles by function, frame by frame, with its waits apart.
#include "watch/Watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace watch {

namespace {

constexpr uint16_t StopOpcode = 0x4E72;
// A jump back by at most this many bytes closes a loop short enough to be a
// polling loop when it goes round with the registers unchanged.
constexpr uint32_t ShortLoopBytes = 32;

bool SameRegisters(const m68k::Registers& a, const m68k::Registers& b)
{
    return std::equal(std::begin(a.D), std::end(a.D), std::begin(b.D)) &&
           std::equal(std::begin(a.A), std::end(a.A), std::begin(b.A)) && a.Sr == b.Sr;
}

}  // namespace

Profiler::Profiler(std::vector<Symbol> symbols, FrameSink sink) : symbols_(std::move(symbols)), sink_(std::move(sink))
{}

uint32_t FunctionStart(const std::vector<Symbol>& symbols, uint32_t pc)
{
    auto it =
        std::upper_bound(symbols.begin(), symbols.end(), pc, [](uint32_t p, const Symbol& s) { return p < s.Start; });
    if (it == symbols.begin())
        return symbols.empty() ? pc : 0;
    return std::prev(it)->Start;
}

std::string FunctionName(const std::vector<Symbol>& symbols, uint32_t start)
{
    auto it = std::lower_bound(symbols.begin(), symbols.end(), start,
                               [](const Symbol& s, uint32_t a) { return s.Start < a; });
    if (it != symbols.end() && it->Start == start)
        return it->Name;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%06X", start);
    return hex;
}

uint32_t Profiler::FunctionOf(uint32_t pc) const { return FunctionStart(symbols_, pc); }

// The count of pc's function this frame: the last one's again while the
// PCs stay in it.
int64_t& Profiler::CyclesOf(uint32_t pc)
{
    if (pc >= cachedFrom_ && pc < cachedTo_)
        return *cached_;
    if (symbols_.empty())
        return PcCount(pc);
    const uint32_t start = FunctionOf(pc);
    auto next =
        std::upper_bound(symbols_.begin(), symbols_.end(), pc, [](uint32_t p, const Symbol& s) { return p < s.Start; });
    cachedFrom_ = symbols_.empty() ? pc : start;
    cachedTo_ = symbols_.empty() ? pc + 1 : next == symbols_.end() ? UINT32_MAX : next->Start;
    cached_ = &frame_.Functions[start];
    return *cached_;
}

// Without symbols each PC counts alone: in pages of PcPage words made as
// they are met, gathered into the frame's table at its end.
int64_t& Profiler::PcCount(uint32_t pc)
{
    const size_t page = (pc & 0xFFFFFF) / (2 * PcPage);
    if (page == lastPage_)
        return (*lastCounts_)[(pc >> 1) % PcPage];
    if (pcPages_.empty())
        pcPages_.resize(0x1000000 / (2 * PcPage));
    std::unique_ptr<PcCounts>& counts = pcPages_[page];
    if (!counts) {
        counts = std::make_unique<PcCounts>();
        counts->fill(0);
    }
    if (!touched_[page]) {
        touched_[page] = true;
        touchedPages_.push_back(page);
    }
    lastPage_ = page;
    lastCounts_ = counts.get();
    return (*counts)[(pc >> 1) % PcPage];
}

void Profiler::GatherPcCounts()
{
    for (const size_t page : touchedPages_) {
        PcCounts& counts = *pcPages_[page];
        for (size_t i = 0; i < PcPage; ++i)
            if (counts[i] != 0) {
                frame_.Functions[static_cast<uint32_t>((page * PcPage + i) * 2)] += counts[i];
                counts[i] = 0;
            }
        touched_[page] = false;
    }
    touchedPages_.clear();
    lastPage_ = SIZE_MAX;
}

// The cycles from the instruction at pc_ to cycles: the function's, less
// what it was held or stopped.
void Profiler::Close(int64_t cycles)
{
    int64_t spent = cycles - last_;
    last_ = cycles;
    if (spent <= 0)
        return;
    frame_.Cycles += spent;
    const int64_t dma = std::min(heldDma_, spent);
    const int64_t fifo = std::min(heldFifo_, spent - dma);
    heldDma_ -= dma;
    heldFifo_ -= fifo;
    frame_.Dma += dma;
    frame_.Fifo += fifo;
    spent -= dma + fifo;
    if (opcode_ == StopOpcode)
        frame_.Stop += spent;
    else {
        int64_t& function = CyclesOf(pc_);
        function += spent;
        // Kept for the loop's round, while it is short enough to be one.
        if (roundParts_ < round_.size())
            round_[roundParts_++] = {&function, spent};
        else
            roundParts_ = SIZE_MAX;
    }
}

void Profiler::Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t at)
{
    const int64_t cycles = at / machine::M68kDivider;
    if (started_)
        Close(cycles);
    else
        last_ = cycles;
    started_ = true;
    // Back to the head of a short loop: a round with nothing changed in the
    // registers was spent polling (a V counter, a flag in RAM).
    if (pc <= pc_ && pc_ - pc <= ShortLoopBytes) {
        const m68k::Registers now = cpu.GetRegisters();
        if (pc == loopPc_ && roundParts_ != SIZE_MAX && SameRegisters(now, loopRegisters_))
            for (size_t i = 0; i < roundParts_; ++i) {
                *round_[i].Counter -= round_[i].Cycles;
                frame_.Poll += round_[i].Cycles;
            }
        loopPc_ = pc;
        loopRegisters_ = now;
        roundParts_ = 0;
    }
    pc_ = pc;
    opcode_ = opcode;
}

void Profiler::Held(const machine::Where&, machine::Hold hold, int64_t clocks)
{
    (hold == machine::Hold::Dma ? heldDma_ : heldFifo_) += machine::ClocksToM68k(clocks);
}

// An interrupt breaks a loop's round: the handler's cycles are its own.
void Profiler::Taken(const machine::Where&, machine::Interrupt interrupt, int)
{
    if (interrupt == machine::Interrupt::Z80)
        return;
    loopPc_ = UINT32_MAX;
    roundParts_ = SIZE_MAX;
}

void Profiler::FrameEnd(const machine::Where& end)
{
    // The frame ends at this master clock: its cycles up to it.
    if (started_)
        Close(end.At / machine::M68kDivider);
    frame_.Frame = end.Frame;
    GatherPcCounts();
    if (end.Frame > 0 && sink_)
        sink_(frame_);
    // A new frame keeping the table's room.
    frame_.Functions.clear();
    auto functions = std::move(frame_.Functions);
    frame_ = {};
    frame_.Functions = std::move(functions);
    cachedFrom_ = 1;
    cachedTo_ = 0;
    loopPc_ = UINT32_MAX;
    roundParts_ = SIZE_MAX;
}

namespace {

// The functions with cycles, the most first (by address where equal).
std::vector<std::pair<uint32_t, int64_t>> ByCycles(const FrameProfile& frame)
{
    std::vector<std::pair<uint32_t, int64_t>> sorted(frame.Functions.begin(), frame.Functions.end());
    std::erase_if(sorted, [](const auto& f) { return f.second == 0; });
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return sorted;
}

// The symbol's name, or the address in hex.
std::string NameOf(const Profiler& profiler, uint32_t start) { return FunctionName(profiler.Symbols(), start); }

double BusyPercent(const FrameProfile& frame)
{
    const double percent =
        frame.Cycles ? 100.0 * static_cast<double>(frame.Busy()) / static_cast<double>(frame.Cycles) : 0.0;
    return std::round(percent * 10) / 10;
}

}  // namespace

nlohmann::json ProfileJson(const FrameProfile& frame, const Profiler& profiler)
{
    nlohmann::json functions = nlohmann::json::array();
    for (const auto& [start, cycles] : ByCycles(frame))
        functions.push_back({{"name", NameOf(profiler, start)}, {"start", start}, {"cycles", cycles}});
    return {{"frame", frame.Frame},
            {"cycles", frame.Cycles},
            {"busy", frame.Busy()},
            {"busy_percent", BusyPercent(frame)},
            {"waiting", {{"stop", frame.Stop}, {"poll", frame.Poll}, {"dma", frame.Dma}, {"fifo", frame.Fifo}}},
            {"functions", functions}};
}

// As ProfileJson gives it, written straight: without symbols a frame has
// an entry for each PC.
void ProfileFile::Frame(const FrameProfile& frame)
{
    std::string text = first_ ? "{\"frames\": [\n" : ",\n";
    first_ = false;
    char head[400];
    std::snprintf(head, sizeof head,
                  "{\"frame\":%d,\"cycles\":%lld,\"busy\":%lld,\"busy_percent\":%.1f,\"waiting\":{\"stop\":%lld,"
                  "\"poll\":%lld,\"dma\":%lld,\"fifo\":%lld},\"functions\":[",
                  frame.Frame, static_cast<long long>(frame.Cycles), static_cast<long long>(frame.Busy()),
                  BusyPercent(frame), static_cast<long long>(frame.Stop), static_cast<long long>(frame.Poll),
                  static_cast<long long>(frame.Dma), static_cast<long long>(frame.Fifo));
    text += head;
    bool first = true;
    for (const auto& [start, cycles] : ByCycles(frame)) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, ",\"start\":%u,\"cycles\":%lld}", start, static_cast<long long>(cycles));
        text += first ? "{\"name\":" : ",{\"name\":";
        text += nlohmann::json(NameOf(profiler_, start)).dump();
        text += numbers;
        first = false;
    }
    text += "]}";
    good_ = sink_(text) && good_;
}

bool ProfileFile::Finish()
{
    good_ = sink_(first_ ? "{\"frames\": []}\n" : "\n]}\n") && good_;
    return good_;
}

}  // namespace watch
