// What the core holds between and within instructions, and the bus cycles it
// makes: every read and write goes through here and spends 4 clocks.
#pragma once

#include <cstdint>

#include "m68k/Cpu.h"

namespace m68k {

using Handler = void (*)(Core&);

// The fault a word or long access at an odd address raises (address error):
// what the group 0 stack frame records.
struct AddressFault {
    uint32_t address;
    uint16_t status;  // bit 4 R/W (1 read), bit 3 I/N, bits 2-0 FC
    uint32_t pc;      // the PC the chip stacks
};

// What an instruction changes as it runs: the registers, the queue, the
// flags, the clock. An address error keeps them as the faulted cycle left
// them, while the instruction's handler returns.
struct CoreRegisters {
    uint32_t d[8]{};
    uint32_t a[8]{};       // a[7]: the stack pointer in use
    uint32_t otherSp = 0;  // USP in supervisor mode, SSP in user mode
    uint32_t pc = 0;       // address of the next prefetch: IRC's address + 2
    uint16_t ir = 0, irc = 0;
    uint16_t opcode = 0;    // the instruction being executed (IRD)
    uint32_t opcodePc = 0;  // pc as it began: its address + 4
    bool trace = false, supervisor = true;
    uint8_t mask = 7;
    bool x = false, n = false, z = false, v = false, c = false;
    bool stopped = false;
    bool traceArmed = false;  // T was set when the instruction began
    int64_t cycles = 0;
};

// The executing 68000: its registers, the bus and what the exception logic
// keeps between and within instructions. Every instruction handler works on
// one.
struct Core : CoreRegisters {
    Bus bus;
    const Handler* table = nullptr;

    int ipl = 0;              // IPL2-IPL0 as sampled
    bool nmiPending = false;  // level 7 is taken on its rising edge
    bool halted = false;
    bool tracePending = false;  // the trace exception is due before the next one
    // Set where what decides between plain instructions and an exception may
    // have changed (an SR write, the interrupt line, a fault, new
    // registers): Run looks again before the next instruction.
    bool recheck = true;
    // The PC an address error stacks (the chip's PC register, which lags
    // the prefetches, a chip quirk): pc - 2 + aeBias, or aePc when aeFixed.
    // A displacement mode's extension word is not counted yet (-2), a byte
    // or word -(An) is counted ahead (+2); instructions set their own.
    int aeBias = 0;
    bool aeFixed = false;
    uint32_t aePc = 0;
    bool inGroup0 = false;  // building an address error frame

