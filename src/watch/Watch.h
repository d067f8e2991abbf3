// Watching a replay from inside its frames: the event recorder, the raster
// table of each displayed line, the 68000's profile by function, and their
// JSON (events, Chrome trace events, lines, profile). Every one is a
// machine::Watcher; several watch at once through a Fan. Pure: text goes to
// a sink the caller writes where it likes.
#pragma once

#include "image/Image.h"
#include "machine/Watcher.h"
#include "vdp/Colour.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace watch {

// Where written text goes: false when it could not be written.
using Sink = std::function<bool(std::string_view text)>;

// Several watchers behind one pointer, called in order.
class Fan : public machine::Watcher {
public:
    void Add(machine::Watcher* watcher)
    {
        watchers_.push_back(watcher);
        if (watcher->WatchesInstructions())
            instructions_.push_back(watcher);
    }
    bool WatchesInstructions() const override { return !instructions_.empty(); }
    machine::Watcher* InstructionTarget() override
    {
        return instructions_.size() == 1 ? instructions_[0]->InstructionTarget()
               : WatchesInstructions()   ? this
                                         : nullptr;
    }
    // The one watcher, itself for several, null for none.
    machine::Watcher* Door();

    void Port(const machine::Where& w, const machine::PortEvent& e) override;
    void DmaStart(const machine::Where& w, const machine::DmaEvent& e) override;
    void DmaEnd(const machine::Where& w, const machine::DmaEvent& e) override;
    void Raised(const machine::Where& w, machine::Interrupt i, int level) override;
    void Taken(const machine::Where& w, machine::Interrupt i, int level) override;
    void Returned(const machine::Where& w) override;
    void Z80Bus(const machine::Where& w, machine::Z80Line line, bool value) override;
    void PadRead(const machine::Where& w, int port, uint8_t value) override;
    void YmWrite(const machine::Where& w, int port, uint8_t value) override;
    void YmRead(const machine::Where& w, int port, uint8_t status) override;
    void Held(const machine::Where& w, machine::Hold hold, int64_t clocks) override;
    void Z80Bank(const machine::Where& w, uint32_t bank, uint8_t value) override;
    void Z80Window(const machine::Where& w, uint32_t address, uint8_t value, bool write) override;
    void Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t cycles) override;
    void LineDrawn(const machine::Where& w, const vdp::VdpState& chip) override;
    void LineColours(const machine::Where& w, const std::array<uint16_t, 64>& cram, bool full) override;
    void FrameEnd(const machine::Where& end) override;

private:
    std::vector<machine::Watcher*> watchers_;
    std::vector<machine::Watcher*> instructions_;  // those that want Instruction
};

// ---- Events (Recorder.cpp) ----

enum class EventKind : uint8_t {
    Register,     // Address: register number, Value: byte
    Command,      // Address: A16-A0, Value: CD5-CD0
    Vram,         // data-port writes by their target: Address, Value
    Cram,         //
    Vsram,        //
    Data,         // a data-port write under a read command (lost): Target, Address, Value
    Read,         // data-port read: Target, Address, Value
    Status,       // Value: the status word
    Hv,           // Value: the HV counter
    Dma,          // Dma: its start; End, Ended: where its last unit moved
    DmaEnd,       // the end of a DMA that started in an earlier frame
    HInt,         // raised (pending)
    VInt,         //
    HIntTaken,    // the 68000 took it
    VIntTaken,    //
    Rte,          // RTE of a handler taken: its end
    Z80Bus,       // Target: the machine::Z80Line, Value: bus held (grant read) or 1
    Pad,          // Target: port 1-3, Value: the byte read
    Ym,           // Target: port 0-3, Value: the byte written, Address: the register (0x100 + for part II)
    FifoWait,     // Value: master clocks the 68000 waited for a FIFO entry
    Z80Int,       // the Z80's INT asserted (with the V-interrupt)
    Z80IntTaken,  // the Z80 took it
    Z80Bank,      // Address: the window's new 68000 base, Value: the byte written
    Z80Window,    // Address: the 68000 address, Value: the byte, Target: 1 for a write
    YmBusy,       // status reads that found the YM2612 busy (bit 7), from the first to the
                  // first that did not: Target: port, Value: reads, End: where it ended, when Ended
};
// The kind's word in the JSON: "register", "vram", "hint-taken", ...
const char* Word(EventKind kind);
// A DMA kind's word: "vram", "cram", "vsram", "fill", "copy".
const char* Word(machine::DmaKind kind);
// A Z80 line's word: "request", "release", "reset", "run", "grant-read".
const char* Word(machine::Z80Line line);

