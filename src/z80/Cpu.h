// The Zilog Z80: one door, a struct of bus callbacks, the INT and NMI lines
// and reset. The core knows nothing of the machine around it: a machine
// holding the Z80 off its bus (BUSREQ granted) or in reset simply does not
// call Run for that time; one whose device makes the Z80 wait (WAIT low)
// adds the wait states from the bus callback.
#pragma once

#include <cstdint>
#include <memory>

#include "z80/Registers.h"

namespace z80 {

// The bus as the core sees it: 16 address lines, 8 data lines, a separate
// I/O space (IN/OUT put the 16-bit port on the address lines). A callback may
// add wait states with Cpu::AddWaitStates (a device holding WAIT, such as the
// 68000's bus serving a window), which the core counts as spent T-states.
struct Bus {
    void* Context = nullptr;
    uint8_t (*Read)(void* context, uint16_t address) = nullptr;
    void (*Write)(void* context, uint16_t address, uint8_t value) = nullptr;
    uint8_t (*In)(void* context, uint16_t port) = nullptr;
    void (*Out)(void* context, uint16_t port, uint8_t value) = nullptr;
    // Memory reads answer with no side effect and no wait below DirectEnd:
    // they come straight from Direct[address & DirectMask], with no call.
    const uint8_t* Direct = nullptr;
    uint16_t DirectMask = 0;
    uint32_t DirectEnd = 0;
};

class Cpu {
public:
    explicit Cpu(const Bus& bus);
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // The RESET line: PC, I, R 0, IFF1/IFF2 clear, IM 0, HALT left; AF and SP
    // 0xFFFF; the other registers keep their values.
    void Reset();
    void SetRegisters(const Registers& registers);
    Registers GetRegisters() const;

    // INT (level-sensitive, active while asserted): taken before an
    // instruction when IFF1 is set and the last one was not EI. data is what
    // the device drives on the data bus in the acknowledge cycle: the opcode
    // for IM 0 (an RST; 0xFF reads as RST 38h) and the vector's low byte for
    // IM 2.
    void SetInterruptLine(bool asserted, uint8_t data = 0xFF);
    // NMI: a falling edge, taken before the next instruction.
    void TriggerNmi();

    // Executes whole instructions (or interrupt acceptances) until at least
    // tstates T-states have passed; returns the T-states spent. A halted CPU
    // spends them in its NOP cycles.
    int Run(int tstates);
    // Called from a bus callback: Run returns once the instruction being
    // executed is done (a device that must be met at this T-state, such as
    // a bus request from the other CPU).
    void StopRun();
    // One instruction (with its prefixes) or one interrupt acceptance;
    // returns its T-states.
    int Step();
    // T-states since construction, at the start of the bus cycle being made
    // when read from a bus callback.
    int64_t Cycles() const;
    // Wait states: called from a bus callback, adds T-states to the bus
    // cycle being made.
    void AddWaitStates(int tstates);

    // The whole chip (registers, T-states, lines) kept between instructions,
    // to come back to with GoBack.
    void Keep();
    void GoBack();
    // A loop that comes back to where it started: MarkLoop notes the chip
    // between two instructions; Looped tells whether it stands there again,
    // the same but for R's count and the T-states, without LD A,R between
    // (so nothing it did depended on them). Back at the marked PC but
    // otherwise, the mark moves there. LoopTStates is then the pass's
    // length, and RepeatLoop(n) spends n more passes as the last one went:
    // T-states and R's count move on. Whether the passes would meet the
    // same memory and lines is the caller's to know.
    void MarkLoop();
    bool Looped();
    int64_t LoopTStates() const;
    void RepeatLoop(int64_t passes);

private:
    struct Core;
    std::unique_ptr<Core> core_;
};

}  // namespace z80
