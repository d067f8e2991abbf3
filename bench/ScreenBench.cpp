// The exact frame of a dense H40 state: 80 sprites, line scroll, the window.
//   build/screen_bench
//   build/screen_bench --state FILE    the frame of a save state instead, as
//                                      it is saved (any format the tool reads)
//   build/screen_bench [--state FILE] --frames N
//                                      renders N frames and ends (for
//                                      instruction counts)
// Google Benchmark's own flags (--benchmark_filter, ...) work beside these.
#include "BenchArgs.h"
#include "SaveStateBuilder.h"
#include "state/OpenState.h"
#include "vdp/Screen.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

std::unique_ptr<vdp::VdpState> DenseState()
{
    const Scene scene = DenseScreenScene();
    auto vram = std::make_unique<std::array<uint8_t, 65536>>();
    std::copy(scene.Vram.begin(), scene.Vram.end(), vram->begin());
    return std::make_unique<vdp::VdpState>(vdp::MakeState(scene.Registers, *vram, scene.Colours, scene.Vsram));
}

// The chip's state of a save-state file, or null with the reason printed.
std::unique_ptr<vdp::VdpState> StateFromFile(const std::string& path)
{
    formats::OpenedState opened;
    std::string error;
    if (!formats::OpenState(formats::StateSource::File(path), {}, opened, error)) {
        std::fprintf(stderr, "screen_bench: %s: %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    for (const std::string& warning : opened.Facts.Warnings)
        std::fprintf(stderr, "screen_bench: %s: %s\n", path.c_str(), warning.c_str());
    return std::move(opened.Chip);
}

void Frame(benchmark::State& run, const vdp::VdpState& scene, bool shadowHighlight, bool withRecord)
{
    vdp::VdpState state = scene;
    if (shadowHighlight)
        state.Regs.ShadowHighlight = true;
    vdp::Frame frame;
    std::vector<vdp::PixelRecord> record;
    std::vector<vdp::PixelRecord>* wanted = withRecord ? &record : nullptr;
    vdp::RenderFrame(state, frame, {}, wanted);  // the merge tables are built once per process
    for (auto _ : run) {
        vdp::RenderFrame(state, frame, {}, wanted);
        benchmark::DoNotOptimize(frame.Pixels.data());
        benchmark::DoNotOptimize(record.data());
    }
}

// The dense state's frame, also with shadow/highlight forced on; a given
// state's frame as saved. "WithRecord": with the per-pixel record of where
// each pixel came from, as the readouts take it.
void Register(const vdp::VdpState& scene, bool given)
{
    struct Case {
        const char* Name;
        bool ShadowHighlight, WithRecord;
    };
    static const Case dense[] = {{"DenseFrame", false, false},
                                 {"DenseFrameShadowHighlight", true, false},
                                 {"DenseFrameWithRecord", false, true},
                                 {"DenseFrameShadowHighlightWithRecord", true, true}};
    static const Case file[] = {{"StateFrame", false, false}, {"StateFrameWithRecord", false, true}};
    for (const Case& c : given ? std::span<const Case>(file) : std::span<const Case>(dense))
        benchmark::RegisterBenchmark(c.Name, [&scene, c](benchmark::State& run) {
            Frame(run, scene, c.ShadowHighlight, c.WithRecord);
        })->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<std::string> path = TakeOption(argc, argv, "--state");
    const std::optional<std::string> frames = TakeOption(argc, argv, "--frames");
    char* end = nullptr;
    const long count = frames ? std::strtol(frames->c_str(), &end, 10) : 0;
    if ((path && path->empty()) || (frames && (frames->empty() || *end != '\0' || count < 0))) {
        std::fprintf(stderr, "usage: screen_bench [--state FILE] [--frames N] [benchmark flags]\n");
        return 2;
    }
    const std::unique_ptr<vdp::VdpState> scene = path ? StateFromFile(*path) : DenseState();
    if (!scene)
        return 1;
    if (frames) {
        vdp::Frame frame;
        for (long i = count; i > 0; --i)
            vdp::RenderFrame(*scene, frame);
        return frame.Pixels.empty();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::AddCustomContext("scene", path ? *path : "built-in dense H40 state");
    Register(*scene, path.has_value());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
