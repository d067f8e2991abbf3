// What the core holds between and within instructions, and the bus cycles it
// makes: every read and write goes through here and spends 4 clocks.
#pragma once

#include <cstdint>

#include "m68k/Cpu.h"

// The core is built twice from the same sources: plain, and with
// M68K_TRACKED set, following data through a Flow. Each build's handlers and
// helpers live in their own inline namespace.
#ifndef M68K_TRACKED
#define M68K_TRACKED 0
#endif
#if M68K_TRACKED
#define M68K_FLAVOUR tracked
#else
#define M68K_FLAVOUR plain
#endif

namespace m68k {

using Handler = void (*)(Core&);

// The instruction groups of the decode table.
enum class Group : uint8_t { Illegal, Move, Arithmetic, Logic, Shift, Bit, Bcd, Branch, System };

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

    int64_t startCycles = 0;     // the cycle the instruction executing now began at
    int64_t maskLoweredIn = -1;  // startCycles of the last instruction that lowered SR's mask
    int ipl = 0;                 // IPL2-IPL0 as sampled
    bool nmiPending = false;     // level 7 is taken on its rising edge
    bool halted = false;
    bool tracePending = false;  // the trace exception is due before the next one
    // Set where what decides between plain instructions and an exception may
    // have changed (an SR write, the interrupt line, a fault, new
    // registers): Run looks again before the next instruction.
    bool recheck = true;
    bool returnAfter = false;  // Run returns after this instruction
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

    // The tracked core's: the flow, and the join of the tags the running
    // instruction has read, per byte of its operands ([0] the low byte).
    Flow* flow = nullptr;
    const Group* groups = nullptr;  // the decode table's, by opcode
    uint32_t in[4]{};
    bool joinAll = false;  // its result's bytes each take all of in (not a move, not logic)
};

// Cpu.cpp's: the same for both builds.
void RaiseAddressError(Core& s, uint32_t address, bool read, FunctionCode fc);
uint32_t NextInstruction(const Core& s);

