// Integer arithmetic: ADD, ADDA, ADDI, ADDQ, ADDX, SUB, SUBA, SUBI, SUBQ,
// SUBX, CMP, CMPA, CMPI, CMPM, NEG, NEGX, MULU, MULS, DIVU, DIVS.
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

enum Op { Add, Sub, Cmp };

// a + b + x or a - b - x with the flags of the chip. With Extend, Z is only
// cleared (never set) and X follows C; a compare leaves X alone.
template <int S, Op O, bool Extend = false> uint32_t Compute(Core& s, uint32_t a, uint32_t b)
{
    uint32_t carryIn = Extend && s.x ? 1 : 0;
    uint64_t wide =
        O == Add ? uint64_t(a & Mask<S>) + (b & Mask<S>)+carryIn : uint64_t(a & Mask<S>) - (b & Mask<S>)-carryIn;
    uint32_t r = uint32_t(wide) & Mask<S>;
    s.c = (wide >> (S * 8)) & 1;
    s.v = O == Add ? ((a ^ r) & (b ^ r) & Msb<S>) : ((a ^ b) & (a ^ r) & Msb<S>);
    s.n = r & Msb<S>;
    if (Extend) {
        if (r)
            s.z = false;
    } else
        s.z = r == 0;
    if (O != Cmp)
        s.x = s.c;
    return r;
}

// The internal clocks a long operation with a register destination adds:
// 2, or 4 when the source is a register or immediate.
inline void LongToRegisterTail(Core& s, int mode, int reg) { Idle(s, mode < 2 || (mode == 7 && reg == 4) ? 4 : 2); }

// ADD/SUB/CMP <ea>,Dn
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void ToRegister(Core& s)
{
    int mode = ModeAt<E>(s), reg = RegAt<E>(s);
    uint32_t src = ReadEa<S>(s, mode, reg);
    int dn = RegField9(s);
    uint32_t r = Compute<S, O>(s, UseDn<S>(s, dn), src);
    if (O != Cmp)
        SetDn<S>(s, dn, r);
    Prefetch(s);
    if (S == 4) {
        if (O == Cmp)
            Idle(s, 2);
        else
            LongToRegisterTail(s, mode, reg);
    }
}

// ADD/SUB Dn,<ea>: read, prefetch, write.
template <int S, Op O> void ToMemory(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t dst = ReadOperand<S>(s, o);
    uint32_t r = Compute<S, O>(s, dst, UseDn<S>(s, RegField9(s)));
    Prefetch(s);
    WriteOperand<S>(s, o, r);
}

// ADDA/SUBA/CMPA: the source sign-extended to 32 bits, no flags but CMPA's.
template <int S, Op O> void Address(Core& s)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint32_t src = uint32_t(SignExtend<S>(ReadEa<S>(s, mode, reg)));
    uint32_t& an = s.a[RegField9(s)];
    if (O == Cmp)
        Compute<4, Cmp>(s, an, src);
    else {
        an = O == Add ? UseAn<4>(s, RegField9(s)) + src : UseAn<4>(s, RegField9(s)) - src;
        AnWritten<4>(s, RegField9(s));
    }
    Prefetch(s);
    if (O == Cmp)
        Idle(s, 2);
    else if (S == 2)
        Idle(s, 4);
    else
        LongToRegisterTail(s, mode, reg);
}

// ADDI/SUBI/CMPI #imm,<ea>
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void Immediate(Core& s)
{
    uint32_t imm = ReadImmediate<S>(s);
    Operand o{ModeAt<E>(s), RegAt<E>(s), 0};
    uint32_t dst = ReadOperand<S>(s, o);
    uint32_t r = Compute<S, O>(s, dst, imm);
    Prefetch(s);
    if (o.mode == 0) {
        if (O != Cmp)
            SetDn<S>(s, o.reg, r);
        if (S == 4)
            Idle(s, O == Cmp ? 2 : 4);
    } else if (O != Cmp) {
        WriteOperand<S>(s, o, r);
    }
}

