// The VDP as the 68000 sees it: the data and control ports, the command
// latch, status, the HV counter, DMA and the interrupt lines, over the chip
// model's state (vdp::VdpState). The machine tells it where the beam is.
#pragma once

#include "machine/ChangeLog.h"
#include "machine/Timing.h"
#include "machine/VdpInternals.h"
#include "machine/Watcher.h"
#include "origins/Origins.h"
#include "vdp/State.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace machine {

// CD3-CD0 of a command: what the data port reaches, and how.
namespace command {
constexpr uint8_t VramRead = 0x0, VramWrite = 0x1, CramWrite = 0x3, VsramRead = 0x4, VsramWrite = 0x5, CramRead = 0x8;
constexpr uint8_t Target = 0x0F;  // CD3-CD0
constexpr uint8_t Dma = 0x20;     // CD5: the command starts a DMA
}  // namespace command

// The units a DMA moves (words, or bytes for a fill or copy) from regs
// 20:19: a length of 0 moves 0x10000.
constexpr uint32_t DmaUnits(uint32_t length) { return length ? length : 0x10000; }

// The moment a port access happens, in master clocks.
struct ClockSource {
    void* Context = nullptr;
    int64_t (*Now)(void* context) = nullptr;
    // Holds the 68000 this many master clocks: its clock moves on by exactly
    // that, whole cycles or not.
    void (*Hold)(void* context, int64_t clocks) = nullptr;
};
// 68000 memory as a memory-to-VDP DMA reads it.
struct DmaSource {
    void* Context = nullptr;
    uint16_t (*ReadWord)(void* context, uint32_t address) = nullptr;
};

class VdpPorts {
public:
    VdpPorts(vdp::VdpState& state, bool pal);
    void Attach(ClockSource clock, DmaSource memory, ChangeLog* log);
    // Reports each access, DMA and interrupt to watcher (null: none), placed by at.
    void Watch(Watcher* watcher, Locator at)
    {
        watcher_ = watcher;
        locator_ = at;
    }
    // Where the beam and the 68000 stand now, and at a master clock of this
    // line or a later one (for the watcher).
    Where Here() const;
    int64_t Clock() const { return Now(); }
    // The clock a 68000 port access counts from (-1: the bus's own).
    void SetAccessClock(int64_t clock) { accessClock_ = clock; }
    Where WhereAt(int64_t clock) const;
    VdpInternals& Internals() { return in_; }
    const VdpInternals& Internals() const { return in_; }
    // Where each written byte came from, while origins are tracked (null: not).
    void Track(origins::Tracker* tracker) { origins_ = tracker; }
    bool Pal() const { return pal_; }

    // The ports at 0xC00000-0xC0000F.
    void WriteControl(uint16_t word);
    void WriteData(uint16_t word);
    uint16_t ReadData();
    uint16_t ReadStatus();
    // The HV counter: V in bits 15-8, H in 7-0; while reg 0 bit 1 is set,
    // the value it held when the bit was set.
    uint16_t ReadHv() const;
    // Master clocks the 68000 waits after the last port access: a memory-to-
    // VDP DMA holds its bus until done, a full FIFO until its oldest entry
    // leaves. Reading clears it. endsInstruction: the hold ends the
    // instruction that made it, the 68000 going on at the hold's end (a
    // memory DMA of more than one stretch).
    int64_t TakeBusHold(bool* endsInstruction = nullptr);

    // IPL for the 68000: 6 for a pending, enabled V-interrupt, else 4 for an
    // H-interrupt, else 0. Acknowledging a level clears its pending flag.
    int InterruptLevel() const;
    void Acknowledge(int level);