struct Event {
    machine::Where At;
    EventKind Kind = EventKind::Register;
    uint8_t Target = 0;
    uint32_t Address = 0;
    uint32_t Value = 0;
    machine::DmaEvent Dma;  // Dma, DmaEnd
    machine::Where End;     // Dma, YmBusy: where it ended, when Ended
    bool Ended = false;
};

// Records each frame's events and hands them to the frame sink as the frame
// ends (frame 0, the lines run out before the first frame, is not kept).
class Recorder : public machine::Watcher {
public:
    // end: where the frame's last active line ended (end.Frame: the frame).
    using FrameSink = std::function<void(const machine::Where& end, std::span<const Event> events)>;
    explicit Recorder(FrameSink sink) : sink_(std::move(sink)) {}

    void Port(const machine::Where& w, const machine::PortEvent& e) override;
    void DmaStart(const machine::Where& w, const machine::DmaEvent& e) override;
    void DmaEnd(const machine::Where& w, const machine::DmaEvent& e) override;
    void Raised(const machine::Where& w, machine::Interrupt i, int level) override;
    void Taken(const machine::Where& w, machine::Interrupt i, int level) override;
    void Returned(const machine::Where& w) override;
    void Z80Bus(const machine::Where& w, machine::Z80Line line, bool value) override;
    void PadRead(const machine::Where& w, int port, uint8_t value) override;
    void YmWrite(const machine::Where& w, int port, uint8_t value) override;
    void YmRead(const machine::Where& w, int port, uint8_t status) override;
    void Held(const machine::Where& w, machine::Hold hold, int64_t clocks) override;
    void Z80Bank(const machine::Where& w, uint32_t bank, uint8_t value) override;
    void Z80Window(const machine::Where& w, uint32_t address, uint8_t value, bool write) override;
    void FrameEnd(const machine::Where& end) override;

private:
    void Add(const Event& event);
    void EndBusy(const machine::Where& w);  // the wait the CPU of w is in ends at w
    FrameSink sink_;
    std::vector<Event> events_;
    static constexpr size_t None = SIZE_MAX;
    size_t openDma_ = None;                       // index in events_ of the DMA still running
    int handlers_ = 0;                            // interrupt handlers entered and not yet left
    std::array<uint8_t, 2> ymRegister_{};         // the YM2612's latched register, part I and II
    std::array<size_t, 2> openBusy_{None, None};  // the busy wait each CPU is in (68000, Z80)
};

// One event as JSON: {"line", "clock", "kind", "pc", ...} (README.md).
nlohmann::json EventJson(const Event& event);

// {"frames": [{"frame": N, "events": [...]}, ...]} written frame by frame.
class EventsFile {
public:
    explicit EventsFile(Sink sink) : sink_(std::move(sink)) {}
    void Frame(const machine::Where& end, std::span<const Event> events);
    bool Finish();  // false when any write failed

private:
    Sink sink_;
    bool first_ = true, good_ = true;
};

// Chrome trace-event JSON ({"traceEvents": [...]}) written frame by frame:
// a track per source (68000, Z80, DMA, VDP), timestamps in microseconds of
// the console's master clock (clocksPerSecond).
class TraceFile {
public:
    TraceFile(Sink sink, double clocksPerSecond);
    void Frame(const machine::Where& end, std::span<const Event> events);
    bool Finish();

private:
    void Put(const nlohmann::json& event);
    double Micros(int64_t clock) const { return static_cast<double>(clock) * 1e6 / clocksPerSecond_; }
    Sink sink_;
    double clocksPerSecond_;
    bool first_ = true, good_ = true;
    int64_t frameStart_ = -1;
};

// ---- The raster table (Lines.cpp) ----

// A displayed line as the chip took it: the registers, both planes'
// H-scroll, VSRAM, the window's columns and CRAM.
struct LineRow {
    int Line = 0;
    std::array<uint8_t, 24> Registers{};
    uint16_t HScrollA = 0, HScrollB = 0;
    std::array<uint16_t, 40> Vsram{};
    int WindowStart = 0, WindowEnd = 0;  // 2-cell columns [start, end)
    std::array<uint16_t, 64> Cram{};
    bool FullColour = true;
};

