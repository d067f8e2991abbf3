// Binary-coded decimal: ABCD, SBCD, NBCD. The chip adds or subtracts in
// binary, then corrects by 6 per digit; V and N come from the corrected
// result as the chip leaves them (undocumented).
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

// ABCD: the low digit is corrected by 6 when above 9, then the sum by 0x60
// when its high digit is above 9 (C and X). V: bit 7 set by the correction.
uint32_t AddBcd(Core& s, uint32_t dst, uint32_t src)
{
    uint32_t x = s.x;
    uint32_t binary = dst + src + x;
    uint32_t low = (dst & 15) + (src & 15) + x;
    uint32_t sum = (low > 9 ? low + 6 : low) + (dst & 0xF0) + (src & 0xF0);
    bool carry = sum > 0x9F;
    uint32_t r = (carry ? sum + 0x60 : sum) & 0xFF;
    s.v = ~binary & r & 0x80;
    s.x = s.c = carry;
    s.n = r & 0x80;
    if (r)
        s.z = false;
    return r;
}

// SBCD: the binary difference is corrected by 6 on a borrow from the low
// digit and by 0x60 on a borrow out of the byte; C and X: a borrow out of
// the byte by the difference or its low correction. V: bit 7 cleared by
// the correction.
uint32_t SubBcd(Core& s, uint32_t dst, uint32_t src)
{
    uint32_t x = s.x;
    uint32_t binary = dst - src - x;
    bool lowBorrow = (dst & 15) < (src & 15) + x;
    uint32_t lowCorrected = binary - (lowBorrow ? 6 : 0);
    bool borrow = binary & 0x100;
    uint32_t r = (lowCorrected - (borrow ? 0x60 : 0)) & 0xFF;
    s.v = binary & ~r & 0x80;
    s.x = s.c = borrow || (lowCorrected & 0x100);
    s.n = r & 0x80;
    if (r)
        s.z = false;
    return r;
}

// ABCD/SBCD Dy,Dx (6 clocks) or -(Ay),-(Ax) (18 clocks).
template <bool Subtract> void Binary(Core& s)
{
    int rx = RegField9(s), ry = EaRegField(s);
    if (!(s.opcode & 8)) {
        uint32_t dx = UseDn<1>(s, rx) & 0xFF, dy = UseDn<1>(s, ry) & 0xFF;
        uint32_t r = Subtract ? SubBcd(s, dx, dy) : AddBcd(s, dx, dy);
        SetDn<1>(s, rx, r);
        Prefetch(s);
        Idle(s, 2);
        return;
    }
    Idle(s, 2);
    uint32_t sa = s.a[ry] -= Step<1>(ry);
    uint32_t src = Read<1>(s, sa);
    uint32_t da = s.a[rx] -= Step<1>(rx);
    uint32_t dst = Read<1>(s, da);
    uint32_t r = Subtract ? SubBcd(s, dst, src) : AddBcd(s, dst, src);
    Prefetch(s);
    Write<1>(s, da, r);
}

void Nbcd(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t r = SubBcd(s, 0, ReadOperand<1>(s, o));
    Prefetch(s);
    WriteOperand<1>(s, o, r);
    if (o.mode == 0)
        Idle(s, 2);
}

}  // namespace

void InstallBcd(Installer& in)
{
    for (int rx = 0; rx < 8; ++rx)
        for (int ry = 0; ry < 8; ++ry)
            for (int mem = 0; mem < 2; ++mem) {
                uint32_t base = uint32_t(rx << 9 | mem << 3 | ry);
                in.Set(0xC100 | base, Binary<false>, "ABCD", Group::Bcd);
                in.Set(0x8100 | base, Binary<true>, "SBCD", Group::Bcd);
            }
    for (int ea = 0; ea < 64; ++ea)
        if (EaIn(EaDataAlterable, ea >> 3, ea & 7))
            in.Set(0x4800 | ea, Nbcd, "NBCD", Group::Bcd);
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
