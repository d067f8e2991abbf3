// The Motorola 68000: one door, a struct of bus callbacks and an interrupt
// line. The core knows nothing of the machine around it.
#pragma once

#include <cstdint>
#include <memory>

namespace m68k {

// FC2-FC0 as the chip drives them with every bus cycle.
enum class FunctionCode : uint8_t {
    UserData = 1,
    UserProgram = 2,
    SupervisorData = 5,
    SupervisorProgram = 6,
    InterruptAcknowledge = 7,
};

// The bus as the core sees it: 24 address lines (the core masks addresses to
// 24 bits before calling), 16 data lines. Word accesses are always at even
// addresses; the core raises the address error itself. A callback may add
// wait states with Cpu::AddWaitCycles (a device holding DTACK, or a DMA
// holding the bus), which the core counts as spent cycles.
struct Bus {
    void* Context = nullptr;
    uint8_t (*ReadByte)(void* context, uint32_t address, FunctionCode fc) = nullptr;
    uint16_t (*ReadWord)(void* context, uint32_t address, FunctionCode fc) = nullptr;
    void (*WriteByte)(void* context, uint32_t address, uint8_t value, FunctionCode fc) = nullptr;
    void (*WriteWord)(void* context, uint32_t address, uint16_t value, FunctionCode fc) = nullptr;
    // Interrupt acknowledge cycle for level 1-7: returns the vector number
    // the device puts on the bus, or AutoVector for VPA (vector 24 + level).
    int (*Acknowledge)(void* context, int level) = nullptr;
    // Optional: the RESET instruction asserts the reset line for 124 cycles.
    void (*ResetDevices)(void* context) = nullptr;
    // TAS's read-modify-write cycle: false where the bus does not complete
    // its write (the Mega Drive's arbiter drops it: the byte keeps its
    // value, the cycle's 4 clocks are still spent).
    bool TasWritesBack = true;
    // Optional: called before each instruction starts, with its opcode; with
    // StartDue, only for an instruction starting at or after *StartDue cycles
    // (the bus keeps it: the next cycle it has something to do there).
    void (*InstructionStart)(void* context, uint16_t opcode) = nullptr;
    const int64_t* StartDue = nullptr;
    // Optional: memory the core reads itself, without a call, where a read
    // has no effect and no wait state: addresses below DirectEnd from Direct
    // (big-endian), and from DirectRamStart to the top of the space from
    // DirectRam, mirrored every 64 KiB. Writes still go through the callbacks.
    const uint8_t* Direct = nullptr;
    uint32_t DirectEnd = 0;
    const uint8_t* DirectRam = nullptr;
    uint32_t DirectRamStart = 0x1000000;
    // Optional: an instruction that runs longer than a bus refresh period
    // (DIVU, DIVS, a shift or rotate by a register's count, MOVEM.L, RESET)
    // tells the length of its long phase in cycles from its start, for a
    // bus whose refresh can fall within it.
    void (*LongOperation)(void* context, int cycles) = nullptr;
    // Optional: the phase (0-9) of the E clock (CPU clock / 10) at the cycle
    // given; without it the E clock counts from the cycle counter's zero.
    int (*EClockPhase)(void* context, int64_t cycles) = nullptr;
};
constexpr int AutoVector = -1;

// The cycles an opcode takes with its operands all zero, as a table built
// once by running each: a bus that times an access by the end of the
// instruction making it reads this.
int OpcodeCycles(uint16_t opcode);

// The flow of data through a core built to follow it (a Cpu given a Flow):
// a tag per byte of each register naming what its value was computed from.
// Tags are the owner's: 0 names nothing (a value made up: an immediate, a
// count), any other is what Tag gave for a byte read or Join made of two.
// A load takes its bytes' tags, a move copies them, logic (AND, OR, EOR,
// NOT) joins them byte by byte, a shift moves them with the bits, and
// arithmetic gives every byte of its result the join of all it read. An
// address register used as an address passes nothing on.
struct Flow {
    uint32_t D[8][4]{}, A[8][4]{};  // [0] the low byte
    // The tags of the bus write being made: [0] the byte at its address,
    // [1] the next one (a word's low byte). The bus takes them and clears them;
    // a write with none set is of a value made up (an exception's frame).
    uint32_t Written[2]{};
    void* Context = nullptr;
    // The tag of the data byte at address (24 bits), as an operand read finds it.
    uint32_t (*Tag)(void* context, uint32_t address) = nullptr;
    // The join of two different tags, neither 0.
    uint32_t (*Join)(void* context, uint32_t a, uint32_t b) = nullptr;
};

// The programmer's model plus what the chip holds between instructions.
struct Registers {
    uint32_t D[8]{};
    uint32_t A[8]{};   // A[7] is the stack pointer in use (SSP when SR bit 13 is set)
    uint32_t Usp = 0;  // the inactive one is kept here; the active one mirrors A[7]
    uint32_t Ssp = 0;
    uint32_t Pc = 0;       // address of the next instruction's first word
    uint16_t Sr = 0x2700;  // T bit 15, S bit 13, interrupt mask bits 10-8, X N Z V C bits 4-0
    bool Stopped = false;  // after STOP, until an interrupt or reset
    bool Halted = false;   // after a double bus/address fault, until reset
};

// The executing 68000 behind the door (m68k/Core.h).
struct Core;

class Cpu {
public:
    explicit Cpu(const Bus& bus);
    // The core built to follow data: flow (the caller's, outliving the Cpu)
    // carries the registers' tags. Same behaviour and cycles as the plain one.
    Cpu(const Bus& bus, Flow* flow);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The reset exception: SSP from address 0, PC from address 4, SR 0x2700.
    void Reset();
    // Sets the registers and refills the prefetch queue from Pc.
    void SetRegisters(const Registers& registers);
    // Sets the registers with the prefetch queue as given (IR, IRC): Pc is
    // then the address of the next prefetch, 4 past the instruction.
    void SetRegistersWithPrefetch(const Registers& registers, uint16_t ir, uint16_t irc);
    // The registers; Pc is the address of the next instruction to execute.
    Registers GetRegisters() const;
    // Pc alone: from InstructionStart, the address of the instruction starting.
    uint32_t NextPc() const;

    // IPL2-IPL0: the level (0-7) devices assert now. Level 7 is edge-triggered.
    void SetInterruptLevel(int level);

    // Executes whole instructions (or exception sequences) until at least
    // cycles clock cycles have passed; returns the cycles spent. A stopped or
    // halted CPU spends the cycles idle.
    int64_t Run(int64_t cycles);
    // One instruction or exception sequence; returns its cycles.
    int Step();
    // Cycles since construction, exact at every bus callback (counted up to
    // the start of the bus cycle being made).
    int64_t Cycles() const { return *cycles_; }
    // The cycle the instruction executing now began at, after the wait
    // states InstructionStart added.
    int64_t InstructionStartCycles() const;
    // The address of the instruction executing now (the last one begun),
    // for a bus callback that wants to know who made its access.
    uint32_t InstructionAddress() const;
    // Wait states: called from a bus callback, adds cycles to the bus cycle
    // being made (Cycles() moves on by as many).
    void AddWaitCycles(int cycles) { *cycles_ += cycles; }
    // Called from a bus callback: Run returns once the instruction being
    // executed ends, for the bus to settle what it began.
    void ReturnAfterInstruction();
    // The opcode of the instruction executing now.
    uint16_t Opcode() const;

private:
    std::unique_ptr<Core> core_;
    int64_t* cycles_;  // the core's clock, read and moved on inline by the bus's callbacks
};

}  // namespace m68k
