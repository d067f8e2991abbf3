// Opening a state of each format from its file: read, detect, decode, the chip model.
//   build/load_bench
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "state/OpenState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

struct Format {
    const char* Name;
    std::vector<uint8_t> (*Write)(const Scene&);
};

const Format Formats[] = {
    {"Genecyst", [](const Scene& s) { return WriteGenecyst(s); }},
    {"GensGs7", WriteGensGs7},
    {"GenesisPlusGx", [](const Scene& s) { return WriteGenesisPlusGx(s); }},
    // RetroArch's Genesis Plus GX core serialises into a 2 MiB buffer.
    {"RetroArchRzip",
     [](const Scene& s) {
         return WriteRetroArch(WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000),
                               RetroArchWrap::RzipOfRastate);
     }},
    {"RetroArchRastate",
     [](const Scene& s) {
         return WriteRetroArch(WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000), RetroArchWrap::Rastate);
     }},
    {"BlastEm", [](const Scene& s) { return WriteBlastEm(s); }},
    {"PicoDrive", [](const Scene& s) { return WritePicoDrive(s); }},
    {"PicoDriveGzip", [](const Scene& s) { return Gzip(WritePicoDrive(s)); }},
    // The libretro core's serialise buffer: 679,178 bytes, the stream first.
    {"RetroArchPicoDrive",
     [](const Scene& s) { return WriteRetroArch(WritePicoDrive(s, {.PadTo = 679178}), RetroArchWrap::RzipOfRastate); }},
    // A 320 x 224 preview picture, then the sections; gzip level 6 as Mednafen writes it.
    {"Mednafen", [](const Scene& s) { return WriteMednafen(s); }},
};

void BM_LoadState(benchmark::State& state)
{
    const Format& format = Formats[state.range(0)];
    const auto dir = std::filesystem::temp_directory_path() / "vistrel-load-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / format.Name).string();
    WriteBytes(format.Write(DenseScene(512, 256)), path);
    formats::OpenedState opened;
    std::string error;
    for (auto _ : state) {
        if (!formats::OpenState(formats::StateSource::File(path), {}, opened, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(opened.Chip->Vram.data());
    }
    state.SetLabel(std::string(format.Name) + ", " + std::to_string(opened.Facts.FileSize) + " bytes");
}

BENCHMARK(BM_LoadState)->DenseRange(0, std::size(Formats) - 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
