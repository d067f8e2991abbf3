// Headless rendering through the buffer file against the in-memory yardstick.
//   build/render_bench                      timings
//   build/render_bench --check              the two pictures must be equal
#include "InMemoryRenderer.h"
#include "SaveStateBuilder.h"
#include "planearea/PlaneArea.h"
#include "planearea/Registers.h"
#include "state/FileHandle.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

struct Prepared {
    std::unique_ptr<planearea::SaveStateImage> Image = std::make_unique<planearea::SaveStateImage>();
    planearea::PlaneLayout Plane;
    int32_t Backdrop = 0;
    std::string StatePath;
};

// Loads the save state, as each run does.
void Reload(Prepared& prepared)
{
    formats::FileHandle file(std::fopen(prepared.StatePath.c_str(), "rb"));
    planearea::LoadSaveState(file.get(), *prepared.Image);
}

Prepared Prepare(int width, int height, const std::string& dir)
{
    Prepared prepared;
    prepared.StatePath = dir + "/dense.gs0";
    WriteSaveState(DenseScene(width, height), prepared.StatePath);
    Reload(prepared);
    const auto& regs = prepared.Image->VdpRegisters;
    std::string warnings;
    planearea::GetPlaneSize(regs[16], prepared.Plane.Width, prepared.Plane.Height, prepared.Plane.SizeCode, warnings);
    prepared.Plane.HScrollTable = planearea::HScrollTableAddress(regs[13]);
    prepared.Plane.PlaneBNametable = planearea::PlaneBNametableAddress(regs[4]);
    prepared.Plane.PlaneANametable = planearea::PlaneANametableAddress(regs[2]);
    prepared.Backdrop = planearea::GetBackdropColour(regs[7], prepared.Image->Cram);
    return prepared;
}

std::string ScratchDir()
{
    const std::string dir = (std::filesystem::temp_directory_path() / "vistrel-bench").string();
    std::filesystem::create_directories(dir);
    return dir;
}

// The headless run's work: load, create and fill the buffer, four passes.
void BM_HeadlessRun(benchmark::State& state)
{
    const std::string dir = ScratchDir();
    Prepared prepared = Prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), dir);
    for (auto _ : state) {
        Reload(prepared);
        planearea::CreatePlaneBuffer(dir + "/Buffer.vtr", prepared.Plane.SizeCode, prepared.Backdrop);
        planearea::DrawPlaneArea(dir + "/Buffer.vtr", *prepared.Image, prepared.Plane);
    }
}

void BM_InMemoryYardstick(benchmark::State& state)
{
    const std::string dir = ScratchDir();
    Prepared prepared = Prepare(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), dir);
    for (auto _ : state) {
        Reload(prepared);
        RenderInMemoryToFile(dir + "/memory.bmp", *prepared.Image, prepared.Plane, prepared.Backdrop);
    }
}

BENCHMARK(BM_HeadlessRun)->Args({1024, 1024})->Args({256, 256})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InMemoryYardstick)->Args({1024, 1024})->Args({256, 256})->Unit(benchmark::kMillisecond);

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Both renderers must draw the same picture, or the comparison means nothing.
int CheckSamePicture()
{
    const std::string dir = ScratchDir();
    Prepared prepared = Prepare(1024, 1024, dir);
    planearea::CreatePlaneBuffer(dir + "/Buffer.vtr", prepared.Plane.SizeCode, prepared.Backdrop);
    planearea::DrawPlaneArea(dir + "/Buffer.vtr", *prepared.Image, prepared.Plane);
    RenderInMemoryToFile(dir + "/memory.bmp", *prepared.Image, prepared.Plane, prepared.Backdrop);
    const bool same = ReadFile(dir + "/Buffer.vtr") == ReadFile(dir + "/memory.bmp");
    std::puts(same ? "same picture" : "pictures differ");
    return same ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--check") == 0)
        return CheckSamePicture();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