// ADDQ/SUBQ #1-8,<ea>: An takes the whole long and no flags.
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void Quick(Core& s)
{
    uint32_t q = ((s.opcode >> 9) & 7) ? (s.opcode >> 9) & 7 : 8;
    Operand o{ModeAt<E>(s), RegAt<E>(s), 0};
    if (o.mode == 1) {
        uint32_t& an = s.a[o.reg];
        an = O == Add ? an + q : an - q;
        Prefetch(s);
        Idle(s, 4);
        return;
    }
    uint32_t dst = ReadOperand<S>(s, o);
    uint32_t r = Compute<S, O>(s, dst, q);
    Prefetch(s);
    WriteOperand<S>(s, o, r);
    if (o.mode == 0 && S == 4)
        Idle(s, 4);
}

// -(An) of ADDX/SUBX: a long is read low word first, An moving by 2 per
// word, so a fault on the first word leaves An as it was.
template <int S> uint32_t ReadPreDecrementX(Core& s, int reg)
{
    if constexpr (S == 4) {
        uint32_t lo = Read<2>(s, s.a[reg] - 2);
        s.a[reg] -= 2;
        uint32_t hi = Read<2>(s, s.a[reg] - 2);
        s.a[reg] -= 2;
        return hi << 16 | lo;
    } else {
        uint32_t a = s.a[reg] -= Step<S>(reg);
        return Read<S>(s, a);
    }
}

// ADDX/SUBX Dy,Dx or -(Ay),-(Ax).
template <int S, Op O> void Extended(Core& s)
{
    int rx = RegField9(s), ry = EaRegField(s);
    if (!(s.opcode & 8)) {
        SetDn<S>(s, rx, Compute<S, O, true>(s, UseDn<S>(s, rx), UseDn<S>(s, ry)));
        Prefetch(s);
        if (S == 4)
            Idle(s, 4);
        return;
    }
    Idle(s, 2);
    s.aeBias = 2;
    uint32_t src = ReadPreDecrementX<S>(s, ry);
    uint32_t dst = ReadPreDecrementX<S>(s, rx);
    uint32_t r = Compute<S, O, true>(s, dst, src);
    uint32_t da = s.a[rx];
    if constexpr (S == 4) {
        Write<2>(s, da + 2, r);
        Prefetch(s);
        Write<2>(s, da, r >> 16);
    } else {
        Prefetch(s);
        Write<S>(s, da, r);
    }
}

// CMPM (Ay)+,(Ax)+: Ay moves on by 2 before each word is read, Ax once
// its operand is read (a fault leaves each as far as it got).
template <int S> void CompareMemory(Core& s)
{
    int rx = RegField9(s), ry = EaRegField(s);
    s.aeBias = 2;
    uint32_t src;
    if constexpr (S == 4) {
        s.a[ry] += 2;
        uint32_t hi = Read<2>(s, s.a[ry] - 2);
        s.a[ry] += 2;
        src = hi << 16 | Read<2>(s, s.a[ry] - 2);
    } else {
        src = ReadEa<S>(s, 3, ry);
    }
    uint32_t dst = Read<S>(s, s.a[rx]);
    s.a[rx] += Step<S>(rx);
    Compute<S, Cmp>(s, dst, src);
    Prefetch(s);
}

// NEG / NEGX: 0 - operand (- X).
template <int S, bool Extend> void Negate(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t v = ReadOperand<S>(s, o);
    uint32_t r = Compute<S, Sub, Extend>(s, 0, v);
    Prefetch(s);
    WriteOperand<S>(s, o, r);
    if (o.mode == 0 && S == 4)
        Idle(s, 2);
}

// MULU/MULS <ea>,Dn: 38 + 2n clocks, n the 1 bits of the source (MULU) or
// the 01/10 pairs of the source with a 0 appended (MULS).
template <bool Signed> void Multiply(Core& s)
{
    uint16_t src = uint16_t(ReadEa<2>(s, EaModeField(s), EaRegField(s)));
    uint32_t& d = s.d[RegField9(s)];
    UseDn<2>(s, RegField9(s));
    uint32_t r;
    int n;
    if (Signed) {
        r = uint32_t(int32_t(int16_t(d)) * int32_t(int16_t(src)));
        n = __builtin_popcount((uint32_t(src) ^ (uint32_t(src) << 1)) & 0xFFFF);
    } else {
        r = uint32_t(uint16_t(d)) * src;
        n = __builtin_popcount(src);
    }
    d = r;
    DnWritten<4>(s, RegField9(s));
    SetLogicFlags<4>(s, r);
    Prefetch(s);
    Idle(s, 34 + 2 * n);
}

