// The console replayed from a state's moment: the 68000 runs the game's ROM
// over the chip, line by line, and each displayed line is drawn from the
// chip as it stands when the chip fetches that line. A line starts where the
// H-interrupt is raised: what is written during line N shows from line N + 1,
// except what the chip takes later in the blank (colours, backdrop, name-table
// bases, 2-cell V-scroll, display enable), which written early in line N
// shows on line N. Changes within a line's pixels are not modelled.
#pragma once

#include "input/Input.h"
#include "machine/ChangeLog.h"
#include "machine/Map.h"
#include "machine/Moment.h"
#include "machine/Watcher.h"
#include "vdp/Screen.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace machine {

struct ReplayOptions {
    std::optional<Region> RegionOverride;  // else the ROM header's region
    // The pads on ports 1 and 2; Unspecified: as the ROM header's I/O field asks.
    std::array<input::PadKind, 2> Pads{input::PadKind::Unspecified, input::PadKind::Unspecified};
    // Filled with where the chip's bytes come from as the replay runs (null:
    // not tracked); the caller's, outliving the replay.
    origins::Tracker* Origins = nullptr;
};

// The console at power-on, as Genesis Plus GX leaves it: the 68000 at
// its reset vectors (SSP from 0x000000, PC from 0x000004, SR 0x2700), work
// RAM, Z80 RAM and the VDP's memories and registers cleared (its HV latch
// holding 0, VdpInternals::ResetLatch), the Z80 held in reset, no TMSS ROM. The line counter where the first
// instruction meets it comes with the replay (it depends on the region).
Moment PowerOnMoment(std::span<const uint8_t> rom);

// Power-on point: the 68000's first instruction comes this many master
// clocks before the end of the frame the VDP starts in (a 192-line Mode 4
// frame, as the VDP's registers are all 0): NTSC 32 lines + 2138 clocks (the
// V counter reads 0x9F there), PAL 59 lines + 2136 clocks (0x84).
int64_t PowerOnClocksBeforeBlank(bool pal);

// The colours a row was shown with: CRAM and reg 0 bit 2 when the chip took
// them for that line.
struct RowColours {
    std::array<uint16_t, 64> Cram{};
    bool FullColour = true;
};

// The pixel values of a frame with the colours each row was shown with: the
// picture itself is made from them in the colour table of the caller's choice.
struct ReplayFrame {
    vdp::Frame Pixels;             // pixel values as vdp::RenderFrame gives them
    std::vector<RowColours> Rows;  // one per row of Pixels
    int Number = 0;                // 1 for the first frame after the moment
    // The same frame drawn line by line with some layers left out, when
    // Replay::DrawLayers asked for it; else empty (Height 0).
    vdp::Frame Layered;
    // Where each pixel of the picture shown (Layered when drawn, else
    // Pixels) came from, one row a frame row, when Replay::RecordPixels asked.
    std::vector<vdp::RowRecord> Records;
};

class Replay {
public:
    // Starts from the moment; rom is read, never written, and must outlive
    // the replay.
    Replay(std::span<const uint8_t> rom, const Moment& moment, const ReplayOptions& options = {});
    ~Replay();
    Replay(const Replay&) = delete;
    Replay& operator=(const Replay&) = delete;

    // Runs on to the end of the next displayed frame's last active line and
    // hands it out. A frame always ends after its lines' cycles.
    const ReplayFrame& NextFrame();
    // Reports what the console does from now on to watcher (null: nothing,
    // at the cost of a branch an event); the watcher must outlive its use.
    void Watch(Watcher* watcher);
    // What pads 1 and 2 hold from now on (during the next frame).
    void Hold(const input::Held& held);
    // From the next frame on, each frame is also drawn with only these layers
    // into ReplayFrame::Layered (all layers: not drawn again). The run, and
    // the sprite flags the 68000 reads, stay those of the whole picture.
    void DrawLayers(const vdp::LayerMask& layers);
    // From the next frame on, ReplayFrame::Records kept (or not), for a
    // readout of the frame as its lines were drawn.
    void RecordPixels(bool on);
    // What changed during the last frame's lines.
    const ChangeLog& Log() const;
    // The 68000 halted (double fault) and the chip runs on alone.
    bool Halted() const;
    // Data-port accesses the 68000 made before it set a command, when the
    // state keeps none: their words went nowhere here, somewhere on the chip.
    uint32_t UnknownCommandAccesses() const;
    const vdp::VdpState& Chip() const;
    // 68000 work RAM (0xFF0000-0xFFFFFF) in the 68000's order.
    std::span<const uint8_t> Ram() const;
    Region ConsoleRegion() const;
    // The console as it stands now, as a moment a replay starts from: after
    // NextFrame, at the end of the last active line (StartLine BlankStart),
    // with the VDP internals, the H-interrupt counter, the Z80 and the
    // YM2612 as they are.
    // About 140 KiB: keep it on the heap.
    void Snapshot(Moment& moment) const;

private:
    struct Console;
    std::unique_ptr<Console> console_;
};

}  // namespace machine
