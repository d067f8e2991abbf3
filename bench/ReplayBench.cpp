// Replaying frames after a moment, drawing included, no file written.
//   build/replay_bench                 a busy test ROM: sprites, per-line
//                                      scroll, a V-interrupt handler with DMA
//   build/replay_bench --rom ROM --state STATE
//   build/replay_bench ROM STATE       the same for a given moment: frames
//                                      replayed one after another
//   --frames N                         exactly N frames from the moment, as
//                                      another emulator is timed over them
// Google Benchmark's own flags (--benchmark_filter, ...) work beside these.
// The first benchmark's time is the figure: one frame. The others watch it
// as --events (1), --lines (2), --profile (4) or all three (7) do, the JSON
// made and dropped. Each reports its heap allocations a frame (allocations).
#include "BenchArgs.h"
#include "machine/Replay.h"
#include "state/OpenState.h"
#include "state/StateFormats.h"
#include "watch/Watch.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

// Every heap allocation of the process counted, for the frames' own.
namespace {
std::atomic<uint64_t> allocations{0};
}
void* operator new(size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

struct Moment {
    std::vector<uint8_t> Rom;
    machine::Moment At;
};
std::unique_ptr<Moment> given;
bool fixedFrames = false;  // --frames: no frame run before the timed ones

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Long(const std::vector<uint8_t>& rom, size_t at)
{
    return static_cast<uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

// The busy ROM from its reset vector on a blank chip, one frame in.
std::unique_ptr<Moment> BusyRom()
{
    auto m = std::make_unique<Moment>();
    m->Rom = ReadAll(std::string(TEST_ROM_DIR) + "/busy.bin");
    if (m->Rom.size() < 8)
        return nullptr;
    m->At.M68k.Ssp = m->At.M68k.A[7] = Long(m->Rom, 0);
    m->At.M68k.Pc = Long(m->Rom, 4);
    return m;
}

std::unique_ptr<Moment> FromFiles(const char* romPath, const char* statePath)
{
    auto m = std::make_unique<Moment>();
    m->Rom = ReadAll(romPath);
    formats::OpenedState opened;
    formats::OpenOptions options;
    options.Cpu = true;
    std::string error;
    if (m->Rom.empty() || !formats::OpenState(formats::StateSource::File(statePath), options, opened, error) ||
        !opened.Moment) {
        std::fprintf(stderr, "replay_bench: %s\n",
                     m->Rom.empty()  ? "no ROM"
                     : error.empty() ? opened.CpuError.c_str()
                                     : error.c_str());
        return nullptr;
    }
    m->At = *opened.Moment;
    return m;
}

void Frames(benchmark::State& run, const Moment& m, origins::Tracker* tracker = nullptr,
            machine::Watcher* watcher = nullptr)
{
    machine::ReplayOptions options;
    options.Origins = tracker;
    machine::Replay replay(m.Rom, m.At, options);
    replay.Watch(watcher);
    if (!fixedFrames)
        replay.NextFrame();
    const uint64_t before = allocations.load();
    for (auto _ : run) {
        const machine::ReplayFrame& frame = replay.NextFrame();
        benchmark::DoNotOptimize(frame.Pixels.Pixels.data());
    }
    run.SetItemsProcessed(run.iterations());
    run.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

const Moment* Chosen(benchmark::State& run)
{
    static const std::unique_ptr<Moment> busy = BusyRom();
    if (!given && !busy)
        run.SkipWithError("the busy test ROM is missing: build the test_roms target");
    return given ? given.get() : busy.get();
}

void OneFrame(benchmark::State& run)
{
    if (const Moment* m = Chosen(run))
        Frames(run, *m);
}

// What is watched: 1 events (--events), 2 the raster table (--lines), 4 the
// profile (--profile).
void OneFrameWatched(benchmark::State& run)
{
    const Moment* m = Chosen(run);
    if (!m)
        return;
    const int64_t what = run.range(0);
    size_t bytes = 0;
    const watch::Sink drop = [&bytes](std::string_view text) {
        bytes += text.size();
        return true;
    };
    watch::EventsFile events(drop);
    watch::LinesFile lines(drop);
    watch::Recorder recorder([&](const machine::Where& end, std::span<const watch::Event> e) { events.Frame(end, e); });
    watch::LineTable table([&](int frame, std::span<const watch::LineRow> rows) { lines.Frame(frame, rows); });
    watch::ProfileFile* profile = nullptr;
    watch::Profiler profiler({}, [&](const watch::FrameProfile& f) { profile->Frame(f); });
    watch::ProfileFile profileFile(drop, profiler);
    profile = &profileFile;
    watch::Fan fan;
    if (what & 1)
        fan.Add(&recorder);
    if (what & 2)
        fan.Add(&table);
    if (what & 4)
        fan.Add(&profiler);
    Frames(run, *m, nullptr, fan.Door());
    benchmark::DoNotOptimize(bytes);
}
// The same with every write's origin tracked (--export with --rom).
void OneFrameTracked(benchmark::State& run)
{
    if (const Moment* m = Chosen(run)) {
        origins::Tracker tracker(m->Rom.size());
        Frames(run, *m, &tracker);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<std::string> framesText = TakeOption(argc, argv, "--frames");
    std::optional<std::string> rom = TakeOption(argc, argv, "--rom");
    std::optional<std::string> state = TakeOption(argc, argv, "--state");
    // Or two plain arguments: ROM and STATE.
    if (!rom && !state && argc >= 3 && argv[1][0] != '-' && argv[2][0] != '-') {
        rom = argv[1];
        state = argv[2];
        argv[2] = argv[0];
        argv += 2;
        argc -= 2;
    }
    char* end = nullptr;
    const long frames = framesText ? std::strtol(framesText->c_str(), &end, 10) : 0;
    if (rom.has_value() != state.has_value() || (rom && (rom->empty() || state->empty())) ||
        (framesText && (framesText->empty() || *end != '\0' || frames < 1 || frames > 1000000))) {
        std::fprintf(stderr,
                     "usage: replay_bench [--rom ROM --state STATE | ROM STATE] [--frames N] [benchmark flags]\n");
        return 2;
    }
    if (rom) {
        given = FromFiles(rom->c_str(), state->c_str());
        if (!given)
            return 1;
    }
    // In this order: the first is the figure. With --frames, each runs that
    // many frames once, the first of them the one after the moment's.
    fixedFrames = frames > 0;
    const auto fixed = [&](benchmark::internal::Benchmark* b) {
        b->Unit(benchmark::kMicrosecond);
        if (frames > 0)
            b->Iterations(frames);
    };
    fixed(benchmark::RegisterBenchmark("OneFrame", OneFrame));
    fixed(benchmark::RegisterBenchmark("OneFrameWatched", OneFrameWatched)->Arg(1)->Arg(2)->Arg(4)->Arg(7));
    fixed(benchmark::RegisterBenchmark("OneFrameTracked", OneFrameTracked));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::AddCustomContext("moment", rom ? *rom + " at " + *state : "busy test ROM from its reset vector");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