// Rows of each frame's displayed lines, handed to the sink at the frame's end.
class LineTable : public machine::Watcher {
public:
    using FrameSink = std::function<void(int frame, std::span<const LineRow> rows)>;
    explicit LineTable(FrameSink sink) : sink_(std::move(sink)) {}
    void LineDrawn(const machine::Where& w, const vdp::VdpState& chip) override;
    void LineColours(const machine::Where& w, const std::array<uint16_t, 64>& cram, bool full) override;
    void FrameEnd(const machine::Where& end) override;

private:
    LineRow& RowOf(int line);
    FrameSink sink_;
    std::vector<LineRow> rows_;
};

nlohmann::json LineJson(const LineRow& row);
// {"frames": [{"frame": N, "lines": [...]}]} written frame by frame.
class LinesFile {
public:
    explicit LinesFile(Sink sink) : sink_(std::move(sink)) {}
    void Frame(int frame, std::span<const LineRow> rows);
    bool Finish();

private:
    Sink sink_;
    bool first_ = true, good_ = true;
    std::string text_;  // a frame's, its room kept
};

// The raster table as a picture (LinesPicture.cpp): a row of pixels a
// displayed line; from the left, strips with a black gap between them: the
// backdrop (reg 7), the 64 CRAM colours, plane A's and B's H-scroll, plane
// A's and B's V-scroll (VSRAM words 0, 1) as bars of the 10-bit value over
// the strip's width (its end marked: A blue, B orange), and the 24
// registers, lit yellow where one differs from the line above.
struct LinesPictureLayout {
    static constexpr int BackdropWidth = 8, CramCell = 2, ScrollWidth = 128, RegisterCell = 4, GapWidth = 2;
    static constexpr int Backdrop = 0;
    static constexpr int Cram = Backdrop + BackdropWidth + GapWidth;
    static constexpr int HScrollA = Cram + 64 * CramCell + GapWidth;
    static constexpr int HScrollB = HScrollA + ScrollWidth + GapWidth;
    static constexpr int VScrollA = HScrollB + ScrollWidth + GapWidth;
    static constexpr int VScrollB = VScrollA + ScrollWidth + GapWidth;
    static constexpr int Registers = VScrollB + ScrollWidth + GapWidth;
    static constexpr int Width = Registers + 24 * RegisterCell;
};
picture::RgbaImage LinesPicture(std::span<const LineRow> rows, const vdp::ColourRamp& ramp = vdp::LinearRamp);

// ---- The profile (Profile.cpp, Symbols.cpp) ----

struct Symbol {
    uint32_t Start = 0;
    std::string Name;
};
// Function starts from an nm-style list ("ADDRESS TYPE NAME" or
// "ADDRESS NAME" a line, hex with or without 0x: SGDK's symbol.txt) or a
// 68000 ELF file's symbol table, sorted by address. false with error when
// the bytes are neither.
bool ReadSymbols(std::span<const uint8_t> bytes, std::vector<Symbol>& symbols, std::string& error);

// The start of the function pc falls in: the nearest symbol at or below it
// (0 below the first); without symbols, pc itself.
uint32_t FunctionStart(const std::vector<Symbol>& symbols, uint32_t pc);
// The symbol starting there, or the address as 0x%06X.
std::string FunctionName(const std::vector<Symbol>& symbols, uint32_t start);

// The 68000's cycles of a frame by function, waiting apart.
struct FrameProfile {
    int Frame = 0;
    int64_t Cycles = 0;                               // the frame's 68000 cycles: functions + waits
    std::unordered_map<uint32_t, int64_t> Functions;  // by start address
    int64_t Stop = 0;                                 // stopped (STOP) until an interrupt
    int64_t Poll = 0;                                 // a short loop going round with registers unchanged
    int64_t Dma = 0;                                  // held off the bus by a 68000-to-VDP DMA
    int64_t Fifo = 0;                                 // held for a FIFO entry
    int64_t Busy() const { return Cycles - Stop - Poll - Dma - Fifo; }
};

class Profiler : public machine::Watcher {
public:
    using FrameSink = std::function<void(const FrameProfile& frame)>;
    // symbols sorted by Start; none: each PC counts alone.
    Profiler(std::vector<Symbol> symbols, FrameSink sink);
    void Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t cycles) override;
    bool WatchesInstructions() const override { return true; }
    void Held(const machine::Where& w, machine::Hold hold, int64_t clocks) override;
    void Taken(const machine::Where& w, machine::Interrupt i, int level) override;
    void FrameEnd(const machine::Where& end) override;
    // The function start pc falls in.
    uint32_t FunctionOf(uint32_t pc) const;
    const std::vector<Symbol>& Symbols() const { return symbols_; }

