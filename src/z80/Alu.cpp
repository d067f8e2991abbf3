// Flag arithmetic: the result bits and the flags each operation leaves.
#include "z80/Core.h"

namespace z80 {

namespace {

// Overflow into P/V: bit 7 of the operands' and result's sign pattern.
inline uint8_t AddOverflow(int a, int v, int res) { return uint8_t((((a ^ ~v) & (a ^ res)) >> 5) & FlagP); }
inline uint8_t SubOverflow(int a, int v, int res) { return uint8_t((((a ^ v) & (a ^ res)) >> 5) & FlagP); }

}  // namespace

void AddA(State& s, uint8_t v, int carry)
{
    int res = s.a + v + carry;
    uint8_t r = uint8_t(res);
    SetFlags(s, uint8_t(Szxy(r) | ((s.a ^ v ^ res) & FlagH) | AddOverflow(s.a, v, res) | (res >> 8)));
    s.a = r;
}

uint8_t SubA(State& s, uint8_t v, int carry, uint8_t xy)
{
    int res = s.a - v - carry;
    uint8_t r = uint8_t(res);
    uint8_t f = uint8_t((Szxy(r) & ~FlagsXY) | (xy & FlagsXY) | ((s.a ^ v ^ res) & FlagH) | SubOverflow(s.a, v, res) |
                        FlagN | ((res >> 8) & FlagC));
    SetFlags(s, f);
    return r;
}

void AndA(State& s, uint8_t v)
{
    s.a &= v;
    SetFlags(s, Szxyp(s.a) | FlagH);
}
void XorA(State& s, uint8_t v)
{
    s.a ^= v;
    SetFlags(s, Szxyp(s.a));
}
void OrA(State& s, uint8_t v)
{
    s.a |= v;
    SetFlags(s, Szxyp(s.a));
}

uint8_t Inc8(State& s, uint8_t v)
{
    uint8_t r = uint8_t(v + 1);
    SetFlags(s, uint8_t((s.f & FlagC) | Szxy(r) | ((v ^ r) & FlagH) | (v == 0x7F ? FlagP : 0)));
    return r;
}

uint8_t Dec8(State& s, uint8_t v)
{
    uint8_t r = uint8_t(v - 1);
    SetFlags(s, uint8_t((s.f & FlagC) | Szxy(r) | ((v ^ r) & FlagH) | (v == 0x80 ? FlagP : 0) | FlagN));
    return r;
}

uint16_t Add16(State& s, uint16_t a, uint16_t v)
{
    int res = a + v;
    SetFlags(s, uint8_t((s.f & (FlagS | FlagZ | FlagP)) | ((res >> 8) & FlagsXY) | (((a ^ v ^ res) >> 8) & FlagH) |
                        (res >> 16)));
    return uint16_t(res);
}

uint16_t Adc16(State& s, uint16_t a, uint16_t v)
{
    int res = a + v + (s.f & FlagC);
    uint16_t r = uint16_t(res);
    SetFlags(s, uint8_t(((r >> 8) & (FlagS | FlagsXY)) | (r == 0 ? FlagZ : 0) | (((a ^ v ^ res) >> 8) & FlagH) |
                        ((((a ^ ~v) & (a ^ res)) >> 13) & FlagP) | (res >> 16)));
    return r;
}

uint16_t Sbc16(State& s, uint16_t a, uint16_t v)
{
    int res = a - v - (s.f & FlagC);
    uint16_t r = uint16_t(res);
    SetFlags(s, uint8_t(((r >> 8) & (FlagS | FlagsXY)) | (r == 0 ? FlagZ : 0) | (((a ^ v ^ res) >> 8) & FlagH) |
                        ((((a ^ v) & (a ^ res)) >> 13) & FlagP) | FlagN | ((res >> 16) & FlagC)));
    return r;
}

void Bit(State& s, int n, uint8_t v, uint8_t xy)
{
    uint8_t bit = uint8_t(v & (1 << n));
    uint8_t f = uint8_t((s.f & FlagC) | FlagH | (xy & FlagsXY) | (bit & FlagS) | (bit ? 0 : FlagZ | FlagP));
    SetFlags(s, f);
}

void Daa(State& s)
{
    uint8_t correction = 0, carry = s.f & FlagC;
    if ((s.f & FlagH) || (s.a & 0x0F) > 9)
        correction |= 0x06;
    if (carry || s.a > 0x99) {
        correction |= 0x60;
        carry = FlagC;
    }
    uint8_t r = (s.f & FlagN) ? uint8_t(s.a - correction) : uint8_t(s.a + correction);
    SetFlags(s, uint8_t(Szxyp(r) | ((s.a ^ r) & FlagH) | (s.f & FlagN) | carry));
    s.a = r;
}

}  // namespace z80