    // An address error raised: the rest of the instruction runs on a muted
    // bus (no device sees its cycles) and returns; then the registers go
    // back to atFault and the exception is taken (TakeFault).
    bool faulted = false;
    bool doubleFault = false;  // raised while building an address error frame
    AddressFault fault{};
    CoreRegisters atFault;
    Bus liveBus;
};

// --- status register ---------------------------------------------------
inline uint16_t GetSr(const Core& s)
{
    return uint16_t((s.trace << 15) | (s.supervisor << 13) | (s.mask << 8) | (s.x << 4) | (s.n << 3) | (s.z << 2) |
                    (s.v << 1) | uint16_t(s.c));
}
inline void SetCcr(Core& s, uint16_t ccr)
{
    s.x = ccr & 0x10;
    s.n = ccr & 8;
    s.z = ccr & 4;
    s.v = ccr & 2;
    s.c = ccr & 1;
}
// Switching S swaps A7 with the inactive stack pointer.
inline void SetSupervisor(Core& s, bool on)
{
    if (on != s.supervisor) {
        uint32_t t = s.a[7];
        s.a[7] = s.otherSp;
        s.otherSp = t;
        s.supervisor = on;
    }
}
// SR bits 15, 13, 10-8, 4-0 exist; the others read 0.
inline void SetSr(Core& s, uint16_t sr)
{
    SetCcr(s, sr);
    s.mask = (sr >> 8) & 7;
    s.trace = sr & 0x8000;
    s.recheck = true;
    SetSupervisor(s, sr & 0x2000);
}

inline FunctionCode DataSpace(const Core& s)
{
    return s.supervisor ? FunctionCode::SupervisorData : FunctionCode::UserData;
}
inline FunctionCode ProgramSpace(const Core& s)
{
    return s.supervisor ? FunctionCode::SupervisorProgram : FunctionCode::UserProgram;
}

// --- bus cycles --------------------------------------------------------
// Records the fault and mutes the bus; the access it came from goes on
// (reading 0) and the handler returns as usual.
void RaiseAddressError(Core& s, uint32_t address, bool read, FunctionCode fc);

inline void Idle(Core& s, int clocks) { s.cycles += clocks; }

// The long phase of an instruction, its cycles from the instruction's start,
// told to the bus (Bus::LongOperation).
inline void LongPhase(Core& s, int cycles)
{
    if (s.bus.LongOperation)
        s.bus.LongOperation(s.bus.Context, cycles);
}

inline uint16_t ReadWord(Core& s, uint32_t address, FunctionCode fc)
{
    if (address & 1)
        RaiseAddressError(s, address, true, fc);
    uint16_t v = s.bus.ReadWord(s.bus.Context, address & 0xFFFFFF, fc);
    s.cycles += 4;
    return v;
}
inline uint8_t ReadByte(Core& s, uint32_t address, FunctionCode fc)
{
    uint8_t v = s.bus.ReadByte(s.bus.Context, address & 0xFFFFFF, fc);
    s.cycles += 4;
    return v;
}
inline void WriteWord(Core& s, uint32_t address, uint16_t value, FunctionCode fc)
{
    if (address & 1)
        RaiseAddressError(s, address, false, fc);
    s.bus.WriteWord(s.bus.Context, address & 0xFFFFFF, value, fc);
    s.cycles += 4;
}
inline void WriteByte(Core& s, uint32_t address, uint8_t value, FunctionCode fc)
{
    s.bus.WriteByte(s.bus.Context, address & 0xFFFFFF, value, fc);
    s.cycles += 4;
}

// Operand sizes in bytes; values travel in uint32_t, masked to the size.
template <int S> constexpr uint32_t Mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr uint32_t Msb = S == 1 ? 0x80u : S == 2 ? 0x8000u : 0x80000000u;
template <int S> inline int32_t SignExtend(uint32_t v)
{
    if constexpr (S == 1)
        return int8_t(v);
    else if constexpr (S == 2)
        return int16_t(v);
    else
        return int32_t(v);
}

// Data reads and writes of a size; a long is two word cycles, high word first.
template <int S> inline uint32_t Read(Core& s, uint32_t address, FunctionCode fc)
{
    if constexpr (S == 1)
        return ReadByte(s, address, fc);
    else if constexpr (S == 2)
        return ReadWord(s, address, fc);
    else {
        uint32_t hi = ReadWord(s, address, fc);
        return hi << 16 | ReadWord(s, address + 2, fc);
    }
}
template <int S> inline uint32_t Read(Core& s, uint32_t address) { return Read<S>(s, address, DataSpace(s)); }
template <int S> inline void Write(Core& s, uint32_t address, uint32_t value)
{
    FunctionCode fc = DataSpace(s);
    if constexpr (S == 1)
        WriteByte(s, address, uint8_t(value), fc);
    else if constexpr (S == 2)
        WriteWord(s, address, uint16_t(value), fc);
    else {
        WriteWord(s, address, uint16_t(value >> 16), fc);
        WriteWord(s, address + 2, uint16_t(value), fc);
    }
}
// A long written low word first (at address + 2, then address): the order
// of read-modify-write operands.
inline void WriteLongLowFirst(Core& s, uint32_t address, uint32_t value)
{
    FunctionCode fc = DataSpace(s);
    if (address & 1)
        RaiseAddressError(s, address, false, fc);
    WriteWord(s, address + 2, uint16_t(value), fc);
    WriteWord(s, address, uint16_t(value >> 16), fc);
}

// A push writes the high word first, at the new SP.
inline void PushLong(Core& s, uint32_t v)
{
    uint32_t sp = s.a[7] - 4;
    Write<4>(s, sp, v);
    s.a[7] = sp;
}

// --- the prefetch queue -------------------------------------------------
// The word in IRC is consumed and the next one fetched: an extension word.
inline uint16_t Extension(Core& s)
{
    uint16_t w = s.irc;
    s.irc = ReadWord(s, s.pc, ProgramSpace(s));
    s.pc += 2;
    return w;
}
inline uint32_t ExtensionLong(Core& s)
{
    uint32_t hi = Extension(s);
    return hi << 16 | Extension(s);
}
// The closing prefetch of an instruction: IRC moves to IR, the next word
// is fetched into IRC.
inline void Prefetch(Core& s)
{
    s.ir = s.irc;
    s.irc = ReadWord(s, s.pc, ProgramSpace(s));
    s.pc += 2;
}
// A jump: the queue is refilled from target (two fetches).
inline void JumpTo(Core& s, uint32_t target)
{
    s.pc = target;
    s.irc = ReadWord(s, s.pc, ProgramSpace(s));
    s.pc += 2;
    Prefetch(s);
}

// --- exceptions (System.cpp) --------------------------------------------
enum Vector : int {
    VecBusError = 2,
    VecAddressError = 3,
    VecIllegal = 4,
    VecZeroDivide = 5,
    VecChk = 6,
    VecTrapv = 7,
    VecPrivilege = 8,
    VecTrace = 9,
    VecLineA = 10,
    VecLineF = 11,
    VecUninitialised = 15,
    VecSpurious = 24,
    VecAutoVector = 24,
    VecTrap = 32,
};
// A group 1/2 exception: SR saved, S set, T cleared, PC and SR pushed,
// the vector read and the queue refilled. pc is the PC to stack.
void Exception(Core& s, int vector, uint32_t pc);
void PrivilegeViolation(Core& s);
void AddressErrorException(Core& s, const AddressFault& fault);
void InterruptException(Core& s, int level);
uint32_t NextInstruction(const Core& s);

}  // namespace m68k
