// Shifts and rotates: ASL, ASR, LSL, LSR, ROXL, ROXR, ROL, ROR on a data
// register (count 1-8 immediate or Dn mod 64; 6 + 2n clocks, 8 + 2n for a
// long) or on a memory word by one bit.
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

enum Kind { Arithmetic = 0, Logical = 1, RotateExtend = 2, Rotate = 3 };

// One shift of count bits, bit by bit as the chip's flags see it: C the last
// bit out (0 for a count of 0, X for ROXL/ROXR), V set by ASL when the sign
// changes at any step, X = C unless a plain rotate or a count of 0.
template <int S, Kind K, bool Left> uint32_t Shift(Core& s, uint32_t v, int count)
{
    v &= Mask<S>;
    bool carry = K == RotateExtend ? s.x : false;
    bool overflow = false;
    for (int i = 0; i < count; ++i) {
        bool out = Left ? (v & Msb<S>) : (v & 1);
        uint32_t in;
        if (Left) {
            in = K == Rotate ? uint32_t(out) : K == RotateExtend ? uint32_t(s.x) : 0;
            v = ((v << 1) | in) & Mask<S>;
            if (K == Arithmetic && bool(v & Msb<S>) != out)
                overflow = true;
        } else {
            in = K == Rotate         ? (out ? Msb<S> : 0)
                 : K == RotateExtend ? (s.x ? Msb<S> : 0)
                 : K == Arithmetic   ? (v & Msb<S>)
                                     : 0;
            v = (v >> 1) | in;
        }
        carry = out;
        if (K != Rotate)
            s.x = out;
    }
    s.c = carry;
    s.v = overflow;
    s.n = v & Msb<S>;
    s.z = v == 0;
    return v;
}

// A shift by count bits moves each byte's tag with it: byte i of the result
// takes the bytes whose bits land in it (ASR's sign byte reaches the top
// ones too). A rotate's bytes each take all of them.
template <int S, Kind K, bool Left> void ShiftTags(const uint32_t* before, uint32_t* tags, const Core& s, int count)
{
    const int whole = count / 8, part = count % 8 ? 1 : 0;
    for (int i = 0; i < S; ++i) {
        uint32_t t = 0;
        for (int j = 0; j < S; ++j) {
            const int moved = Left ? i - j : j - i;  // bytes byte j moves by to reach byte i
            const bool reaches = K >= RotateExtend || (moved >= whole && moved <= whole + part) ||
                                 (K == Arithmetic && !Left && j == S - 1 && i >= S - whole - part);
            if (reaches)
                t = JoinTags(s, t, before[j]);
        }
        tags[i] = t;
    }
}

template <int S, Kind K, bool Left> void OnRegister(Core& s)
{
    int count = RegField9(s);
    if (s.opcode & 0x20) {
        count = int(s.d[count] & 63);
        if (count)
            LongPhase(s, 2 * count);
    } else if (count == 0) {
        count = 8;
    }
    int dn = EaRegField(s);
    uint32_t before[4]{};
    if constexpr (Tracked)
        for (int i = 0; i < 4; ++i)
            before[i] = s.flow->D[dn][i];
    SetDn<S>(s, dn, Shift<S, K, Left>(s, UseDn<S>(s, dn), count));
    if constexpr (Tracked)
        ShiftTags<S, K, Left>(before, s.flow->D[dn], s, count);
    Prefetch(s);
    Idle(s, (S == 4 ? 4 : 2) + 2 * count);
}

template <Kind K, bool Left> void OnMemory(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t r = Shift<2, K, Left>(s, ReadOperand<2>(s, o), 1);
    Prefetch(s);
    WriteOperand<2>(s, o, r);
}

constexpr const char* kNames[2][4] = {{"ASR", "LSR", "ROXR", "ROR"}, {"ASL", "LSL", "ROXL", "ROL"}};

template <Kind K, bool Left> void InstallKind(Installer& in)
{
    const char* name = kNames[Left][K];
    for (int r = 0; r < 8; ++r)
        for (int d = 0; d < 8; ++d)
            for (int ir = 0; ir < 2; ++ir) {
                uint32_t base = uint32_t(0xE000 | r << 9 | Left << 8 | ir << 5 | K << 3 | d);
                in.Set(base | 0x00, OnRegister<1, K, Left>, name, Group::Shift);
                in.Set(base | 0x40, OnRegister<2, K, Left>, name, Group::Shift);
                in.Set(base | 0x80, OnRegister<4, K, Left>, name, Group::Shift);
            }
    for (int ea = 0; ea < 64; ++ea)
        if (EaIn(EaMemoryAlterable, ea >> 3, ea & 7))
            in.Set(uint32_t(0xE0C0 | K << 9 | Left << 8 | ea), OnMemory<K, Left>, name, Group::Shift);
}

}  // namespace

void InstallShifts(Installer& in)
{
    InstallKind<Arithmetic, false>(in);
    InstallKind<Arithmetic, true>(in);
    InstallKind<Logical, false>(in);
    InstallKind<Logical, true>(in);
    InstallKind<RotateExtend, false>(in);
    InstallKind<RotateExtend, true>(in);
    InstallKind<Rotate, false>(in);
    InstallKind<Rotate, true>(in);
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
