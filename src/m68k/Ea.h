// Effective addresses: the mode field (0-7) and register field (0-7) of an
// operation word, the address calculation with its bus and internal cycles,
// and the operand reads and writes. Calculation times are those of the
// chip: -(An) 2 internal clocks, d16 one extension fetch, d8(An,Xn) 2
// internal clocks and one fetch, abs.W one fetch, abs.L two, #imm one or two.
#pragma once

#include <array>
#include <utility>

#include "m68k/Core.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

// The addressing modes as one index: mode 0-6, then mode 7 by register.
enum EaMode : int {
    DataReg,
    AddrReg,
    Indirect,
    PostInc,
    PreDec,
    Disp16,
    Index8,
    AbsShort,
    AbsLong,
    PcDisp16,
    PcIndex8,
    Immediate,
    NoMode
};
inline int EaIndex(int mode, int reg) { return mode < 7 ? mode : reg <= 4 ? 7 + reg : NoMode; }

// Sets of modes an instruction accepts, as bit masks over EaMode.
constexpr uint32_t EaBit(int m) { return 1u << m; }
constexpr uint32_t EaAll = 0xFFF;
constexpr uint32_t EaData = EaAll & ~EaBit(AddrReg);
constexpr uint32_t EaAlterable = EaBit(DataReg) | EaBit(AddrReg) | EaBit(Indirect) | EaBit(PostInc) | EaBit(PreDec) |
                                 EaBit(Disp16) | EaBit(Index8) | EaBit(AbsShort) | EaBit(AbsLong);
constexpr uint32_t EaDataAlterable = EaAlterable & ~EaBit(AddrReg);
constexpr uint32_t EaMemoryAlterable = EaDataAlterable & ~EaBit(DataReg);
constexpr uint32_t EaControl = EaBit(Indirect) | EaBit(Disp16) | EaBit(Index8) | EaBit(AbsShort) | EaBit(AbsLong) |
                               EaBit(PcDisp16) | EaBit(PcIndex8);
constexpr uint32_t EaControlAlterable = EaControl & ~(EaBit(PcDisp16) | EaBit(PcIndex8));
inline bool EaIn(uint32_t set, int mode, int reg)
{
    int m = EaIndex(mode, reg);
    return m != NoMode && (set & EaBit(m));
}

// A handler may be built per addressing mode: E, the EaMode index of the
// operation word's bits 5-0, fixed when the table is built so that the mode
// switches fold away (NoMode: read from the word as it runs).
template <int E> inline int ModeAt(const Core& s)
{
    if constexpr (E == NoMode)
        return (s.opcode >> 3) & 7;
    else
        return E < 7 ? E : 7;
}
template <int E> inline int RegAt(const Core& s)
{
    if constexpr (E == NoMode || E < 7)
        return s.opcode & 7;
    else
        return E - 7;
}
// F::At<E> for every EaMode index E, indexed by it.
template <typename F, int... E> constexpr std::array<Handler, NoMode> PerModeOf(std::integer_sequence<int, E...>)
{
    return {F::template At<E>...};
}
template <typename F>
constexpr std::array<Handler, NoMode> PerMode = PerModeOf<F>(std::make_integer_sequence<int, NoMode>());

// The brief extension word of d8(An,Xn) / d8(PC,Xn): bit 15 D/A, bits 14-12
// register, bit 11 W/L, bits 7-0 displacement.
inline uint32_t IndexOffset(const Core& s, uint16_t ext)
{
    uint32_t xn = (ext & 0x8000) ? s.a[(ext >> 12) & 7] : s.d[(ext >> 12) & 7];
    if (!(ext & 0x800))
        xn = uint32_t(int32_t(int16_t(xn)));
    return xn + uint32_t(int32_t(int8_t(ext)));
}

// (A7)+ and -(A7) move by 2 for a byte, keeping the stack pointer even.
template <int S> inline uint32_t Step(int reg) { return S == 1 && reg == 7 ? 2 : S; }

