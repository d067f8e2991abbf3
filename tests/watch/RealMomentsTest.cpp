// The watchers over the real games' moments beside the checkout
// (../shared/replay): the events agree with the replay's own change log
// (what --info lists), every PC lies in the ROM or RAM, the trace is
// well-formed and each frame's profile adds up.
#include "replay/ReplaySummary.h"
#include "state/OpenState.h"
#include "watch/Watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<int> LinesOf(std::span<const watch::Event> events, watch::EventKind kind)
{
    std::set<int> lines;
    for (const watch::Event& e : events)
        if (e.Kind == kind)
            lines.insert(e.At.Line);
    return {lines.begin(), lines.end()};
}

bool DmaTo(std::span<const watch::Event> events, machine::DmaKind kind)
{
    return std::any_of(events.begin(), events.end(),
                       [&](const watch::Event& e) { return e.Kind == watch::EventKind::Dma && e.Dma.Kind == kind; });
}

// Each frame's events against the frame's change log.
void CheckFrame(const machine::Replay& replay, int frame, std::span<const watch::Event> events, size_t romSize)
{
    using K = watch::EventKind;
    const replay::ReplaySummary log = replay::Summarise(replay, frame);
    EXPECT_EQ(LinesOf(events, K::Register), log.Lines[0]);
    // A DMA's words are the log's writes too, but one event.
    if (!DmaTo(events, machine::DmaKind::MemoryToCram)) {
        EXPECT_EQ(LinesOf(events, K::Cram), log.Lines[1]);
    }
    if (!DmaTo(events, machine::DmaKind::MemoryToVsram)) {
        EXPECT_EQ(LinesOf(events, K::Vsram), log.Lines[2]);
    }
    EXPECT_EQ(LinesOf(events, K::HInt), log.Lines[4]);
    EXPECT_EQ(LinesOf(events, K::VInt), log.Lines[5]);
    std::vector<replay::DmaSummary> dmas;
    for (const watch::Event& e : events)
        if (e.Kind == K::Dma)
            dmas.push_back({e.At.Line, e.Dma.Kind, e.Dma.Source, e.Dma.Destination, e.Dma.Length});
    ASSERT_EQ(dmas.size(), log.Dmas.size());
    for (size_t i = 0; i < dmas.size(); ++i) {
        EXPECT_EQ(dmas[i].Line, log.Dmas[i].Line) << i;
        EXPECT_EQ(dmas[i].Source, log.Dmas[i].Source) << i;
        EXPECT_EQ(dmas[i].Destination, log.Dmas[i].Destination) << i;
        EXPECT_EQ(dmas[i].Length, log.Dmas[i].Length) << i;
    }
    for (const watch::Event& e : events) {
        if (e.At.Z80)
            EXPECT_LT(e.At.Pc, 0x2000u) << watch::Word(e.Kind);  // its RAM
        else
            // Code lies past the vectors and the header (0x000-0x1FF), or in RAM.
            EXPECT_TRUE((e.At.Pc >= 0x200 && e.At.Pc < romSize) || e.At.Pc >= 0xFF0000)
                << watch::Word(e.Kind) << " pc " << e.At.Pc;
    }
}

// Frames of a run watched by the recorder, the profiler and the trace.
void CheckRun(std::span<const uint8_t> rom, const machine::Moment& moment)
{
    constexpr int Frames = 3;
    machine::Replay replay(rom, moment);
    std::vector<watch::Event> events;
    machine::Where end;
    watch::Recorder recorder([&](const machine::Where& at, std::span<const watch::Event> frame) {
        end = at;
        events.assign(frame.begin(), frame.end());
    });
    std::vector<watch::FrameProfile> profiles;
    watch::Profiler profiler({}, [&](const watch::FrameProfile& p) { profiles.push_back(p); });
    std::string trace;
    watch::TraceFile traceFile([&](std::string_view t) { return trace.append(t), true; },
                               static_cast<double>(machine::MasterClock(machine::IsPal(replay.ConsoleRegion()))));
    watch::Fan fan;
    fan.Add(&recorder);
    fan.Add(&profiler);
    replay.Watch(fan.Door());
    for (int n = 1; n <= Frames; ++n) {
        replay.NextFrame();
        CheckFrame(replay, n, events, rom.size());
        EXPECT_EQ(end.Frame, n);
        traceFile.Frame(end, events);
    }
    ASSERT_TRUE(traceFile.Finish());
    const nlohmann::json parsed = nlohmann::json::parse(trace, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded());
    EXPECT_FALSE(parsed["traceEvents"].empty());
    for (const nlohmann::json& t : parsed["traceEvents"])
        if (t["ph"] == "X") {
            EXPECT_GE(t["dur"].get<double>(), 0.0) << t.dump();
        }
    ASSERT_EQ(profiles.size(), static_cast<size_t>(Frames));
    for (const watch::FrameProfile& p : profiles) {
        int64_t sum = p.Stop + p.Poll + p.Dma + p.Fifo;
        for (const auto& [start, cycles] : p.Functions)
            sum += cycles;
        EXPECT_EQ(sum, p.Cycles) << "frame " << p.Frame;
        EXPECT_GT(p.Cycles, 0);
    }
}

}  // namespace

// From each state of the replay set, and each of its games from power-on.
TEST(RealMoments, EventsAgreeWithTheLogPcsLieInRomOrRamTraceAndProfileHold)
{
    const std::filesystem::path shared(VISTREL_SHARED_DIR);
    if (!std::filesystem::is_directory(shared / "replay"))
        GTEST_SKIP() << "no " << shared / "replay";
    int runs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shared / "replay")) {
        const std::string name = entry.path().filename().string();
        const size_t cut = name.find("-f");
        if (entry.path().extension() != ".gs0" || cut == std::string::npos)
            continue;
        SCOPED_TRACE(name);
        const std::vector<uint8_t> rom = ReadFile(shared / "replay" / (name.substr(0, cut) + ".bin"));
        formats::OpenedState state;
        std::string error;
        ASSERT_TRUE(formats::OpenState(formats::StateSource::File(entry.path().string()), {.Cpu = true}, state, error))
            << error;
        ASSERT_TRUE(state.Moment) << state.CpuError;
        CheckRun(rom, *state.Moment);
        ++runs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(shared / "replay")) {
        if (entry.path().extension() != ".bin")
            continue;
        SCOPED_TRACE(entry.path().filename().string() + " from power-on");
        const std::vector<uint8_t> rom = ReadFile(entry.path());
        CheckRun(rom, machine::PowerOnMoment(rom));
        ++runs;
    }
    EXPECT_GT(runs, 0);
}