// DIVU: the chip's non-restoring loop, 15 steps of 2 or 3 microcycles.
int DivuClocks(uint32_t dividend, uint16_t divisor)
{
    if ((dividend >> 16) >= divisor)
        return 6;
    int mcycles = 38;
    uint32_t hdivisor = uint32_t(divisor) << 16;
    for (int i = 0; i < 15; ++i) {
        uint32_t before = dividend;
        dividend <<= 1;
        if (before & 0x80000000u) {
            dividend -= hdivisor;
        } else {
            mcycles += 2;
            if (dividend >= hdivisor) {
                dividend -= hdivisor;
                --mcycles;
            }
        }
    }
    return mcycles * 2 - 4;
}

int DivsClocks(int32_t dividend, int16_t divisor)
{
    int mcycles = 6;
    if (dividend < 0)
        ++mcycles;
    uint32_t adividend = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
    uint32_t adivisor = divisor < 0 ? uint32_t(-int32_t(divisor)) : uint32_t(divisor);
    if ((adividend >> 16) >= adivisor)
        return (mcycles + 2) * 2 - 4;
    mcycles += 55;
    if (divisor >= 0)
        mcycles += dividend >= 0 ? -1 : 1;
    uint32_t aquot = adividend / adivisor;
    for (int i = 0; i < 15; ++i) {
        if (!(aquot & 0x8000))
            ++mcycles;
        aquot <<= 1;
    }
    return mcycles * 2 - 4;
}

// Division by zero: the trap, after the chip's 8 internal clocks.
void ZeroDivide(Core& s)
{
    s.n = s.z = s.v = s.c = false;
    Idle(s, 8);
    Exception(s, VecZeroDivide, s.pc - 2);
}

// DIVU/DIVS <ea>,Dn: quotient in the low word, remainder in the high word.
// On overflow Dn is kept and V set.
template <bool Signed> void Divide(Core& s)
{
    uint16_t src = uint16_t(ReadEa<2>(s, EaModeField(s), EaRegField(s)));
    uint32_t& d = s.d[RegField9(s)];
    UseDn<4>(s, RegField9(s));
    if (src == 0) {
        ZeroDivide(s);
        return;
    }
    s.c = false;
    int clocks;
    bool overflow;
    uint32_t q, r;
    if (Signed) {
        int32_t dividend = int32_t(d), divisor = int16_t(src);
        clocks = DivsClocks(dividend, int16_t(src));
        int64_t quot = int64_t(dividend) / divisor;
        int64_t rem = int64_t(dividend) % divisor;
        overflow = quot < -32768 || quot > 32767;
        q = uint32_t(quot);
        r = uint32_t(rem);
    } else {
        clocks = DivuClocks(d, src);
        q = d / src;
        r = d % src;
        overflow = q > 0xFFFF;
    }
    if (overflow) {
        s.v = true;
        s.n = true;
        s.z = false;
    } else {
        d = (r & 0xFFFF) << 16 | (q & 0xFFFF);
        DnWritten<4>(s, RegField9(s));
        s.v = false;
        s.n = q & 0x8000;
        s.z = (q & 0xFFFF) == 0;
    }
    if (Signed || !overflow)
        LongPhase(s, clocks + 4);
    // The prefetch closes the division.
    Idle(s, clocks);
    Prefetch(s);
}

// The handlers built per source or destination mode.
template <int S, Op O> struct ToRegisterAt {
    template <int E> static constexpr Handler At = ToRegister<S, O, E>;
};
template <int S, Op O> struct QuickAt {
    template <int E> static constexpr Handler At = Quick<S, O, E>;
};
template <int S, Op O> struct ImmediateAt {
    template <int E> static constexpr Handler At = Immediate<S, O, E>;
};

