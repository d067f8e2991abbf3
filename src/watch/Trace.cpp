// Chrome trace-event JSON, which Perfetto's UI and chrome://tracing open.
#include "watch/Watch.h"

namespace watch {

namespace {

// The tracks ("threads") of the one process, the console.
enum Track { Cpu68k = 1, Z80 = 2, DmaTrack = 3, Vdp = 4 };

Track TrackOf(EventKind kind)
{
    // Z80-side events are routed by e.At.Z80 at the call site, so kinds not listed here fall to
    // the VDP track. These include port accesses, raised H/V interrupts, and Data and Read.
    switch (kind) {
    case EventKind::Dma:
    case EventKind::DmaEnd: return DmaTrack;
    case EventKind::HIntTaken:
    case EventKind::VIntTaken:
    case EventKind::Rte:
    case EventKind::Pad:
    case EventKind::Ym:
    case EventKind::YmBusy:
    case EventKind::FifoWait: return Cpu68k;
    case EventKind::Z80Bus:
    case EventKind::Z80Int:
    case EventKind::Z80IntTaken:
    case EventKind::Z80Bank:
    case EventKind::Z80Window: return Z80;
    default: return Vdp;
    }
}

nlohmann::json Named(Track track, const char* name)
{
    // A metadata event that gives track number tid its display name.
    return {{"ph", "M"}, {"pid", 1}, {"tid", track}, {"name", "thread_name"}, {"args", {{"name", name}}}};
}

}  // namespace

TraceFile::TraceFile(Sink sink, double clocksPerSecond) : sink_(std::move(sink)), clocksPerSecond_(clocksPerSecond) {}

void TraceFile::Put(const nlohmann::json& event)
{
    // The first event opens the traceEvents array. The sink is called even after an earlier
    // failure, but good_ stays false.
    good_ = sink_((first_ ? "{\"traceEvents\": [\n" : ",\n") + event.dump()) && good_;
    first_ = false;
}

void TraceFile::Frame(const machine::Where& end, std::span<const Event> events)
{
    // Process and track names are written once, ahead of the first frame's slices.
    if (first_) {
        Put({{"ph", "M"}, {"pid", 1}, {"name", "process_name"}, {"args", {{"name", "Mega Drive"}}}});
        Put(Named(Cpu68k, "68000"));
        Put(Named(Z80, "Z80"));
        Put(Named(DmaTrack, "DMA"));
        Put(Named(Vdp, "VDP"));
    }
    // The frame as a slice on the VDP's track, from the previous frame's end.
    const int64_t from = frameStart_ >= 0 ? frameStart_ : (events.empty() ? end.At : events.front().At.At);
    Put({{"ph", "X"},
         {"pid", 1},
         {"tid", Vdp},
         {"name", "frame " + std::to_string(end.Frame)},
         {"ts", Micros(from)},
         {"dur", Micros(end.At - from)}});
    frameStart_ = end.At;
    for (const Event& e : events) {
        nlohmann::json t = {{"pid", 1},
                            {"tid", e.At.Z80 ? Z80 : TrackOf(e.Kind)},
                            {"ts", Micros(e.At.At)},
                            {"name", Word(e.Kind)},
                            {"args", EventJson(e)}};
        // The frame number is added because EventJson leaves it out.
        t["args"]["frame"] = e.At.Frame;
        switch (e.Kind) {
        case EventKind::Dma:
            t["ph"] = "X";
            t["name"] = std::string("DMA ") + Word(e.Dma.Kind);
            // A DMA still running at the frame's end is drawn with zero duration.
            t["dur"] = e.Ended ? Micros(e.End.At - e.At.At) : 0.0;
            // The 68000's time held off the bus by this DMA becomes its own slice on the 68000
            // track, starting with the DMA.
            if (e.Dma.HeldClocks > 0)
                Put({{"ph", "X"},
                     {"pid", 1},
                     {"tid", Cpu68k},
                     {"name", "held by DMA"},
                     {"ts", Micros(e.At.At)},
                     {"dur", Micros(e.Dma.HeldClocks)}});
            break;
        case EventKind::HIntTaken:
        case EventKind::VIntTaken:
            // Opens a nested slice that the next "E" on the same track, from an Rte, closes.
            t["ph"] = "B";
            t["name"] = e.Kind == EventKind::HIntTaken ? "H-interrupt" : "V-interrupt";
            break;
        case EventKind::Rte: t["ph"] = "E"; break;
        case EventKind::FifoWait:
            t["ph"] = "X";
            // Value holds master clocks, so it goes through Micros like every timestamp.
            t["dur"] = Micros(e.Value);
            break;
        case EventKind::YmBusy:
            t["ph"] = "X";
            t["name"] = "YM2612 busy";
            t["dur"] = e.Ended ? Micros(e.End.At - e.At.At) : 0.0;
            break;
        default:
            // An instant event, scoped to its track by "s": "t".
            t["ph"] = "i";
            t["s"] = "t";
            break;
        }
        Put(t);
    }
}

bool TraceFile::Finish()
{
    good_ = sink_(first_ ? "{\"traceEvents\": []}\n" : "\n]}\n") && good_;
    return good_;
}

}  // namespace watch
