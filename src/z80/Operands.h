// The operand fields of an opcode as the decode templates read them:
// r (B C D E H L (HL) A by a 3-bit field), rp (BC DE HL SP), rp2 (BC DE HL
// AF), with H, L, HL standing for IXH, IXL, IX (or the IY ones) under a DD
// (FD) prefix.
#pragma once

#include "z80/Core.h"

namespace z80 {

template <int X> inline uint8_t& RegH(State& s)
{
    if constexpr (X == 0)
        return s.h;
    else if constexpr (X == 1)
        return s.ixh;
    else
        return s.iyh;
}
template <int X> inline uint8_t& RegL(State& s)
{
    if constexpr (X == 0)
        return s.l;
    else if constexpr (X == 1)
        return s.ixl;
    else
        return s.iyl;
}
// r 6 is the memory operand, which each instruction reaches itself.
template <int R, int X> inline uint8_t& Reg8(State& s)
{
    static_assert(R != 6);
    if constexpr (R == 0)
        return s.b;
    else if constexpr (R == 1)
        return s.c;
    else if constexpr (R == 2)
        return s.d;
    else if constexpr (R == 3)
        return s.e;
    else if constexpr (R == 4)
        return RegH<X>(s);
    else if constexpr (R == 5)
        return RegL<X>(s);
    else
        return s.a;
}
template <int X> inline uint16_t GetHl(State& s) { return Pair(RegH<X>(s), RegL<X>(s)); }
template <int X> inline void SetHl(State& s, uint16_t v) { SetPair(RegH<X>(s), RegL<X>(s), v); }
template <int P, int X> inline uint16_t GetRp(State& s)
{
    if constexpr (P == 0)
        return Bc(s);
    else if constexpr (P == 1)
        return De(s);
    else if constexpr (P == 2)
        return GetHl<X>(s);
    else
        return s.sp;
}
template <int P, int X> inline void SetRp(State& s, uint16_t v)
{
    if constexpr (P == 0)
        SetBc(s, v);
    else if constexpr (P == 1)
        SetDe(s, v);
    else if constexpr (P == 2)
        SetHl<X>(s, v);
    else
        s.sp = v;
}
template <int P, int X> inline uint16_t GetRp2(State& s)
{
    if constexpr (P == 3)
        return Pair(s.a, s.f);
    else
        return GetRp<P, X>(s);
}
template <int P, int X> inline void SetRp2(State& s, uint16_t v)
{
    if constexpr (P == 3)
        SetPair(s.a, s.f, v);
    else
        SetRp<P, X>(s, v);
}

// cc: NZ Z NC C PO PE P M by a 3-bit field.
template <int Y> inline bool Condition(const State& s)
{
    constexpr uint8_t flag[] = {FlagZ, FlagC, FlagP, FlagS};
    bool set = s.f & flag[Y >> 1];
    return (Y & 1) ? set : !set;
}

}  // namespace z80
