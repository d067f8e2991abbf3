// Logic: AND, OR, EOR and their immediate forms, NOT, CLR, TST, TAS.
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

enum Op { And, Or, Eor };

// Resolved at compile time per O, so each handler holds a single AND, OR or XOR.
template <Op O> inline uint32_t Apply(uint32_t a, uint32_t b) { return O == And ? a & b : O == Or ? a | b : a ^ b; }

// AND/OR <ea>,Dn; a long adds 2 clocks, 4 from a register or immediate.
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void ToRegister(Core& s)
{
    // With E fixed, these are constants; with NoMode they read bits 5-0 of the opcode at run time.
    int mode = ModeAt<E>(s), reg = RegAt<E>(s);
    uint32_t src = ReadEa<S>(s, mode, reg);
    int dn = RegField9(s);
    uint32_t r = Apply<O>(UseDn<S>(s, dn), src) & Mask<S>;
    SetDn<S>(s, dn, r);
    SetLogicFlags<S>(s, r);
    Prefetch(s);
    // For a long, the extra clocks depend on the source: 4 for Dn or #imm, 2 for memory. AND.L
    // D1,D0 adds 4 and AND.L (A0),D0 adds 2.
    if (S == 4)
        Idle(s, mode == 0 || (mode == 7 && reg == 4) ? 4 : 2);
}

// AND/OR/EOR Dn,<ea>
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void ToEa(Core& s)
{
    Operand o{ModeAt<E>(s), RegAt<E>(s), 0};
    // ReadOperand stores the computed address in o, and WriteOperand reuses it, so (An)+ and -(An)
    // step An only once.
    uint32_t r = Apply<O>(ReadOperand<S>(s, o), UseDn<S>(s, RegField9(s))) & Mask<S>;
    SetLogicFlags<S>(s, r);
    // The prefetch comes before the write, which keeps the chip's order of bus cycles.
    Prefetch(s);
    WriteOperand<S>(s, o, r);
    if (o.mode == 0 && S == 4)
        Idle(s, 4);
}

// ANDI/ORI/EORI #imm,<ea>
template <int S, Op O, int E = NoMode> [[gnu::flatten]] void Immediate(Core& s)
{
    // The immediate is fetched before the destination's extension words because it precedes them
    // in the instruction stream.
    uint32_t imm = ReadImmediate<S>(s);
    Operand o{ModeAt<E>(s), RegAt<E>(s), 0};
    uint32_t r = Apply<O>(ReadOperand<S>(s, o), imm) & Mask<S>;
    SetLogicFlags<S>(s, r);
    Prefetch(s);
    WriteOperand<S>(s, o, r);
    if (o.mode == 0 && S == 4)
        Idle(s, 4);
}

template <int S> void Not(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t r = ~ReadOperand<S>(s, o) & Mask<S>;
    SetLogicFlags<S>(s, r);
    Prefetch(s);
    WriteOperand<S>(s, o, r);
    // NOT.L to a register takes 2 extra clocks, where AND, OR and EOR take 4.
    if (o.mode == 0 && S == 4)
        Idle(s, 2);
}

// CLR: a memory operand is read before it is written (a chip quirk).
template <int S> void Clr(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    // The value read is discarded; only its bus cycles and any fault matter.
    ReadOperand<S>(s, o);
    ForgetIn(s);
    // A zero result sets Z and clears N, V and C.
    SetLogicFlags<S>(s, 0);
    Prefetch(s);
    WriteOperand<S>(s, o, 0);
    if (o.mode == 0 && S == 4)
        Idle(s, 2);
}

template <int S> void Tst(Core& s)
{
    SetLogicFlags<S>(s, ReadEa<S>(s, EaModeField(s), EaRegField(s)));
    Prefetch(s);
}