    // The beam: a new line starts at clock lineStart (line 0 = first active
    // line). Counts the H-interrupt counter: decremented on every active line
    // and on the first blank line, reloaded from reg 10 on the other blank
    // lines; on going below 0 it reloads and raises the H-interrupt.
    void StartLine(int line, int64_t lineStart);
    void RaiseVInt();
    // Status bits 6 and 5 as a displayed line's sprites set them (sprite
    // overflow, collision); reading the status clears them.
    void SpritesDrawn(bool overflow, bool collision)
    {
        in_.SpriteOverflow |= overflow;
        in_.SpriteCollision |= collision;
    }
    int Line() const { return line_; }
    int ActiveLineCount() const { return ActiveLines(state_.Regs.V30); }
    // A frame begun in Mode 4 (reg 1 bit 2 clear, as at power-on) has 192
    // active lines: the V counter and the VBLANK flag count from its own
    // first blank line, which the replay's line 224 stands for (the V counter
    // reads 32 lines less).
    void BeginFrame(bool mode4) { mode4Frame_ = mode4; }
    // The master clock the frame began at (its first blank line's start).
    void StartFrame(int64_t clock) { frameStart_ = clock; }
    int64_t FrameStart() const { return frameStart_; }
    // Carries running DMA (fill, copy, and the transfer of a memory DMA) on
    // to clock until, at the chip's rates for each line.
    void RunDma(int64_t until);
    bool DmaBusy() const { return dma_.Remaining > 0 || Now() < fillBusyUntil_; }
    // Writes since the line started that the chip still takes for the line
    // when made early in it: display enable (reg 1), name-table bases (regs
    // 2-4), backdrop (reg 7), and V-scroll in 2-cell mode.
    int FetchChanges() const { return fetchChanges_; }
    // reg 1 bit 6 (display) as this line went: each change after the line's
    // start, with its clock in the line. Taken by the replay as a line ends.
    struct DisplayChange {
        int Clock;
        bool On;
    };
    std::span<const DisplayChange> DisplayChanges() const { return {displayChanges_.data(), displayChangeCount_}; }
    void ClearDisplayChanges() { displayChangeCount_ = 0; }
    // Counts writes that change what the sprite scan reads: the table's
    // bytes in VRAM and the cache, reg 5 and reg 12.
    uint32_t SpriteChanges() const { return spriteChanges_; }

private:
    struct Dma {
        DmaKind Kind = DmaKind::MemoryToVram;
        uint32_t Remaining = 0;  // units: words (memory), bytes (fill, copy)
        // Units not yet written: a stretch's are written as it begins.
        uint32_t Unwritten = 0;
        bool StretchBegins = true;
        uint32_t Source = 0;  // bytes: the 68000 address, or the VRAM address of a copy
        uint16_t FillValue = 0;
        int64_t Clock = 0;   // carried up to here
        int64_t Credit = 0;  // units x clocks owed to the next unit
    };
    int64_t Now() const;
    // Brings a running DMA up to now: a port access sees the chip as it is.
    void CatchUp()
    {
        if (DmaBusy())
            RunDma(Now());
    }
    int ClockInLine() const;
    int64_t frameStart_ = 0;
    bool InBlank(int line) const;
    // The vertical blank goes on through this line (not its first line):
    // DMA runs through the blank as one stretch.
    bool BlankGoesOn(int line) const;
    void WriteRegister(int number, uint8_t value);
    uint16_t LiveHv() const;
    void WriteMemory(uint16_t word);
    // A VRAM byte, inline: a data port write makes two.
    void WriteVram(uint32_t address, uint8_t value)
    {
        const uint32_t a = address & 0xFFFF;
        state_.Vram[a] = value;
        // The sprite cache takes bytes 0-3 of each entry written at the table.
        const vdp::VdpRegisters& r = state_.Regs;
        const uint32_t tableMask = r.H40 ? 0xFC00 : 0xFE00;
        if ((a & tableMask) == r.SpriteTable) {
            ++spriteChanges_;
            if ((a & 7) < 4) {
                state_.SpriteCache[a & 0x3FF] = value;
                state_.HasSpriteCache = true;
            }
        }
    }
    void StartDma();
    // A VRAM fill set going by its data-port write (word).
    void StartFill(uint16_t word);
    int FillRate() const;
    int64_t FillStart() const;
    // Where the DMA stretch begun now ends: the line's end, or in the
    // vertical blank the blank's.
    int64_t StretchEnd() const;
    void ReadDmaSource();
    void StepDma();
    // Carries dma on to until (or its end, which it returns); apply false
    // only counts, for the time a memory DMA holds the 68000.
    int64_t Advance(Dma& dma, int64_t until, bool apply);
    void Log(ChangeKind kind, uint32_t address, uint32_t value);
    // The write FIFO (Timing.h): entries leave at access slots.
    void DrainFifo(int64_t now);
    void QueueFifoWrite();
    // The clock of the slots-th access slot after clock; the start of the
    // blank when the active lines end first.
    int64_t SlotAfter(int64_t clock, int slots) const;
    void AdvanceAddress() { in_.Address = (in_.Address + state_.Regs.AutoIncrement) & 0x1FFFF; }

    vdp::VdpState& state_;
    bool pal_;
    VdpInternals in_;
    Dma dma_;
    ClockSource clock_;
    DmaSource memory_;
    ChangeLog* log_ = nullptr;
    Watcher* watcher_ = nullptr;
    Locator locator_;
    void WatchPort(PortAccess access, uint8_t target, uint32_t address, uint32_t value)
    {
        if (watcher_) [[unlikely]]
            watcher_->Port(Here(), {access, target, address, value});
    }
    DmaEvent watchedDma_;  // the running DMA as reported at its start
    origins::Tracker* origins_ = nullptr;
    int line_ = 0;
    int64_t lineStart_ = 0;
    bool mode4Frame_ = false;
    // The line as the V counter's frame counts it (a Mode 4 frame's 192
    // active lines end where the 224 of Mode 5 do).
    int CounterLineOf(int line) const;
    int CounterLine() const { return CounterLineOf(line_); }
    std::array<DisplayChange, 4> displayChanges_{};
    size_t displayChangeCount_ = 0;
    int64_t busHold_ = 0;
    bool holdEndsInstruction_ = false;
    int64_t accessClock_ = -1;
    int64_t fillBusyUntil_ = 0;  // a fill ended at once reads busy until then (StartFill)
    int fetchChanges_ = 0;
    uint32_t spriteChanges_ = 0;
    // A memory DMA's words, read when it starts: the 68000 is off its bus
    // until the transfer ends, so nothing changes them meanwhile.
    std::vector<uint16_t> dmaWords_;
    size_t dmaNext_ = 0;
    bool inDma_ = false;                             // the DMA's own log entry stands for its writes
    std::array<int64_t, FifoEntries> fifoLeaves_{};  // when each waiting entry is taken, oldest first
    int fifoCount_ = 0;
};

}  // namespace machine
