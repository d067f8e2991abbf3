// The exact frame of a dense H40 state: 80 sprites, line scroll, the window.
//   build/screen_bench
//   build/screen_bench --frames N     renders N frames and ends (for instruction counts)
#include "SaveStateBuilder.h"
#include "vdp/Screen.h"

#include <benchmark/benchmark.h>

#include <memory>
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

void Frame(benchmark::State& run, bool shadowHighlight, bool withRecord)
{
    auto state = DenseState();
    if (shadowHighlight)
        state->Regs.ShadowHighlight = true;
    vdp::Frame frame;
    std::vector<vdp::PixelRecord> record;
    std::vector<vdp::PixelRecord>* wanted = withRecord ? &record : nullptr;
    vdp::RenderFrame(*state, frame, {}, wanted);  // the merge tables are built once per process
    for (auto _ : run) {
        vdp::RenderFrame(*state, frame, {}, wanted);
        benchmark::DoNotOptimize(frame.Pixels.data());
        benchmark::DoNotOptimize(record.data());
    }
}

void DenseFrame(benchmark::State& run) { Frame(run, false, false); }
void DenseFrameShadowHighlight(benchmark::State& run) { Frame(run, true, false); }
// With the per-pixel record of where each pixel came from, as the readouts take it.
void DenseFrameWithRecord(benchmark::State& run) { Frame(run, false, true); }
void DenseFrameShadowHighlightWithRecord(benchmark::State& run) { Frame(run, true, true); }
BENCHMARK(DenseFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseFrameShadowHighlight)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseFrameWithRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(DenseFrameShadowHighlightWithRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--frames") {
        auto state = DenseState();
        vdp::Frame frame;
        for (int i = std::stoi(argv[2]); i > 0; --i)
            vdp::RenderFrame(*state, frame);
        return frame.Pixels.empty();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
