// A developer's tool: replays N frames after a state's moment with the
// game's ROM and writes them as PREFIX-001.png ... (palette PNGs).
//   replay_tool ROM STATE OUT-PREFIX N
#include "image/Png.h"
#include "machine/Replay.h"
#include "replay/Frames.h"
#include "state/CpuPart.h"
#include "state/OpenState.h"
#include "state/StateFormats.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads the whole file as bytes. A missing or unreadable file gives an empty vector, which main
// reports as an empty ROM.
std::vector<uint8_t> ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: replay_tool ROM STATE OUT-PREFIX N\n");
        return 2;
    }
    const std::vector<uint8_t> rom = ReadAll(argv[1]);
    // atoi returns 0 for text that is not a number, so the loop below then writes no frames.
    const int frames = std::atoi(argv[4]);
    formats::OpenedState opened;
    formats::OpenOptions options;
    // The CPU part is requested because the replay starts from the 68000 registers held in
    // opened.Moment.
    options.Cpu = true;
    std::string error;
    if (rom.empty() || !formats::OpenState(formats::StateSource::File(argv[2]), options, opened, error) ||
        !opened.Moment) {
        // OpenState's own error is shown first. When it succeeded but left no Moment, error is
        // empty, so the CPU part's message is printed instead.
        std::fprintf(stderr, "replay_tool: %s\n",
                     rom.empty()     ? "the ROM is empty or unreadable"
                     : error.empty() ? opened.CpuError.c_str()
                                     : error.c_str());
        return 1;
    }
    // The registers are checked, and the PC must lie inside the ROM's size, before any frame is
    // run.
    if (!formats::CheckM68k(opened.Moment->M68k, error) ||
        !formats::CheckPcInRom(opened.Moment->M68k, argv[1], rom.size(), error)) {
        std::fprintf(stderr, "replay_tool: %s\n", error.c_str());
        return 1;
    }
    machine::Replay replay(rom, *opened.Moment);
    for (int n = 1; n <= frames; ++n) {
        const machine::ReplayFrame& frame = replay.NextFrame();
        picture::IndexedImage image;
        std::vector<uint8_t> png;
        // An empty error is reported as over 256 colours, since only EncodePng fills error here.
        if (!replay::ReplayImage(frame, image) || !picture::EncodePng(image, png, error)) {
            std::fprintf(stderr, "replay_tool: frame %d: %s\n", n, error.empty() ? "over 256 colours" : error.c_str());
            return 1;
        }
        char name[32];
        // The frame number is zero-padded to three digits, so frame 7 is written as
        // PREFIX-007.png.
        std::snprintf(name, sizeof name, "-%03d.png", n);
        std::ofstream(std::string(argv[3]) + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    // Halting only earns a warning: the frames are already written and the exit code stays 0.
    if (replay.Halted())
        std::fprintf(stderr, "replay_tool: the 68000 halted; the chip ran on alone\n");
    return 0;
}
