// What the core holds between and within instructions, the bus cycles it
// makes (an opcode fetch 4 T-states, a memory read or write 3, an I/O cycle
// 4) and the flag arithmetic every instruction group shares.
#pragma once

#include <cstdint>

#include "z80/Cpu.h"

namespace z80 {

struct State;
struct DecodeTable;
using Handler = void (*)(State&);

// F: S Z Y H X P/V N C, bits 7-0. Y and X (bits 5 and 3) are undocumented
// copies of result bits.
enum Flag : uint8_t {
    FlagC = 0x01,
    FlagN = 0x02,
    FlagP = 0x04,
    FlagX = 0x08,
    FlagH = 0x10,
    FlagY = 0x20,
    FlagZ = 0x40,
    FlagS = 0x80,
};
constexpr uint8_t FlagsXY = FlagX | FlagY;

struct State {
    uint8_t a = 0xFF, f = 0xFF, b = 0, c = 0, d = 0, e = 0, h = 0, l = 0;
    uint8_t ixh = 0, ixl = 0, iyh = 0, iyl = 0;
    uint16_t sp = 0xFFFF, pc = 0, wz = 0;
    uint16_t af2 = 0, bc2 = 0, de2 = 0, hl2 = 0;
    uint8_t i = 0, r = 0;
    bool iff1 = false, iff2 = false;
    uint8_t im = 0;
    bool halted = false;
    bool ei = false;     // set by EI: the next instruction runs before any interrupt
    bool p = false;      // set by LD A,I / LD A,R
    uint8_t q = 0;       // F as this instruction set it (0: untouched)
    uint8_t lastQ = 0;   // q of the instruction before
    uint8_t prefix = 0;  // 0xDD / 0xFD: a prefix fetched, its instruction not yet
    int64_t t = 0;       // T-states
    Bus bus;
    const DecodeTable* decode = nullptr;