template <int S> void InstallSize(Installer& in, int sz)
{
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        bool source = EaIn(EaAll, mode, reg) && !(S == 1 && mode == 1);
        int e = EaIndex(mode, reg);
        for (int r = 0; r < 8; ++r) {
            uint32_t base = uint32_t(r << 9 | sz << 6 | ea);
            if (source) {
                in.Set(0xD000 | base, PerMode<ToRegisterAt<S, Add>>[e], "ADD", Group::Arithmetic);
                in.Set(0x9000 | base, PerMode<ToRegisterAt<S, Sub>>[e], "SUB", Group::Arithmetic);
                in.Set(0xB000 | base, PerMode<ToRegisterAt<S, Cmp>>[e], "CMP", Group::Arithmetic);
            }
            if (EaIn(EaMemoryAlterable, mode, reg)) {
                in.Set(0xD100 | base, ToMemory<S, Add>, "ADD", Group::Arithmetic);
                in.Set(0x9100 | base, ToMemory<S, Sub>, "SUB", Group::Arithmetic);
            }
            if (EaIn(EaAlterable, mode, reg) && !(S == 1 && mode == 1)) {
                in.Set(0x5000 | base, PerMode<QuickAt<S, Add>>[e], "ADDQ", Group::Arithmetic);
                in.Set(0x5100 | base, PerMode<QuickAt<S, Sub>>[e], "SUBQ", Group::Arithmetic);
            }
        }
        if (EaIn(EaDataAlterable, mode, reg)) {
            uint32_t op = uint32_t(sz << 6 | ea);
            in.Set(0x0600 | op, PerMode<ImmediateAt<S, Add>>[e], "ADDI", Group::Arithmetic);
            in.Set(0x0400 | op, PerMode<ImmediateAt<S, Sub>>[e], "SUBI", Group::Arithmetic);
            in.Set(0x0C00 | op, PerMode<ImmediateAt<S, Cmp>>[e], "CMPI", Group::Arithmetic);
            in.Set(0x4400 | op, Negate<S, false>, "NEG", Group::Arithmetic);
            in.Set(0x4000 | op, Negate<S, true>, "NEGX", Group::Arithmetic);
        }
    }
    for (int rx = 0; rx < 8; ++rx)
        for (int ry = 0; ry < 8; ++ry) {
            uint32_t base = uint32_t(rx << 9 | sz << 6 | ry);
            in.Set(0xD100 | base, Extended<S, Add>, "ADDX", Group::Arithmetic);
            in.Set(0xD108 | base, Extended<S, Add>, "ADDX", Group::Arithmetic);
            in.Set(0x9100 | base, Extended<S, Sub>, "SUBX", Group::Arithmetic);
            in.Set(0x9108 | base, Extended<S, Sub>, "SUBX", Group::Arithmetic);
            in.Set(0xB108 | base, CompareMemory<S>, "CMPM", Group::Arithmetic);
        }
}

}  // namespace

void InstallArithmetic(Installer& in)
{
    InstallSize<1>(in, 0);
    InstallSize<2>(in, 1);
    InstallSize<4>(in, 2);
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        for (int r = 0; r < 8; ++r) {
            uint32_t base = uint32_t(r << 9 | ea);
            if (EaIn(EaAll, mode, reg)) {
                in.Set(0xD0C0 | base, Address<2, Add>, "ADDA", Group::Arithmetic);
                in.Set(0xD1C0 | base, Address<4, Add>, "ADDA", Group::Arithmetic);
                in.Set(0x90C0 | base, Address<2, Sub>, "SUBA", Group::Arithmetic);
                in.Set(0x91C0 | base, Address<4, Sub>, "SUBA", Group::Arithmetic);
                in.Set(0xB0C0 | base, Address<2, Cmp>, "CMPA", Group::Arithmetic);
                in.Set(0xB1C0 | base, Address<4, Cmp>, "CMPA", Group::Arithmetic);
            }
            if (EaIn(EaData, mode, reg)) {
                in.Set(0xC0C0 | base, Multiply<false>, "MULU", Group::Arithmetic);
                in.Set(0xC1C0 | base, Multiply<true>, "MULS", Group::Arithmetic);
                in.Set(0x80C0 | base, Divide<false>, "DIVU", Group::Arithmetic);
                in.Set(0x81C0 | base, Divide<true>, "DIVS", Group::Arithmetic);
            }
        }
    }
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