inline namespace M68K_FLAVOUR {

constexpr bool Tracked = M68K_TRACKED;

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
    if (((sr >> 8) & 7) < s.mask)
        s.maskLoweredIn = s.startCycles;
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
// RaiseAddressError records the fault and mutes the bus; the access it came
// from goes on (reading 0) and the handler returns as usual.

inline void Idle(Core& s, int clocks) { s.cycles += clocks; }

// The long phase of an instruction, its cycles from the instruction's start,
// told to the bus (Bus::LongOperation).
inline void LongPhase(Core& s, int cycles)
{
    if (s.bus.LongOperation)
        s.bus.LongOperation(s.bus.Context, cycles);
}

// A raised address error mutes the bus, Direct regions and all.
inline uint16_t ReadWord(Core& s, uint32_t address, FunctionCode fc)
{
    if (address & 1)
        RaiseAddressError(s, address, true, fc);
    const uint32_t a = address & 0xFFFFFF;
    uint16_t v;
    if (a < s.bus.DirectEnd)
        v = static_cast<uint16_t>(s.bus.Direct[a] << 8 | s.bus.Direct[a + 1]);
    else if (a >= s.bus.DirectRamStart)
        v = static_cast<uint16_t>(s.bus.DirectRam[a & 0xFFFF] << 8 | s.bus.DirectRam[(a & 0xFFFF) + 1]);
    else
        v = s.bus.ReadWord(s.bus.Context, a, fc);
    s.cycles += 4;
    return v;
}
inline uint8_t ReadByte(Core& s, uint32_t address, FunctionCode fc)
{
    const uint32_t a = address & 0xFFFFFF;
    uint8_t v;
    if (a < s.bus.DirectEnd)
        v = s.bus.Direct[a];
    else if (a >= s.bus.DirectRamStart)
        v = s.bus.DirectRam[a & 0xFFFF];
    else
        v = s.bus.ReadByte(s.bus.Context, a, fc);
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

// --- the flow of data (the tracked build; nothing in the plain one) ------
inline uint32_t JoinTags(const Core& s, uint32_t a, uint32_t b)
{
    if (a == b || b == 0)
        return a;
    if (a == 0)
        return b;
    return s.flow->Join(s.flow->Context, a, b);
}
// An operand of n bytes read: its tags ([0] the low byte) join what the
// instruction has read.
inline void TakeIn(Core& s, const uint32_t* tags, int n)
{
    if constexpr (Tracked)
        for (int i = 0; i < n; ++i)
            s.in[i] = JoinTags(s, s.in[i], tags[i]);
}
// The instruction starts over with nothing read (an operand it reads only
// to throw away, each register of MOVEM).
inline void ForgetIn(Core& s)
{
    if constexpr (Tracked)
        s.in[0] = s.in[1] = s.in[2] = s.in[3] = 0;
}
// The tags of the result: a move's and logic's bytes keep theirs, any other
// operation gives each byte the join of all.
inline void ResultTags(const Core& s, uint32_t* out)
{
    if (!s.joinAll) {
        for (int i = 0; i < 4; ++i)
            out[i] = s.in[i];
        return;
    }
    uint32_t all = JoinTags(s, JoinTags(s, s.in[0], s.in[1]), JoinTags(s, s.in[2], s.in[3]));
    out[0] = out[1] = out[2] = out[3] = all;
}
// A register's bytes 0 to n - 1 take the result's; a sign-extended word or
// byte (n < 4, extend) gives the bytes above the tag of its top byte.
inline void ResultInto(Core& s, uint32_t* reg, int n, bool extend = false)
{
    if constexpr (Tracked) {
        uint32_t out[4];
        ResultTags(s, out);
        for (int i = 0; i < n; ++i)
            reg[i] = out[i];
        for (int i = n; extend && i < 4; ++i)
            reg[i] = out[n - 1];
    }
}
template <int S> inline void DnWritten(Core& s, int reg)
{
    if constexpr (Tracked)
        ResultInto(s, s.flow->D[reg], S);
}
template <int S> inline void AnWritten(Core& s, int reg)
{
    if constexpr (Tracked)
        ResultInto(s, s.flow->A[reg], S, true);
}
// A register's value read as data.
template <int S> inline uint32_t UseDn(Core& s, int reg)
{
    if constexpr (Tracked)
        TakeIn(s, s.flow->D[reg], S);
    return s.d[reg];
}
template <int S> inline uint32_t UseAn(Core& s, int reg)
{
    if constexpr (Tracked)
        TakeIn(s, s.flow->A[reg], S);
    return s.a[reg];
}
// The result's tags for the word (or byte, at [0]) written next; bytes is
// 1 or 2, word 1 the long's high word.
inline void Writing(Core& s, int bytes, int word = 0)
{
    if constexpr (Tracked) {
        uint32_t out[4];
        ResultTags(s, out);
        const int low = word * 2;
        s.flow->Written[0] = bytes == 1 ? out[0] : out[low + 1];
        s.flow->Written[1] = bytes == 1 ? 0 : out[low];
    }
}

// A long written as two word writes, its low word first: the high word's
// bytes' tags are the ones the next word write takes.
inline void HighWordNext(Core& s)
{
    if constexpr (Tracked) {
        s.in[0] = s.in[2];
        s.in[1] = s.in[3];
    }
}

// Data reads and writes of a size; a long is two word cycles, high word first.
template <int S> inline uint32_t Read(Core& s, uint32_t address, FunctionCode fc)
{
    if constexpr (Tracked) {
        uint32_t tags[4];
        for (int i = 0; i < S; ++i)
            tags[i] = s.flow->Tag(s.flow->Context, (address + uint32_t(S - 1 - i)) & 0xFFFFFF);
        TakeIn(s, tags, S);
    }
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
    if constexpr (S == 1) {
        Writing(s, 1);
        WriteByte(s, address, uint8_t(value), fc);
    } else if constexpr (S == 2) {
        Writing(s, 2);
        WriteWord(s, address, uint16_t(value), fc);
    } else {
        Writing(s, 2, 1);
        WriteWord(s, address, uint16_t(value >> 16), fc);
        Writing(s, 2, 0);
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
    Writing(s, 2, 0);
    WriteWord(s, address + 2, uint16_t(value), fc);
    Writing(s, 2, 1);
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

}  // namespace M68K_FLAVOUR
}  // namespace m68k