    bool intLine = false;
    uint8_t intData = 0xFF;
    bool nmiPending = false;
    bool readR = false;  // LD A,R ran since MarkLoop
};

// --- register pairs ------------------------------------------------------
inline uint16_t Pair(uint8_t hi, uint8_t lo) { return uint16_t(hi << 8 | lo); }
inline void SetPair(uint8_t& hi, uint8_t& lo, uint16_t v)
{
    hi = uint8_t(v >> 8);
    lo = uint8_t(v);
}
inline uint16_t Bc(const State& s) { return Pair(s.b, s.c); }
inline uint16_t De(const State& s) { return Pair(s.d, s.e); }
inline uint16_t Hl(const State& s) { return Pair(s.h, s.l); }
inline void SetBc(State& s, uint16_t v) { SetPair(s.b, s.c, v); }
inline void SetDe(State& s, uint16_t v) { SetPair(s.d, s.e, v); }
inline void SetHl(State& s, uint16_t v) { SetPair(s.h, s.l, v); }

// --- bus cycles ------------------------------------------------------------
// R counts M1 cycles in bits 6-0; bit 7 stays as written.
inline void Refresh(State& s) { s.r = uint8_t((s.r & 0x80) | ((s.r + 1) & 0x7F)); }
inline uint8_t BusRead(const State& s, uint16_t address)
{
    if (address < s.bus.DirectEnd)
        return s.bus.Direct[address & s.bus.DirectMask];
    return s.bus.Read(s.bus.Context, address);
}
inline uint8_t FetchOpcode(State& s)
{
    uint8_t v = BusRead(s, s.pc++);
    Refresh(s);
    s.t += 4;
    return v;
}
inline uint8_t Read(State& s, uint16_t address)
{
    uint8_t v = BusRead(s, address);
    s.t += 3;
    return v;
}
inline void Write(State& s, uint16_t address, uint8_t value)
{
    s.bus.Write(s.bus.Context, address, value);
    s.t += 3;
}
inline uint8_t In(State& s, uint16_t port)
{
    uint8_t v = s.bus.In(s.bus.Context, port);
    s.t += 4;
    return v;
}
inline void Out(State& s, uint16_t port, uint8_t value)
{
    s.bus.Out(s.bus.Context, port, value);
    s.t += 4;
}
// T-states the chip spends inside, with no bus cycle.
inline void Internal(State& s, int tstates) { s.t += tstates; }

inline uint8_t FetchByte(State& s) { return Read(s, s.pc++); }
inline uint16_t FetchWord(State& s)
{
    uint8_t lo = FetchByte(s);
    return Pair(FetchByte(s), lo);
}
inline uint16_t ReadWord(State& s, uint16_t address)
{
    uint8_t lo = Read(s, address);
    return Pair(Read(s, uint16_t(address + 1)), lo);
}
inline void WriteWord(State& s, uint16_t address, uint16_t v)
{
    Write(s, address, uint8_t(v));
    Write(s, uint16_t(address + 1), uint8_t(v >> 8));
}
// The stack: high byte first going down, low byte first coming up.
inline void Push(State& s, uint16_t v)
{
    Write(s, --s.sp, uint8_t(v >> 8));
    Write(s, --s.sp, uint8_t(v));
}
inline uint16_t Pop(State& s)
{
    uint8_t lo = Read(s, s.sp++);
    return Pair(Read(s, s.sp++), lo);
}

// --- flags -------------------------------------------------------------------
inline void SetFlags(State& s, uint8_t f)
{
    s.f = f;
    s.q = f;
}
constexpr bool EvenParity(uint8_t v)
{
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return !(v & 1);
}
// S, Z, Y, X of a result.
inline uint8_t Szxy(uint8_t v) { return uint8_t((v & (FlagS | FlagsXY)) | (v == 0 ? FlagZ : 0)); }
inline uint8_t Szxyp(uint8_t v) { return uint8_t(Szxy(v) | (EvenParity(v) ? FlagP : 0)); }

// The ALU operations on A.
void AddA(State& s, uint8_t v, int carry);
// SUB, SBC and CP: CP takes X/Y from the operand, not the result.
uint8_t SubA(State& s, uint8_t v, int carry, uint8_t xy);
void AndA(State& s, uint8_t v);
void XorA(State& s, uint8_t v);
void OrA(State& s, uint8_t v);
// ADD ADC SUB SBC AND XOR OR CP, as bits 5-3 of their opcodes number them.
template <int Op> inline void Alu(State& s, uint8_t v)
{
    if constexpr (Op == 0)
        AddA(s, v, 0);
    else if constexpr (Op == 1)
        AddA(s, v, s.f & FlagC);
    else if constexpr (Op == 2)
        s.a = SubA(s, v, 0, uint8_t(s.a - v));
    else if constexpr (Op == 3)
        s.a = SubA(s, v, s.f & FlagC, uint8_t(s.a - v - (s.f & FlagC)));
    else if constexpr (Op == 4)
        AndA(s, v);
    else if constexpr (Op == 5)
        XorA(s, v);
    else if constexpr (Op == 6)
        OrA(s, v);
    else
        SubA(s, v, 0, v);
}
uint8_t Inc8(State& s, uint8_t v);
uint8_t Dec8(State& s, uint8_t v);
// ADD HL,rp: S, Z and P/V kept; H from bit 11, C from bit 15, X/Y of the high byte.
uint16_t Add16(State& s, uint16_t a, uint16_t v);
uint16_t Adc16(State& s, uint16_t a, uint16_t v);
uint16_t Sbc16(State& s, uint16_t a, uint16_t v);
// The CB rotations and shifts (RLC RRC RL RR SLA SRA SLL SRL by bits 5-3),
// flags S Z P from the result.
template <int Op> inline uint8_t Rotate(State& s, uint8_t v)
{
    uint8_t r, carry;
    if constexpr (Op == 0)
        r = uint8_t(v << 1 | v >> 7), carry = v >> 7;  // RLC
    else if constexpr (Op == 1)
        r = uint8_t(v >> 1 | v << 7), carry = v & 1;  // RRC
    else if constexpr (Op == 2)
        r = uint8_t(v << 1 | (s.f & FlagC)), carry = v >> 7;  // RL
    else if constexpr (Op == 3)
        r = uint8_t(v >> 1 | (s.f & FlagC) << 7), carry = v & 1;  // RR
    else if constexpr (Op == 4)
        r = uint8_t(v << 1), carry = v >> 7;  // SLA
    else if constexpr (Op == 5)
        r = uint8_t((v >> 1) | (v & 0x80)), carry = v & 1;  // SRA
    else if constexpr (Op == 6)
        r = uint8_t(v << 1 | 1), carry = v >> 7;  // SLL (undocumented: shifts a 1 in)
    else
        r = uint8_t(v >> 1), carry = v & 1;  // SRL
    SetFlags(s, uint8_t(Szxyp(r) | carry));
    return r;
}
// BIT n: Z and P/V from the bit, S for bit 7, H set, X/Y from xy.
void Bit(State& s, int n, uint8_t v, uint8_t xy);
void Daa(State& s);

}  // namespace z80
