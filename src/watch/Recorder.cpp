/*
 * Fans machine callbacks out to several watchers, records them as per-frame events, and writes
 * those events as JSON. Fan forwards each callback to every added watcher in order, except
 * Instruction, which goes only to those that asked for instructions. Recorder turns callbacks into
 * Event records for the running frame and drops anything from frame 0 or earlier. It pairs a DMA's
 * start with its end, and a YM2612 busy wait's first read with its last, by holding their index
 * into events_. At FrameEnd it hands the list to its sink and clears it. EventsFile writes each
 * handed frame as one piece of a single JSON document, through AppendEvent or EventJson, and
 * Finish closes that document.
 */
#include "watch/Watch.h"

#include <charconv>
#include <cstdio>

namespace watch {

using machine::Where;

machine::Watcher* Fan::Door()
{
    if (watchers_.empty())
        return nullptr;
    // One watcher is handed out directly so the caller's calls skip this loop; with several, the
    // Fan itself stands in for them all.
    return watchers_.size() == 1 ? watchers_[0] : this;
}

void Fan::Port(const Where& w, const machine::PortEvent& e)
{
    for (machine::Watcher* x : watchers_)
        x->Port(w, e);
}
void Fan::DmaStart(const Where& w, const machine::DmaEvent& e)
{
    for (machine::Watcher* x : watchers_)
        x->DmaStart(w, e);
}
void Fan::DmaEnd(const Where& w, const machine::DmaEvent& e)
{
    for (machine::Watcher* x : watchers_)
        x->DmaEnd(w, e);
}
void Fan::Raised(const Where& w, machine::Interrupt i, int level)
{
    for (machine::Watcher* x : watchers_)
        x->Raised(w, i, level);
}
void Fan::Taken(const Where& w, machine::Interrupt i, int level)
{
    for (machine::Watcher* x : watchers_)
        x->Taken(w, i, level);
}
void Fan::Returned(const Where& w)
{
    for (machine::Watcher* x : watchers_)
        x->Returned(w);
}
void Fan::Z80Bus(const Where& w, machine::Z80Line line, bool value)
{
    for (machine::Watcher* x : watchers_)
        x->Z80Bus(w, line, value);
}
void Fan::PadRead(const Where& w, int port, uint8_t value)
{
    for (machine::Watcher* x : watchers_)
        x->PadRead(w, port, value);
}
void Fan::YmWrite(const Where& w, int port, uint8_t value)
{
    for (machine::Watcher* x : watchers_)
        x->YmWrite(w, port, value);
}
void Fan::YmRead(const Where& w, int port, uint8_t status)
{
    for (machine::Watcher* x : watchers_)
        x->YmRead(w, port, status);
}
void Fan::Held(const Where& w, machine::Hold hold, int64_t clocks)
{
    for (machine::Watcher* x : watchers_)
        x->Held(w, hold, clocks);
}
void Fan::Z80Bank(const Where& w, uint32_t bank, uint8_t value)
{
    for (machine::Watcher* x : watchers_)
        x->Z80Bank(w, bank, value);
}
void Fan::Z80Window(const Where& w, uint32_t address, uint8_t value, bool write)
{
    for (machine::Watcher* x : watchers_)
        x->Z80Window(w, address, value, write);
}
void Fan::Instruction(const m68k::Cpu& cpu, uint32_t pc, uint16_t opcode, int64_t cycles)
{
    // Only watchers that reported WatchesInstructions when added get this, so the others pay
    // nothing per instruction.
    for (machine::Watcher* x : instructions_)
        x->Instruction(cpu, pc, opcode, cycles);
}
void Fan::LineDrawn(const Where& w, const vdp::VdpState& chip)
{
    for (machine::Watcher* x : watchers_)
        x->LineDrawn(w, chip);
}
void Fan::LineColours(const Where& w, const std::array<uint16_t, 64>& cram, bool full)
{
    for (machine::Watcher* x : watchers_)
        x->LineColours(w, cram, full);
}
void Fan::FrameEnd(const Where& end)
{
    for (machine::Watcher* x : watchers_)
        x->FrameEnd(end);
}

const char* Word(EventKind kind)
{
    // An EventKind outside these cases yields "?" rather than a null pointer.
    switch (kind) {
    case EventKind::Register: return "register";
    case EventKind::Command: return "command";
    case EventKind::Vram: return "vram";
    case EventKind::Cram: return "cram";
    case EventKind::Vsram: return "vsram";
    case EventKind::Data: return "data";
    case EventKind::Read: return "read";
    case EventKind::Status: return "status";
    case EventKind::Hv: return "hv";
    case EventKind::Dma: return "dma";
    case EventKind::DmaEnd: return "dma-end";
    case EventKind::HInt: return "hint";
    case EventKind::VInt: return "vint";
    case EventKind::HIntTaken: return "hint-taken";
    case EventKind::VIntTaken: return "vint-taken";
    case EventKind::Rte: return "rte";
    case EventKind::Z80Bus: return "z80-bus";
    case EventKind::Pad: return "pad";
    case EventKind::Ym: return "ym";
    case EventKind::FifoWait: return "fifo-wait";
    case EventKind::Z80Int: return "z80-int";
    case EventKind::Z80IntTaken: return "z80-int-taken";
    case EventKind::Z80Bank: return "z80-bank";
    case EventKind::Z80Window: return "z80-window";
    case EventKind::YmBusy: return "ym-busy";
    }
    return "?";
}

const char* Word(machine::DmaKind kind)
{
    switch (kind) {
    case machine::DmaKind::MemoryToVram: return "vram";
    case machine::DmaKind::MemoryToCram: return "cram";
    case machine::DmaKind::MemoryToVsram: return "vsram";
    case machine::DmaKind::Fill: return "fill";
    case machine::DmaKind::Copy: return "copy";
    }
    return "?";
}

const char* Word(machine::Z80Line line)
{
    switch (line) {
    case machine::Z80Line::BusRequest: return "request";
    case machine::Z80Line::BusRelease: return "release";
    case machine::Z80Line::ResetAssert: return "reset";
    case machine::Z80Line::ResetRelease: return "run";
    case machine::Z80Line::BusGrantRead: return "grant-read";
    }
    return "?";
}

namespace {

// CD3-CD0 of a data access: the memory it reaches.
const char* TargetWord(uint8_t code)
{
    // Only the low four bits count: a code of 0x21 masks to 0x1 and gives "vram", while 0x2 or 0x6
    // fall through to "none".
    switch (code & 0x0F) {
    case 0x0:
    case 0x1: return "vram";
    case 0x3:
    case 0x8: return "cram";
    case 0x4:
    case 0x5: return "vsram";
    }
    return "none";
}

EventKind WriteKind(uint8_t code)
{
    // Only codes 0x1, 0x3 and 0x5 name a memory write. Any other target, such as 0x0 or 0x8, makes
    // the write a Data event, so its code and target are written out alongside it.
    switch (code & 0x0F) {
    case 0x1: return EventKind::Vram;
    case 0x3: return EventKind::Cram;
    case 0x5: return EventKind::Vsram;
    }
    return EventKind::Data;
}

// Where, kind, value and target are filled here. Callers set Address, Dma and End themselves when
// the kind needs them.
Event Of(const Where& w, EventKind kind, uint32_t value = 0, uint8_t target = 0)
{
    Event e;
    e.At = w;
    e.Kind = kind;
    e.Value = value;
    e.Target = target;
    return e;
}

}  // namespace

void Recorder::Add(const Event& event)
{
    // Frame 0 and any negative frame are never stored, so every index a caller takes from
    // events_.size() must be taken only when w.Frame > 0.
    if (event.At.Frame > 0)
        events_.push_back(event);
}

void Recorder::Port(const Where& w, const machine::PortEvent& e)
{
    // Register is only a placeholder. The switch below replaces it, and an access outside the
    // listed cases stays Register.
    Event event = Of(w, EventKind::Register, e.Value, e.Target);
    event.Address = e.Address;
    switch (e.Access) {
    case machine::PortAccess::Register: event.Kind = EventKind::Register; break;
    case machine::PortAccess::Command: event.Kind = EventKind::Command; break;
    case machine::PortAccess::DataWrite: event.Kind = WriteKind(e.Target); break;
    case machine::PortAccess::DataRead: event.Kind = EventKind::Read; break;
    case machine::PortAccess::Status: event.Kind = EventKind::Status; break;
    case machine::PortAccess::Hv: event.Kind = EventKind::Hv; break;
    }
    Add(event);
}

void Recorder::DmaStart(const Where& w, const machine::DmaEvent& e)
{
    // events_.size() taken before Add is the index the new event will get. In frame 0 Add drops
    // the event, so None is kept to avoid pointing at a slot that never exists.
    openDma_ = w.Frame > 0 ? events_.size() : None;
    Event event = Of(w, EventKind::Dma);
    event.Dma = e;
    Add(event);
}

void Recorder::DmaEnd(const Where& w, const machine::DmaEvent& e)
{
    // A DMA that started in this frame is closed on its own start event, and no separate event is
    // added. Otherwise, when it started in an earlier frame or in frame 0 (FrameEnd resets
    // openDma_), a DmaEnd event carries the DMA's details.
    if (openDma_ != None) {
        events_[openDma_].End = w;
        events_[openDma_].Ended = true;
        openDma_ = None;
        return;
    }
    Event event = Of(w, EventKind::DmaEnd);
    event.Dma = e;
    Add(event);
}

void Recorder::Raised(const Where& w, machine::Interrupt i, int level)
{
    // Z80 maps to Z80Int and V to VInt. Any other interrupt value is recorded as HInt.
    const EventKind kind = i == machine::Interrupt::Z80 ? EventKind::Z80Int
                           : i == machine::Interrupt::V ? EventKind::VInt
                                                        : EventKind::HInt;
    Add(Of(w, kind, static_cast<uint32_t>(level)));
}

void Recorder::Taken(const Where& w, machine::Interrupt i, int level)
{
    // Z80 interrupts are not counted in handlers_, so Returned never matches an RTE against them.
    if (i == machine::Interrupt::Z80) {
        Add(Of(w, EventKind::Z80IntTaken, static_cast<uint32_t>(level)));
        return;
    }
    // The bool adds 1 only for frames above 0. A handler taken in frame 0 is therefore not
    // counted, and its RTE is dropped by Returned.
    handlers_ += w.Frame > 0;
    Add(Of(w, i == machine::Interrupt::V ? EventKind::VIntTaken : EventKind::HIntTaken, static_cast<uint32_t>(level)));
}

// An RTE after an interrupt was taken: the handler's end.
void Recorder::Returned(const Where& w)
{
    // With no counted handler open, an RTE is ignored. The count never goes below zero.
    if (handlers_ == 0)
        return;
    --handlers_;
    Add(Of(w, EventKind::Rte));
}

void Recorder::Z80Bus(const Where& w, machine::Z80Line line, bool value)
{
    Add(Of(w, EventKind::Z80Bus, value ? 1u : 0u, static_cast<uint8_t>(line)));
}

void Recorder::PadRead(const Where& w, int port, uint8_t value)
{
    Add(Of(w, EventKind::Pad, value, static_cast<uint8_t>(port)));
}

// Ports 0 and 2 latch a register number of part I and II; 1 and 3 write it.
void Recorder::YmWrite(const Where& w, int port, uint8_t value)
{
    // Ports 0 and 1 give part 0, and ports 2 and 3 give part 1. For example, 0x28 latched on port
    // 2 and then a write on port 3 gives Address 1 << 8 | 0x28 = 0x128.
    const size_t part = static_cast<size_t>(port >> 1);
    if ((port & 1) == 0)
        ymRegister_[part] = value;
    Event event = Of(w, EventKind::Ym, value, static_cast<uint8_t>(port));
    event.Address = static_cast<uint32_t>(part << 8 | ymRegister_[part]);
    // A write ends the writer's wait, whether or not it saw the flag drop.
    EndBusy(w);
    Add(event);
}

// Status bit 7 set: a wait begins at the first such read and ends at the
// first read that finds it clear.
void Recorder::YmRead(const Where& w, int port, uint8_t status)
{
    // openBusy_ is indexed by the CPU of w: 0 for the 68000, 1 for the Z80. Each CPU therefore
    // tracks its own wait.
    size_t& open = openBusy_[w.Z80];
    if (!(status & 0x80)) {
        EndBusy(w);
        return;
    }
    // Later busy reads only raise the read count on the open event. Three busy reads followed by a
    // clear one give one YmBusy event with Value 3, ended at the clear read.
    if (open != None) {
        ++events_[open].Value;
        return;
    }
    // No wait is opened in frame 0 or earlier, because Add would drop the event and leave open
    // pointing at nothing.
    if (w.Frame <= 0)
        return;
    open = events_.size();
    Add(Of(w, EventKind::YmBusy, 1, static_cast<uint8_t>(port)));
}

void Recorder::EndBusy(const Where& w)
{
    // Does nothing when the CPU of w has no wait open, so a write or a clear read is harmless
    // then.
    size_t& open = openBusy_[w.Z80];
    if (open == None)
        return;
    events_[open].End = w;
    events_[open].Ended = true;
    open = None;
}

void Recorder::Held(const Where& w, machine::Hold hold, int64_t clocks)
{
    // Only FIFO holds become events. Other Hold kinds are ignored here.
    if (hold == machine::Hold::Fifo)
        Add(Of(w, EventKind::FifoWait, static_cast<uint32_t>(clocks)));
}

void Recorder::Z80Bank(const Where& w, uint32_t bank, uint8_t value)
{
    Event event = Of(w, EventKind::Z80Bank, value);
    event.Address = bank;
    Add(event);
}

void Recorder::Z80Window(const Where& w, uint32_t address, uint8_t value, bool write)
{
    Event event = Of(w, EventKind::Z80Window, value, write ? 1 : 0);
    event.Address = address;
    Add(event);
}

void Recorder::FrameEnd(const Where& end)
{
    // Frame 0's events are discarded without reaching the sink.
    if (end.Frame > 0 && sink_)
        sink_(end, events_);
    // A DMA still running ends in a later frame, as a dma-end event there.
    openDma_ = None;
    // A wait still open goes on as a wait of the next frame, from its next read.
    openBusy_ = {None, None};
    // Clearing empties events_, which invalidates the indices in openDma_ and openBusy_. That is
    // why both are reset above, before this line.
    events_.clear();
}

nlohmann::json EventJson(const Event& e)
{
    // Every event carries these five keys. The switch adds the keys of its kind.
    nlohmann::json j = {{"line", e.At.Line},
                        {"clock", e.At.Clock},
                        {"kind", Word(e.Kind)},
                        {"pc", e.At.Pc},
                        {"cpu", e.At.Z80 ? "z80" : "68000"}};
    switch (e.Kind) {
    case EventKind::Register:
        j["register"] = e.Address;
        j["value"] = e.Value;
        break;
    case EventKind::Command:
        j["address"] = e.Address;
        j["code"] = e.Value;
        break;
    case EventKind::Vram:
    case EventKind::Cram:
    case EventKind::Vsram:
        j["address"] = e.Address;
        j["value"] = e.Value;
        break;
    case EventKind::Data:
    case EventKind::Read:
        // The target word and the raw code are both written, so codes that TargetWord turns into
        // "none" can still be told apart.
        j["target"] = TargetWord(e.Target);
        j["code"] = e.Target;
        j["address"] = e.Address;
        j["value"] = e.Value;
        break;
    case EventKind::Status:
    case EventKind::Hv: j["value"] = e.Value; break;
    case EventKind::Dma:
    case EventKind::DmaEnd:
        j["type"] = Word(e.Dma.Kind);
        j["source"] = e.Dma.Source;
        j["destination"] = e.Dma.Destination;
        j["length"] = e.Dma.Length;
        j["held"] = e.Dma.HeldClocks;
        // The end fields appear only when the DMA finished in the frame where it started.
        if (e.Ended) {
            j["end_line"] = e.End.Line;
            j["end_clock"] = e.End.Clock;
            j["end_frame"] = e.End.Frame;
        }
        break;
    case EventKind::HInt:
    case EventKind::VInt:
    case EventKind::HIntTaken:
    case EventKind::VIntTaken: j["level"] = e.Value; break;
    case EventKind::Rte: break;
    case EventKind::Z80Bus:
        // Target holds the Z80Line cast to a byte by Z80Bus, so it is cast back for its word.
        j["line_state"] = Word(static_cast<machine::Z80Line>(e.Target));
        j["value"] = e.Value;
        break;
    case EventKind::Pad:
        j["port"] = e.Target;
        j["value"] = e.Value;
        break;
    case EventKind::Ym:
        j["port"] = e.Target;
        j["value"] = e.Value;
        // Only odd ports, the data writes, get a register. On even ports the value itself is the
        // register number.
        if (e.Target & 1)
            j["register"] = e.Address;
        break;
    case EventKind::FifoWait: j["clocks"] = e.Value; break;
    case EventKind::Z80Int:
    case EventKind::Z80IntTaken: break;
    case EventKind::Z80Bank:
        j["bank"] = e.Address;
        j["value"] = e.Value;
        break;
    case EventKind::Z80Window:
        j["address"] = e.Address;
        j["value"] = e.Value;
        j["write"] = e.Target != 0;
        break;
    case EventKind::YmBusy:
        j["port"] = e.Target;
        j["reads"] = e.Value;
        if (e.Ended) {
            j["end_line"] = e.End.Line;
            j["end_clock"] = e.End.Clock;
            j["end_frame"] = e.End.Frame;
            // clocks is the difference between the two At positions of the wait's first and last
            // read.
            j["clocks"] = e.End.At - e.At.At;
        }
        break;
    }
    return j;
}

namespace {

// The most frequent events written straight, with their keys in the
// (sorted) order EventJson's dump gives them; the others through EventJson.
struct Straight {
    // None marks a key the event lacks. Every real value written here comes from a 32-bit field,
    // so the one value equal to UINT32_MAX would be taken for an absent key.
    static constexpr uint32_t None = UINT32_MAX;
    uint32_t Address = None, Bank = None, Code = None, Level = None, Port = None, Register = None, Value = None;
    int Write = -1;  // 0 or 1 when the event has the key
};

// The keys beside line, clock, kind, pc and cpu of a kind written straight;
// false for the others.
bool StraightKeys(const Event& e, Straight& k)
{
    // Register, Command, the three memory writes, Z80Window, Status, Hv, Pad, the four H/V
    // interrupt kinds, Rte, the two Z80 interrupt kinds, Ym and Z80Bank are written straight.
    // Data, Read, Dma, DmaEnd, Z80Bus, FifoWait and YmBusy return false.
    switch (e.Kind) {
    case EventKind::Register: k.Register = e.Address, k.Value = e.Value; return true;
    case EventKind::Command: k.Address = e.Address, k.Code = e.Value; return true;
    case EventKind::Vram:
    case EventKind::Cram:
    case EventKind::Vsram:
    case EventKind::Z80Window:
        k.Address = e.Address, k.Value = e.Value;
        if (e.Kind == EventKind::Z80Window)
            k.Write = e.Target != 0;
        return true;
    case EventKind::Status:
    case EventKind::Hv: k.Value = e.Value; return true;
    case EventKind::Pad: k.Port = e.Target, k.Value = e.Value; return true;
    case EventKind::HInt:
    case EventKind::VInt:
    case EventKind::HIntTaken:
    case EventKind::VIntTaken: k.Level = e.Value; return true;
    case EventKind::Rte:
    case EventKind::Z80Int:
    case EventKind::Z80IntTaken: return true;
    case EventKind::Ym:
        k.Port = e.Target, k.Value = e.Value;
        if (e.Target & 1)
            k.Register = e.Address;
        return true;
    case EventKind::Z80Bank: k.Bank = e.Address, k.Value = e.Value; return true;
    default: return false;
    }
}

void AppendEvent(std::string& text, const Event& e)
{
    Straight k;
    if (!StraightKeys(e, k)) {
        text += EventJson(e).dump();
        return;
    }
    // The event is built in a fixed stack buffer, with at as the write position. Each number is
    // given up to 24 characters by to_chars.
    char line[320];
    char* at = line;
    bool first = true;
    // The first key opens the object with '{'. Every later key is preceded by ','.
    auto key = [&](std::string_view name) {
        *at++ = first ? '{' : ',';
        first = false;
        *at++ = '"';
        at = std::copy(name.begin(), name.end(), at);
        *at++ = '"';
        *at++ = ':';
    };
    auto number = [&](std::string_view name, int64_t value) {
        key(name);
        at = std::to_chars(at, at + 24, value).ptr;
    };
    auto string = [&](std::string_view name, std::string_view value) {
        key(name);
        *at++ = '"';
        at = std::copy(value.begin(), value.end(), at);
        *at++ = '"';
    };
    auto optional = [&](std::string_view name, uint32_t value) {
        if (value != Straight::None)
            number(name, value);
    };
    // Keys are written in alphabetical order, which is the order nlohmann::json's default map
    // gives on dump. Both paths therefore produce the same text for an event.
    optional("address", k.Address);
    optional("bank", k.Bank);
    number("clock", e.At.Clock);
    optional("code", k.Code);
    string("cpu", e.At.Z80 ? "z80" : "68000");
    string("kind", Word(e.Kind));
    optional("level", k.Level);
    number("line", e.At.Line);
    number("pc", e.At.Pc);
    optional("port", k.Port);
    optional("register", k.Register);
    optional("value", k.Value);
    // Write is -1 unless the event is a Z80Window, so only that kind gets a JSON true or false
    // here.
    if (k.Write >= 0) {
        key("write");
        const std::string_view b = k.Write ? "true" : "false";
        at = std::copy(b.begin(), b.end(), at);
    }
    *at++ = '}';
    text.append(line, static_cast<size_t>(at - line));
}

}  // namespace

void EventsFile::Frame(const Where& end, std::span<const Event> events)
{
    const int frame = end.Frame;
    // The first frame opens the document. Later frames start with a separator so the frames form
    // one array.
    std::string text = first_ ? "{\"frames\": [\n" : ",\n";
    first_ = false;
    // About 96 bytes per event is reserved so that appending rarely reallocates.
    text.reserve(events.size() * 96 + 64);
    text += "{\"frame\": " + std::to_string(frame) + ", \"events\": [";
    for (size_t i = 0; i < events.size(); ++i) {
        text += i ? ",\n  " : "\n  ";
        AppendEvent(text, events[i]);
    }
    text += "]}";
    // The sink is called before good_ is tested, so later frames are still written after a
    // failure, but good_ stays false from then on.
    good_ = sink_(text) && good_;
}

bool EventsFile::Finish()
{
    // With no frame ever written, an empty frames array is the whole document. Otherwise this
    // closes the array and object that the first Frame opened.
    good_ = sink_(first_ ? "{\"frames\": []}\n" : "\n]}\n") && good_;
    return good_;
}

}  // namespace watch