// TAS: test the byte, then set its bit 7 in one indivisible read-modify-write
// bus cycle (read, 2 clocks, write).
void Tas(Core& s)
{
    Operand o{EaModeField(s), EaRegField(s), 0};
    uint32_t v = ReadOperand<1>(s, o);
    SetLogicFlags<1>(s, v);
    // A register operand makes no read-modify-write bus cycle, so no extra clocks are spent.
    if (o.mode == 0) {
        SetDn<1>(s, o.reg, v | 0x80);
        Prefetch(s);
        return;
    }
    Idle(s, 2);
    // When the write is dropped, the flags still reflect the byte as read, and the same 4 clocks
    // pass without a bus write.
    if (s.bus.TasWritesBack)
        WriteOperand<1>(s, o, v | 0x80);
    else
        Idle(s, 4);
    Prefetch(s);
}

// The handlers built per source or destination mode.
template <int S, Op O> struct ToRegisterAt {
    // These wrappers let PerMode expand At<E> into one handler per EaMode index.
    template <int E> static constexpr Handler At = ToRegister<S, O, E>;
};
template <int S, Op O> struct ToEaAt {
    template <int E> static constexpr Handler At = ToEa<S, O, E>;
};
template <int S, Op O> struct ImmediateAt {
    template <int E> static constexpr Handler At = Immediate<S, O, E>;
};

template <int S> void InstallSize(Installer& in, int sz)
{
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        // The size sits in bits 7-6 and the EA in bits 5-0. For example, AND.W A1-free D1,D0 has r
        // 0, sz 1 and ea 1, giving 0xC041.
        uint32_t op = uint32_t(sz << 6 | ea);
        int e = EaIndex(mode, reg);
        for (int r = 0; r < 8; ++r) {
            uint32_t base = uint32_t(r << 9) | op;
            // EaData excludes An, so AND and OR never take an address register as their source.
            if (EaIn(EaData, mode, reg)) {
                in.Set(0xC000 | base, PerMode<ToRegisterAt<S, And>>[e], "AND", Group::Logic);
                in.Set(0x8000 | base, PerMode<ToRegisterAt<S, Or>>[e], "OR", Group::Logic);
            }
            // Only memory destinations are installed, so the Dn and An words of these opcodes are
            // left to other installers.
            if (EaIn(EaMemoryAlterable, mode, reg)) {
                in.Set(0xC100 | base, PerMode<ToEaAt<S, And>>[e], "AND", Group::Logic);
                in.Set(0x8100 | base, PerMode<ToEaAt<S, Or>>[e], "OR", Group::Logic);
            }
            // EOR has no <ea>,Dn form, so its Dn destination is installed here.
            if (EaIn(EaDataAlterable, mode, reg))
                in.Set(0xB100 | base, PerMode<ToEaAt<S, Eor>>[e], "EOR", Group::Logic);
        }
        if (EaIn(EaDataAlterable, mode, reg)) {
            in.Set(0x0200 | op, PerMode<ImmediateAt<S, And>>[e], "ANDI", Group::Logic);
            in.Set(0x0000 | op, PerMode<ImmediateAt<S, Or>>[e], "ORI", Group::Logic);
            in.Set(0x0A00 | op, PerMode<ImmediateAt<S, Eor>>[e], "EORI", Group::Logic);
            // NOT, CLR and TST are installed without per-mode handlers and read their EA fields as
            // they run.
            in.Set(0x4600 | op, Not<S>, "NOT", Group::Logic);
            in.Set(0x4200 | op, Clr<S>, "CLR", Group::Logic);
            in.Set(0x4A00 | op, Tst<S>, "TST", Group::Logic);
        }
    }
}

}  // namespace

void InstallLogic(Installer& in)
{
    InstallSize<1>(in, 0);
    InstallSize<2>(in, 1);
    InstallSize<4>(in, 2);
    // TAS uses size field 3 (0x4AC0), which InstallSize never sets, so it shares no word with TST.
    for (int ea = 0; ea < 64; ++ea)
        if (EaIn(EaDataAlterable, ea >> 3, ea & 7))
            in.Set(0x4AC0 | ea, Tas, "TAS", Group::Logic);
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