// The address of a memory operand (modes 2-7 but #imm), with the cycles of
// its calculation; (An)+ and -(An) update An.
template <int S> inline uint32_t EaAddress(Core& s, int mode, int reg)
{
    switch (mode) {
    case 2: return s.a[reg];
    case 3: {
        uint32_t a = s.a[reg];
        s.a[reg] += Step<S>(reg);
        return a;
    }
    case 4:
        Idle(s, 2);
        if constexpr (S != 4)
            s.aeBias += 2;
        return s.a[reg] -= Step<S>(reg);
    case 5: {
        uint32_t a = s.a[reg] + uint32_t(int32_t(int16_t(Extension(s))));
        s.aeBias -= 2;
        return a;
    }
    case 6: {
        Idle(s, 2);
        uint32_t a = s.a[reg] + IndexOffset(s, Extension(s));
        s.aeBias -= 2;
        return a;
    }
    default:
        switch (reg) {
        case 0: return uint32_t(int32_t(int16_t(Extension(s))));
        case 1: return ExtensionLong(s);
        case 2: {
            uint32_t base = s.pc - 2;
            s.aeBias -= 2;
            return base + uint32_t(int32_t(int16_t(Extension(s))));
        }
        default: {
            uint32_t base = s.pc - 2;
            Idle(s, 2);
            s.aeBias -= 2;
            return base + IndexOffset(s, Extension(s));
        }
        }
    }
}
inline bool IsPcRelative(int mode, int reg) { return mode == 7 && (reg == 2 || reg == 3); }

template <int S> inline uint32_t ReadImmediate(Core& s)
{
    if constexpr (S == 4)
        return ExtensionLong(s);
    else
        return Extension(s) & Mask<S>;
}

// (An)+ for a long: An moves on once both words are read, so a fault on the
// first leaves it as it was.
inline uint32_t ReadPostIncrementLong(Core& s, int reg)
{
    uint32_t v = Read<4>(s, s.a[reg]);
    s.a[reg] += 4;
    return v;
}

// A source operand of any mode.
template <int S> inline uint32_t ReadEa(Core& s, int mode, int reg)
{
    switch (mode) {
    case 0: return UseDn<S>(s, reg) & Mask<S>;
    case 1: return UseAn<S>(s, reg) & Mask<S>;
    case 3:
        if constexpr (S == 4)
            return ReadPostIncrementLong(s, reg);
        else
            return Read<S>(s, EaAddress<S>(s, mode, reg));
    case 7:
        if (reg == 4)
            return ReadImmediate<S>(s);
        if (reg >= 2) {
            uint32_t a = EaAddress<S>(s, mode, reg);
            return Read<S>(s, a, ProgramSpace(s));
        }
        [[fallthrough]];
    default: return Read<S>(s, EaAddress<S>(s, mode, reg));
    }
}

// Writes the low S bytes of Dn, keeping the rest.
template <int S> inline void SetDn(Core& s, int reg, uint32_t v)
{
    s.d[reg] = (s.d[reg] & ~Mask<S>) | (v & Mask<S>);
    DnWritten<S>(s, reg);
}

// A read-modify-write operand: Dn, or memory whose address is computed once.
struct Operand {
    int mode, reg;
    uint32_t address;
};
template <int S> inline uint32_t ReadOperand(Core& s, Operand& o)
{
    if (o.mode == 0)
        return UseDn<S>(s, o.reg) & Mask<S>;
    if (o.mode == 1)
        return UseAn<4>(s, o.reg);
    if (S == 4 && o.mode == 3) {
        o.address = s.a[o.reg];
        return ReadPostIncrementLong(s, o.reg);
    }
    o.address = EaAddress<S>(s, o.mode, o.reg);
    return Read<S>(s, o.address);
}
// A long written back to memory goes low word first.
template <int S> inline void WriteOperand(Core& s, const Operand& o, uint32_t v)
{
    if (o.mode == 0)
        SetDn<S>(s, o.reg, v);
    else if (o.mode == 1) {
        s.a[o.reg] = v;
        AnWritten<4>(s, o.reg);
    } else if constexpr (S == 4)
        WriteLongLowFirst(s, o.address, v);
    else
        Write<S>(s, o.address, v);
}

// Flags of a result: N and Z from it, V and C cleared (moves and logic).
template <int S> inline void SetLogicFlags(Core& s, uint32_t r)
{
    s.n = r & Msb<S>;
    s.z = (r & Mask<S>) == 0;
    s.v = s.c = false;
}

// The mode and register fields of the usual source/destination EA.
inline int EaModeField(const Core& s) { return (s.opcode >> 3) & 7; }
inline int EaRegField(const Core& s) { return s.opcode & 7; }
inline int RegField9(const Core& s) { return (s.opcode >> 9) & 7; }

}  // namespace M68K_FLAVOUR
}  // namespace m68k
