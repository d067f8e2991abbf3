// One door for watching the console run: the console calls a Watcher held
// by pointer at each event (port accesses, DMA start and end, interrupts,
// the Z80's bus, pad reads, YM2612 writes and status reads, 68000 instruction boundaries, the
// lines as the renderer takes them, and the Z80's own accesses: its YM2612
// and bank writes, its window on the 68000's bus, its interrupt). With no
// watcher each event costs one branch; nothing is called per pixel. The recorder and the profiler
// (src/watch) are watchers; so are tests.
#pragma once

#include "m68k/Cpu.h"
#include "machine/Timing.h"
#include "vdp/State.h"

#include <array>
#include <cstdint>

namespace machine {

// Where an event falls: the frame (1 = the first after the moment, 0 for
// the lines run before it), the line (0 = first active line), the master
// clock within the line (0 = where the H-interrupt is raised), the PC of
// the instruction making the access (the 68000's, or the Z80's for an
// access the Z80 makes), and the master clock since the replay began.
struct Where {
    int Frame = 0;
    int Line = 0;
    int Clock = 0;
    uint32_t Pc = 0;
    int64_t At = 0;
    bool Z80 = false;  // the Z80 made it: Pc is the Z80's
};

// A 68000 access to the VDP's ports at 0xC00000-0xC0000F.
enum class PortAccess : uint8_t {
    Register,   // control port 100R RRRR DDDD DDDD: Address register number, Value the byte
    Command,    // control port, a command's second word: Address A16-A0, Value CD5-CD0
    DataWrite,  // data port: Target CD3-CD0, Address where it lands, Value the word
    DataRead,   // data port read: Target CD3-CD0, Address, Value the word read
    Status,     // status read: Value the status word
    Hv,         // HV counter read: Value V in bits 15-8, H in 7-0
};
struct PortEvent {
    PortAccess Access = PortAccess::Register;
    uint8_t Target = 0;  // CD3-CD0 for data accesses
    uint32_t Address = 0;
    uint32_t Value = 0;
};

struct DmaEvent {
    DmaKind Kind = DmaKind::MemoryToVram;
    uint32_t Source = 0;       // 68000 byte address, or VRAM byte address of a copy (0 for a fill)
    uint32_t Destination = 0;  // VDP address (A16-A0)
    uint32_t Length = 0;       // words (68000 to VDP) or bytes (fill, copy)
    int64_t HeldClocks = 0;    // master clocks the 68000 is held off its bus (68000 to VDP)
};

// H (level 4) and V (level 6) from the VDP; the Z80's from the V-interrupt line.
enum class Interrupt : uint8_t { H, V, Z80 };

// The Z80's bus as the 68000 drives it (0xA11100, 0xA11200).
enum class Z80Line : uint8_t { BusRequest, BusRelease, ResetAssert, ResetRelease, BusGrantRead };

// Waits of the 68000 apart from its own work.
enum class Hold : uint8_t { Dma, Fifo };

class Watcher {
public:
    virtual ~Watcher() = default;
    virtual void Port(const Where&, const PortEvent&) {}
    virtual void DmaStart(const Where&, const DmaEvent&) {}
    // end: where the last unit moved.
    virtual void DmaEnd(const Where& /*end*/, const DmaEvent&) {}
    virtual void Raised(const Where&, Interrupt, int /*level*/) {}
    virtual void Taken(const Where&, Interrupt, int /*level*/) {}
    // An RTE starts (a handler's end, when it follows an interrupt taken).
    virtual void Returned(const Where&) {}
    virtual void Z80Bus(const Where&, Z80Line, bool /*value*/) {}
    // A read of a pad's data port (port 1-3 at 0xA10003/5/7).
    virtual void PadRead(const Where&, int /*port*/, uint8_t /*value*/) {}
    // A write to a YM2612 port (0-3 at 0xA04000-0xA04003): address or data.
    virtual void YmWrite(const Where&, int /*port*/, uint8_t /*value*/) {}
    // A read of the YM2612's status (port 0-3): bit 7 busy, bits 1-0 the
    // timers' overflow flags.
    virtual void YmRead(const Where&, int /*port*/, uint8_t /*status*/) {}
    virtual void Held(const Where&, Hold, int64_t /*clocks*/) {}
    // The Z80 wrote its bank register (0x6000): bank is the 68000 address
    // its window at 0x8000 now starts at.
    virtual void Z80Bank(const Where&, uint32_t /*bank*/, uint8_t /*value*/) {}
    // The Z80 read or wrote the 68000's space through its window (0x8000-
    // 0xFFFF): address is the 68000's.
    virtual void Z80Window(const Where&, uint32_t /*address*/, uint8_t /*value*/, bool /*write*/) {}
    // A 68000 instruction starts at pc at master clock at (as Where::At).
    // opcode: its first word; cpu: its registers on request.
    virtual void Instruction(const m68k::Cpu& /*cpu*/, uint32_t /*pc*/, uint16_t /*opcode*/, int64_t /*at*/) {}
    // Whether Instruction is wanted: the console calls it only then, on the
    // watcher InstructionTarget names (one behind a fan of several).
    virtual bool WatchesInstructions() const { return false; }
    virtual Watcher* InstructionTarget() { return WatchesInstructions() ? this : nullptr; }
    // The renderer takes a displayed line from the chip as it stands (called
    // again when the line is drawn again); then its colours.
    virtual void LineDrawn(const Where&, const vdp::VdpState&) {}
    virtual void LineColours(const Where&, const std::array<uint16_t, 64>& /*cram*/, bool /*fullColour*/) {}
    // A frame's last active line ran: end.At is the clock where it ended.
    virtual void FrameEnd(const Where& /*end*/) {}
};

// Where the console stands now: set by the replay for the rooms that report.
struct Locator {
    void* Context = nullptr;
    Where (*Here)(void* context) = nullptr;
};

}  // namespace machine