private:
    void Close(int64_t cycles);
    int64_t& CyclesOf(uint32_t pc);
    int64_t& PcCount(uint32_t pc);
    void GatherPcCounts();
    static constexpr size_t PcPage = 128;  // words of 68000 space a page
    using PcCounts = std::array<int64_t, PcPage>;
    std::vector<std::unique_ptr<PcCounts>> pcPages_;
    std::vector<bool> touched_ = std::vector<bool>(0x1000000 / (2 * PcPage));
    std::vector<size_t> touchedPages_;
    size_t lastPage_ = SIZE_MAX;  // the page met last, touched this frame
    PcCounts* lastCounts_ = nullptr;
    std::vector<Symbol> symbols_;
    // The function the last instruction fell in: [from, to) and its count.
    uint32_t cachedFrom_ = 1, cachedTo_ = 0;
    int64_t* cached_ = nullptr;
    FrameSink sink_;
    FrameProfile frame_;
    bool started_ = false;
    uint32_t pc_ = 0;
    uint16_t opcode_ = 0;
    int64_t last_ = 0;                    // cycles where the instruction at pc_ started
    int64_t heldDma_ = 0, heldFifo_ = 0;  // cycles held within it
    // A short backward loop: its head, the registers there, and the cycles
    // each instruction of the round since added to its function.
    uint32_t loopPc_ = UINT32_MAX;
    m68k::Registers loopRegisters_;
    struct Part {
        int64_t* Counter = nullptr;
        int64_t Cycles = 0;
    };
    std::array<Part, 16> round_{};
    size_t roundParts_ = SIZE_MAX;  // past round_.size(): no round to count
};

// {"frames": [{"frame", "cycles", "busy", "busy_percent", "waiting": {...},
// "functions": [{"name", "start", "cycles"}]}]} written frame by frame.
class ProfileFile {
public:
    ProfileFile(Sink sink, const Profiler& profiler) : sink_(std::move(sink)), profiler_(profiler) {}
    void Frame(const FrameProfile& frame);
    bool Finish();

private:
    Sink sink_;
    const Profiler& profiler_;
    bool first_ = true, good_ = true;
};
nlohmann::json ProfileJson(const FrameProfile& frame, const Profiler& profiler);

// The 68000's cycles of the whole run by call path (Folded.cpp), as
// flame-graph tools read them: a line "outer;inner;leaf CYCLES" a path.
// A shadow call stack follows JSR and BSR (the callee's function is pushed
// under the path of the call, with the stack pointer holding its return
// address) and RTS, RTR and RTE (frames entered below the stack pointer
// they leave are popped); an interrupt taken starts a path of its own,
// "[hint]" or "[vint]" and then its handler. Cycles
// stopped, held by DMA or for a FIFO entry end their path in "[stop]",
// "[dma]", "[fifo]"; a polling loop counts in its function. Without
// symbols a function is named by its entry's address (that of the call's
// target or the handler), and code entered by neither counts as "[root]".
class CallStacks : public machine::Watcher {
public:
    explicit CallStacks(std::vector<Symbol> symbols);
    void Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t cycles) override;
    bool WatchesInstructions() const override { return true; }
    void Held(const machine::Where& w, machine::Hold hold, int64_t clocks) override;
    void Taken(const machine::Where& w, machine::Interrupt i, int level) override;
    void FrameEnd(const machine::Where& end) override;
    // The paths in their text order, each once.
    std::string Folded() const;
    int64_t Total() const;  // the cycles of every path
    size_t Depth() const { return stack_.size(); }

private:
    struct Node {
        uint32_t Parent = 0, Function = 0;
        int64_t Cycles = 0;
    };
    struct Frame {
        uint32_t Node = 0, Sp = 0;
    };
    uint32_t Child(uint32_t parent, uint32_t function);
    uint32_t LeafAt(uint32_t pc);
    // A frame under parent; its node (parent when the stack is full).
    uint32_t Push(uint32_t parent, uint32_t function, uint32_t sp);
    std::string FrameName(uint32_t function) const;
    std::vector<Symbol> symbols_;
    std::vector<Node> nodes_;  // 0: the root, no function
    std::unordered_map<uint64_t, uint32_t> children_;
    std::vector<Frame> stack_;
    std::optional<machine::Interrupt> interrupt_;  // taken: its handler starts next
    uint32_t leaf_ = 0;                            // the path of the instruction running
    uint16_t opcode_ = 0;
    bool started_ = false;
    int64_t last_ = 0, heldDma_ = 0, heldFifo_ = 0;
};

}  // namespace watch
