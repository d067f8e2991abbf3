// Arbitrary bytes as a small ROM and a save state, replayed for a few frames:
// the state door's moment, the 68000 running whatever the ROM holds over
// the console, the frames as palette images and the --info summary. Input:
// a 16-bit little-endian ROM length, the ROM, then the state.
//
// A frame is most of an input's time, and the first reaches nearly all that
// three do: one input in four (by its size) runs three frames, the others one.
#include "PixelCheck.h"
#include "machine/Replay.h"
#include "replay/Frames.h"
#include "replay/ReplaySummary.h"
#include "state/CpuPart.h"
#include "state/OpenState.h"

#include <cstdlib>
#include <memory>

namespace {

int FramesFor(size_t size) { return size % 4 == 0 ? 3 : 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t romSize = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    const std::span<const uint8_t> rom(data + 2, romSize);
    const std::span<const uint8_t> state(data + 2 + romSize, size - 2 - romSize);
    if (rom.empty())
        return 0;
    // A fresh one each input: what a run allocates is freed by its end, so
    // that libFuzzer does not run the input again to look for a leak.
    formats::OpenedState opened;
    std::string error;
    if (!formats::OpenStateBytes(state, "fuzz", {formats::VsramOrder::Auto, true}, opened, error) || !opened.Moment ||
        !formats::CheckM68k(opened.Moment->M68k, error) ||
        !formats::CheckPcInRom(opened.Moment->M68k, "fuzz", rom.size(), error))
        return 0;
    machine::Replay replay(rom, *opened.Moment);
    const int frames = FramesFor(size);
    for (int n = 1; n <= frames; ++n) {
        const machine::ReplayFrame& frame = replay.NextFrame();
        if (frame.Rows.size() != static_cast<size_t>(frame.Pixels.Height) ||
            frame.Pixels.Pixels.size() !=
                static_cast<size_t>(frame.Pixels.Width) * static_cast<size_t>(frame.Pixels.Height))
            std::abort();
        picture::IndexedImage image;
        if (replay::ReplayImage(frame, image)) {
            if (image.Palette.empty() || image.Palette.size() > 256 ||
                image.Pixels.size() != frame.Pixels.Pixels.size())
                std::abort();
            if (!AllBelow(image.Pixels, static_cast<unsigned>(image.Palette.size())))
                std::abort();
        }
    }
    const replay::ReplaySummary summary = replay::Summarise(replay, frames);
    if (replay::ReplayText(summary).empty() || replay::ReplayJson(summary).empty())
        std::abort();
    return 0;
}
