// The unprefixed instructions, and the same under DD/FD: one template per
// opcode, its fields x (bits 7-6), y (5-3), z (2-0), p (5-4), q (3) chosen
// at compile time.
#include <utility>

#include "z80/Decode.h"
#include "z80/Operands.h"

namespace z80 {

namespace {

// The memory operand: (HL), or (IX+d) with d read and 5 T-states spent
// adding it (WZ holds the sum).
template <int X> inline uint16_t MemoryOperand(State& s)
{
    if constexpr (X == UseHl) {
        return Hl(s);
    } else {
        int8_t d = int8_t(FetchByte(s));
        Internal(s, 5);
        s.wz = uint16_t(GetHl<X>(s) + d);
        return s.wz;
    }
}

inline void JumpRelative(State& s, uint8_t d)
{
    Internal(s, 5);
    s.pc = uint16_t(s.pc + int8_t(d));
    s.wz = s.pc;
}

inline void Call(State& s, uint16_t address)
{
    Internal(s, 1);
    Push(s, s.pc);
    s.pc = address;
}

// RLCA RRCA RLA RRA: S, Z, P/V kept, X/Y from A.
template <int Y> inline void RotateA(State& s)
{
    uint8_t a = s.a, carry;
    if constexpr (Y == 0)
        s.a = uint8_t(a << 1 | a >> 7), carry = a >> 7;
    else if constexpr (Y == 1)
        s.a = uint8_t(a >> 1 | a << 7), carry = a & 1;
    else if constexpr (Y == 2)
        s.a = uint8_t(a << 1 | (s.f & FlagC)), carry = a >> 7;
    else
        s.a = uint8_t(a >> 1 | (s.f & FlagC) << 7), carry = a & 1;
    SetFlags(s, uint8_t((s.f & (FlagS | FlagZ | FlagP)) | (s.a & FlagsXY) | carry));
}

// SCF and CCF: X/Y are A's bits ORed with F's when the instruction before
// set no flags (Q 0), else A's bits alone (a chip quirk of the NMOS part).
inline uint8_t ScfCcfXy(const State& s) { return uint8_t(((s.lastQ ^ s.f) | s.a) & FlagsXY); }

template <int Y> inline void AccumulatorOp(State& s)
{
    if constexpr (Y < 4) {
        RotateA<Y>(s);
    } else if constexpr (Y == 4) {
        Daa(s);
    } else if constexpr (Y == 5) {  // CPL
        s.a = uint8_t(~s.a);
        SetFlags(s, uint8_t((s.f & (FlagS | FlagZ | FlagP | FlagC)) | FlagH | FlagN | (s.a & FlagsXY)));
    } else if constexpr (Y == 6) {  // SCF
        SetFlags(s, uint8_t((s.f & (FlagS | FlagZ | FlagP)) | ScfCcfXy(s) | FlagC));
    } else {  // CCF: H takes the old carry
        uint8_t carry = s.f & FlagC;
        SetFlags(s, uint8_t((s.f & (FlagS | FlagZ | FlagP)) | ScfCcfXy(s) | (carry ? FlagH : FlagC)));
    }
}

// x = 0, z = 0: NOP, EX AF,AF', DJNZ, JR, JR cc.
template <int Y> inline void RelativeJumps(State& s)
{
    if constexpr (Y == 1) {  // EX AF,AF'
        uint16_t t = s.af2;
        s.af2 = Pair(s.a, s.f);
        SetPair(s.a, s.f, t);
    } else if constexpr (Y == 2) {  // DJNZ
        Internal(s, 1);
        uint8_t d = FetchByte(s);
        if (--s.b)
            JumpRelative(s, d);
    } else if constexpr (Y == 3) {
        JumpRelative(s, FetchByte(s));
    } else if constexpr (Y >= 4) {
        uint8_t d = FetchByte(s);
        if (Condition<Y - 4>(s))
            JumpRelative(s, d);
    }
}

// x = 0, z = 2: LD (BC),A  LD (DE),A  LD (nn),HL  LD (nn),A and the loads
// the other way (q = 1).
template <int P, int Q, int X> inline void IndirectLoads(State& s)
{
    if constexpr (P < 2) {
        uint16_t address = P == 0 ? Bc(s) : De(s);
        if constexpr (Q == 0) {
            Write(s, address, s.a);
            s.wz = Pair(s.a, uint8_t(address + 1));
        } else {
            s.a = Read(s, address);
            s.wz = uint16_t(address + 1);
        }
    } else {
        uint16_t nn = FetchWord(s);
        if constexpr (P == 2 && Q == 0)
            WriteWord(s, nn, GetHl<X>(s));
        else if constexpr (P == 2)
            SetHl<X>(s, ReadWord(s, nn));
        else if constexpr (Q == 0)
            Write(s, nn, s.a);
        else
            s.a = Read(s, nn);
        s.wz = (P == 3 && Q == 0) ? Pair(s.a, uint8_t(nn + 1)) : uint16_t(nn + 1);
    }
}

// INC r / DEC r (Z 4 / 5), the memory form a read-modify-write.
template <int Y, int Z, int X> inline void IncDec8(State& s)
{
    if constexpr (Y == 6) {
        uint16_t address = MemoryOperand<X>(s);
        uint8_t v = Read(s, address);
        Internal(s, 1);
        Write(s, address, Z == 4 ? Inc8(s, v) : Dec8(s, v));
    } else {
        uint8_t& r = Reg8<Y, X>(s);
        r = Z == 4 ? Inc8(s, r) : Dec8(s, r);
    }
}

template <int Y, int X> inline void LoadImmediate8(State& s)
{
    if constexpr (Y == 6 && X != UseHl) {  // LD (IX+d),n: n is read before d is added
        int8_t d = int8_t(FetchByte(s));
        uint8_t n = FetchByte(s);
        Internal(s, 2);
        s.wz = uint16_t(GetHl<X>(s) + d);
        Write(s, s.wz, n);
    } else if constexpr (Y == 6) {
        Write(s, Hl(s), FetchByte(s));
    } else {
        Reg8<Y, X>(s) = FetchByte(s);
    }
}

// x = 0: relative jumps, 16-bit loads and arithmetic, indirect loads,
// INC/DEC, LD r,n and the accumulator operations.
template <int Op, int X> inline void Execute0(State& s)
{
    constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (z == 0) {
        RelativeJumps<y>(s);
    } else if constexpr (z == 1 && q == 0) {
        SetRp<p, X>(s, FetchWord(s));
    } else if constexpr (z == 1) {  // ADD HL,rp
        Internal(s, 7);
        uint16_t hl = GetHl<X>(s);
        s.wz = uint16_t(hl + 1);
        SetHl<X>(s, Add16(s, hl, GetRp<p, X>(s)));
    } else if constexpr (z == 2) {
        IndirectLoads<p, q, X>(s);
    } else if constexpr (z == 3) {  // INC rp, DEC rp
        Internal(s, 2);
        SetRp<p, X>(s, uint16_t(GetRp<p, X>(s) + (q ? -1 : 1)));
    } else if constexpr (z == 4 || z == 5) {
        IncDec8<y, z, X>(s);
    } else if constexpr (z == 6) {
        LoadImmediate8<y, X>(s);
    } else {
        AccumulatorOp<y>(s);
    }
}

// x = 3, z = 1, q = 1: RET, EXX, JP (HL), LD SP,HL.
template <int P, int X> inline void ReturnsAndTransfers(State& s)
{
    if constexpr (P == 0) {
        s.pc = s.wz = Pop(s);
    } else if constexpr (P == 1) {  // EXX
        uint16_t bc = Bc(s), de = De(s), hl = Hl(s);
        SetBc(s, s.bc2), SetDe(s, s.de2), SetHl(s, s.hl2);
        s.bc2 = bc, s.de2 = de, s.hl2 = hl;
    } else if constexpr (P == 2) {  // JP (HL)
        s.pc = GetHl<X>(s);
    } else {  // LD SP,HL
        Internal(s, 2);
        s.sp = GetHl<X>(s);
    }
}

// x = 3, z = 3: JP nn, (CB), OUT (n),A, IN A,(n), EX (SP),HL, EX DE,HL, DI, EI.
template <int Y, int X> inline void JumpsIoExchanges(State& s)
{
    if constexpr (Y == 0) {
        s.pc = s.wz = FetchWord(s);
    } else if constexpr (Y == 2) {  // OUT (n),A: A on address bits 15-8
        uint8_t n = FetchByte(s);
        Out(s, Pair(s.a, n), s.a);
        s.wz = Pair(s.a, uint8_t(n + 1));
    } else if constexpr (Y == 3) {  // IN A,(n)
        uint16_t port = Pair(s.a, FetchByte(s));
        s.a = In(s, port);
        s.wz = uint16_t(port + 1);
    } else if constexpr (Y == 4) {  // EX (SP),HL
        uint16_t v = ReadWord(s, s.sp);
        Internal(s, 1);
        Write(s, uint16_t(s.sp + 1), RegH<X>(s));
        Write(s, s.sp, RegL<X>(s));
        Internal(s, 2);
        SetHl<X>(s, v);
        s.wz = v;
    } else if constexpr (Y == 5) {  // EX DE,HL: HL even under a prefix
        uint16_t de = De(s);
        SetDe(s, Hl(s));
        SetHl(s, de);
    } else if constexpr (Y == 6) {
        s.iff1 = s.iff2 = false;
    } else if constexpr (Y == 7) {
        s.iff1 = s.iff2 = true;
        s.ei = true;
    }
}

// x = 3: returns, POP/PUSH, jumps, calls, I/O, exchanges, DI/EI, ALU n, RST.
template <int Op, int X> inline void Execute3(State& s)
{
    constexpr int y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (z == 0) {  // RET cc
        Internal(s, 1);
        if (Condition<y>(s))
            s.pc = s.wz = Pop(s);
    } else if constexpr (z == 1 && q == 0) {
        SetRp2<p, X>(s, Pop(s));
    } else if constexpr (z == 1) {
        ReturnsAndTransfers<p, X>(s);
    } else if constexpr (z == 2) {  // JP cc,nn: WZ takes nn either way
        s.wz = FetchWord(s);
        if (Condition<y>(s))
            s.pc = s.wz;
    } else if constexpr (z == 3) {
        JumpsIoExchanges<y, X>(s);
    } else if constexpr (z == 4) {  // CALL cc,nn
        s.wz = FetchWord(s);
        if (Condition<y>(s))
            Call(s, s.wz);
    } else if constexpr (z == 5 && q == 0) {  // PUSH
        Internal(s, 1);
        Push(s, GetRp2<p, X>(s));
    } else if constexpr (z == 5) {  // CALL nn
        s.wz = FetchWord(s);
        Call(s, s.wz);
    } else if constexpr (z == 6) {
        Alu<y>(s, FetchByte(s));
    } else {  // RST
        Call(s, y * 8);
        s.wz = s.pc;
    }
}

template <int Op, int X> void Execute(State& s)
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7;
    if constexpr (x == 0) {
        Execute0<Op, X>(s);
    } else if constexpr (x == 1) {
        if constexpr (y == 6 && z == 6)  // HALT: PC is past it; NOP cycles follow
            s.halted = true;
        else if constexpr (z == 6)  // LD r,(IX+d) loads H or L, not IXH/IXL
            Reg8<y, UseHl>(s) = Read(s, MemoryOperand<X>(s));
        else if constexpr (y == 6)
            Write(s, MemoryOperand<X>(s), Reg8<z, UseHl>(s));
        else
            Reg8<y, X>(s) = Reg8<z, X>(s);
    } else if constexpr (x == 2) {
        if constexpr (z == 6)
            Alu<y>(s, Read(s, MemoryOperand<X>(s)));
        else
            Alu<y>(s, Reg8<z, X>(s));
    } else {
        Execute3<Op, X>(s);
    }
}

constexpr Group BaseGroup(int op)
{
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7, q = y & 1;
    if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)
        return Group::Prefix;
    if (op == 0x76 || op == 0x00 || op == 0xF3 || op == 0xFB)
        return Group::Control;
    if (op == 0x08 || op == 0xD9 || op == 0xE3 || op == 0xEB)
        return Group::Exchange;
    if (op == 0xD3 || op == 0xDB)
        return Group::InOut;
    if (x == 1)
        return Group::Load;
    if (x == 2 || (x == 3 && z == 6))
        return y >= 4 && y <= 6 ? Group::Logic : Group::Arithmetic;
    if (x == 0) {
        if (z == 0)
            return Group::Jump;
        if (z == 1)
            return q ? Group::Arithmetic : Group::Load;
        if (z == 7)
            return y < 4 ? Group::Rotate : Group::Arithmetic;
        return z == 2 || z == 6 ? Group::Load : Group::Arithmetic;
    }
    if (z == 1)
        return q == 0 || y == 7 ? Group::Load : Group::Jump;
    if (z == 5)
        return q == 0 ? Group::Load : Group::Jump;
    return Group::Jump;
}

template <int X, size_t... Ops> void Fill(Handler* table, std::index_sequence<Ops...>)
{
    ((table[Ops] = &Execute<int(Ops), X>), ...);
}

}  // namespace

void InstallBase(DecodeTable& table)
{
    Fill<UseHl>(table.base[UseHl], std::make_index_sequence<256>());
    Fill<UseIx>(table.base[UseIx], std::make_index_sequence<256>());
    Fill<UseIy>(table.base[UseIy], std::make_index_sequence<256>());
    for (int op = 0; op < 256; ++op)
        table.baseGroup[op] = BaseGroup(op);
}

}  // namespace z80
