// Data movement: MOVE, MOVEA, MOVEQ, LEA, PEA, MOVEM, MOVEP, EXG, SWAP, EXT.
#include <array>
#include <bit>
#include <utility>

#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

// MOVE's operands: the source's mode bits 5-3 and register bits 2-0, the
// destination's mode bits 8-6 and register bits 11-9.
struct MoveFields {
    int sourceMode, sourceReg, mode, reg;
    // Whether the source is read from memory (not a register or #imm).
    bool FromMemory() const { return sourceMode >= 2 && !(sourceMode == 7 && sourceReg == 4); }
};

// MOVE's destination. -(An) prefetches before writing (a long low word
// first); the others write, then prefetch.
template <int S> inline void WriteMoveDestination(Core& s, MoveFields f, uint32_t v)
{
    int mode = f.mode, reg = f.reg;
    // A fault on the write stacks the PC as it was after the source.
    s.aeFixed = true;
    s.aePc = s.pc;
    switch (mode) {
    case 0:
        SetDn<S>(s, reg, v);
        Prefetch(s);
        return;
    case 4: {
        uint32_t a = s.a[reg] - Step<S>(reg);
        if constexpr (S == 4) {
            // A long: the next word fetched, then the low word written (IR
            // still this instruction's), An updated, the high word written.
            uint16_t next = ReadWord(s, s.pc, ProgramSpace(s));
            Write<2>(s, a + 2, v);
            s.a[reg] = a;
            HighWordNext(s);
            Write<2>(s, a, v >> 16);
            s.ir = s.irc;
            s.irc = next;
            s.pc += 2;
        } else {
            Prefetch(s);
            s.a[reg] = a;
            Write<S>(s, a, v);
        }
        return;
    }
    case 7:
        if (reg == 1) {
            // abs.L: the write comes between the fetches of the address's
            // second word and of the next word, or after both from a
            // register or #imm. A fault stacks the PC as it was after the
            // source from memory, past the first fetch from a register or
            // #imm.
            uint32_t hi = Extension(s);
            bool fromMemory = f.FromMemory();
            if (!fromMemory)
                s.aePc = s.pc + uint32_t(s.aeBias);
            if (!fromMemory) {
                uint32_t lo = Extension(s);
                Write<S>(s, hi << 16 | lo, v);
            } else {
                Write<S>(s, hi << 16 | s.irc, v);
                Extension(s);
            }
            Prefetch(s);
            return;
        }
        break;
    case 3:
        // (An)+ moves on once the write is made.
        Write<S>(s, s.a[reg], v);
        s.a[reg] += Step<S>(reg);
        Prefetch(s);
        return;
    default: break;
    }
    Write<S>(s, EaAddress<S>(s, mode, reg), v);
    Prefetch(s);
}

// A long to memory sets the flags in the steps of the chip's microcode, seen
// when the write faults (a chip quirk). From a register or #imm: to (An) and
// (An)+ after the write; to d16(An) and d8(An,Xn) N and Z before it, V and C
// after. From memory: to (An), (An)+ and abs.L from the low word before the
// write. Otherwise all before the write.
template <int S> inline void SetMoveFlagsBeforeWrite(Core& s, MoveFields f, uint32_t v)
{
    int mode = f.mode;
    bool fromMemory = f.FromMemory();
    bool toAbsLong = mode == 7 && f.reg == 1;
    if (S != 4 || mode == 0 || mode == 4 || (mode == 7 && !(fromMemory && toAbsLong)) ||
        (fromMemory && mode >= 5 && mode != 7)) {
        SetLogicFlags<S>(s, v);
    } else if (fromMemory) {
        SetLogicFlags<2>(s, v);
    } else if (mode >= 5) {
        s.n = v & Msb<S>;
        s.z = v == 0;
    }
}

template <int S> inline void MoveWith(Core& s, MoveFields f)
{
    uint32_t v = ReadEa<S>(s, f.sourceMode, f.sourceReg);
    SetMoveFlagsBeforeWrite<S>(s, f, v);
    WriteMoveDestination<S>(s, f, v);
    if (S == 4)
        SetLogicFlags<S>(s, v);
}

// One handler per size and pair of modes (as EaMode indexes), built with the
// modes fixed so that the mode switches fold away: MOVE is the commonest
// instruction.
constexpr int ModeOf(int ea) { return ea < 7 ? ea : 7; }
template <int S, int Source, int Destination> [[gnu::flatten]] void Move(Core& s)
{
    MoveWith<S>(s, {ModeOf(Source), Source >= 7 ? Source - 7 : EaRegField(s), ModeOf(Destination),
                    Destination >= 7 ? Destination - 7 : RegField9(s)});
}
template <int S, int Source, int... Destination>
constexpr std::array<Handler, sizeof...(Destination)> MovesFrom(std::integer_sequence<int, Destination...>)
{
    return {Move<S, Source, Destination>...};
}
// [source][destination] over the EaMode indexes; the destination AddrReg is
// MOVEA's, and is never installed.
template <int S, int... Source>
constexpr std::array<std::array<Handler, 9>, sizeof...(Source)> MoveHandlers(std::integer_sequence<int, Source...>)
{
    return {MovesFrom<S, Source>(std::make_integer_sequence<int, 9>())...};
}
template <int S> constexpr auto kMoves = MoveHandlers<S>(std::make_integer_sequence<int, 12>());

template <int S> void Movea(Core& s)
{
    uint32_t v = ReadEa<S>(s, EaModeField(s), EaRegField(s));
    s.a[RegField9(s)] = uint32_t(SignExtend<S>(v));
    AnWritten<S>(s, RegField9(s));
    Prefetch(s);
}

void Moveq(Core& s)
{
    uint32_t v = uint32_t(int32_t(int8_t(s.opcode)));
    s.d[RegField9(s)] = v;
    DnWritten<4>(s, RegField9(s));
    SetLogicFlags<4>(s, v);
    Prefetch(s);
}

// The index modes spend 2 more internal clocks in LEA and PEA.
uint32_t ControlAddress(Core& s)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint32_t a = EaAddress<4>(s, mode, reg);
    if (mode == 6 || (mode == 7 && reg == 3))
        Idle(s, 2);
    return a;
}

void Lea(Core& s)
{
    s.a[RegField9(s)] = ControlAddress(s);
    AnWritten<4>(s, RegField9(s));
    Prefetch(s);
}

// PEA: the prefetch comes before the push, after it for abs.W and abs.L.
void Pea(Core& s)
{
    uint32_t a = ControlAddress(s);
    if (EaModeField(s) == 7 && EaRegField(s) < 2) {
        PushLong(s, a);
        Prefetch(s);
        return;
    }
    Prefetch(s);
    PushLong(s, a);
}

// MOVEM's register r (D0-D7, A0-A7) as the value written: its bytes' tags.
template <int S> inline uint32_t RegisterOut(Core& s, int r)
{
    if constexpr (Tracked) {
        const uint32_t* tags = r < 8 ? s.flow->D[r] : s.flow->A[r - 8];
        for (int i = 0; i < 4; ++i)
            s.in[i] = tags[i];
    }
    return r < 8 ? s.d[r] : s.a[r - 8];
}
// A word loaded by MOVEM is sign-extended into all of Dn.
template <int S> inline void DnLoaded(Core& s, int r)
{
    if constexpr (Tracked)
        ResultInto(s, s.flow->D[r], S, true);
}

// MOVEM registers to memory: mask bit 0 = D0 ... bit 15 = A7, reversed for
// -(An) (bit 0 = A7). -(An) stores the register's value from before the
// instruction and updates An once at the end.
template <int S> void MovemToMemory(Core& s)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint16_t mask = Extension(s);
    s.aeFixed = true;
    s.aePc = s.pc;
    if (mode == 4) {
        uint32_t a = s.a[reg];
        for (int i = 0; i < 16; ++i) {
            if (!(mask >> i & 1))
                continue;
            int r = 15 - i;
            uint32_t v = RegisterOut<S>(s, r);
            a -= S;
            if constexpr (S == 4) {
                Write<2>(s, a + 2, v);
                HighWordNext(s);
                Write<2>(s, a, v >> 16);
            } else {
                Write<2>(s, a, v);
            }
        }
        s.a[reg] = a;
        if constexpr (S == 4)
            LongPhase(s, 8 * std::popcount(mask));
        Prefetch(s);
        return;
    }
    uint32_t a = EaAddress<S>(s, mode, reg);
    s.aePc = s.pc;
    for (int r = 0; r < 16; ++r) {
        if (!(mask >> r & 1))
            continue;
        Write<S>(s, a, RegisterOut<S>(s, r));
        a += S;
    }
    if constexpr (S == 4)
        LongPhase(s, 8 * std::popcount(mask));
    Prefetch(s);
}

// MOVEM memory to registers: words are sign-extended to 32 bits; one more
// word is read past the last register (a chip quirk).
template <int S> void MovemToRegisters(Core& s)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint16_t mask = Extension(s);
    FunctionCode fc = IsPcRelative(mode, reg) ? ProgramSpace(s) : DataSpace(s);
    uint32_t a = mode == 3 ? s.a[reg] : EaAddress<S>(s, mode, reg);
    s.aeFixed = true;
    s.aePc = s.pc;
    for (int r = 0; r < 16; ++r) {
        if (!(mask >> r & 1))
            continue;
        ForgetIn(s);
        uint32_t v = uint32_t(SignExtend<S>(Read<S>(s, a, fc)));
        if (r < 8) {
            s.d[r] = v;
            DnLoaded<S>(s, r);
        } else {
            s.a[r - 8] = v;
            AnWritten<S>(s, r - 8);
        }
        a += S;
    }
    ReadWord(s, a, fc);
    if (mode == 3)
        s.a[reg] = a;
    if constexpr (S == 4)
        LongPhase(s, 8 * std::popcount(mask));
    Prefetch(s);
}

// MOVEP: bytes at every other address from d16(An), high byte first.
template <int S> void Movep(Core& s)
{
    uint32_t a = s.a[EaRegField(s)] + uint32_t(int32_t(int16_t(Extension(s))));
    int dn = RegField9(s);
    FunctionCode fc = DataSpace(s);
    if (s.opcode & 0x80) {
        for (int shift = S * 8 - 8; shift >= 0; shift -= 8, a += 2) {
            if constexpr (Tracked)
                s.flow->Written[0] = s.flow->D[dn][shift / 8];
            WriteByte(s, a, uint8_t(s.d[dn] >> shift), fc);
        }
    } else {
        uint32_t v = 0;
        for (int i = 0; i < S; ++i, a += 2) {
            if constexpr (Tracked)
                s.in[S - 1 - i] = s.flow->Tag(s.flow->Context, a & 0xFFFFFF);
            v = v << 8 | ReadByte(s, a, fc);
        }
        SetDn<S>(s, dn, v);
    }
    Prefetch(s);
}

// EXG: opmode bits 7-3: 01000 Dx,Dy, 01001 Ax,Ay, 10001 Dx,Ay.
void Exg(Core& s)
{
    int rx = RegField9(s), ry = EaRegField(s);
    uint32_t* x = (s.opcode & 0xF8) == 0x48 ? &s.a[rx] : &s.d[rx];
    uint32_t* y = (s.opcode & 0xF8) == 0x40 ? &s.d[ry] : &s.a[ry];
    uint32_t t = *x;
    *x = *y;
    *y = t;
    if constexpr (Tracked) {
        uint32_t* tx = (s.opcode & 0xF8) == 0x48 ? s.flow->A[rx] : s.flow->D[rx];
        uint32_t* ty = (s.opcode & 0xF8) == 0x40 ? s.flow->D[ry] : s.flow->A[ry];
        for (int i = 0; i < 4; ++i)
            std::swap(tx[i], ty[i]);
    }
    Prefetch(s);
    Idle(s, 2);
}

void Swap(Core& s)
{
    uint32_t& d = s.d[EaRegField(s)];
    d = d << 16 | d >> 16;
    if constexpr (Tracked) {
        uint32_t* tags = s.flow->D[EaRegField(s)];
        std::swap(tags[0], tags[2]);
        std::swap(tags[1], tags[3]);
    }
    SetLogicFlags<4>(s, d);
    Prefetch(s);
}

template <int S> void Ext(Core& s)
{
    uint32_t& d = s.d[EaRegField(s)];
    if constexpr (S == 2)
        d = (d & 0xFFFF0000) | uint16_t(int8_t(d));
    else
        d = uint32_t(int32_t(int16_t(d)));
    if constexpr (Tracked) {
        // The sign's byte spreads over the new bytes.
        uint32_t* tags = s.flow->D[EaRegField(s)];
        for (int i = S / 2; i < S; ++i)
            tags[i] = tags[S / 2 - 1];
    }
    SetLogicFlags<S>(s, d);
    Prefetch(s);
}

}  // namespace

void InstallMoves(Installer& in)
{
    constexpr const std::array<std::array<Handler, 9>, 12>* moves[] = {nullptr, &kMoves<1>, &kMoves<4>, &kMoves<2>};
    constexpr Handler moveas[] = {nullptr, nullptr, Movea<4>, Movea<2>};
    constexpr const char* names[] = {nullptr, "MOVE.b", "MOVE.l", "MOVE.w"};
    for (int size = 1; size <= 3; ++size)
        for (int op = 0; op < 0x1000; ++op) {
            int sm = (op >> 3) & 7, sr = op & 7, dm = (op >> 6) & 7, dr = (op >> 9) & 7;
            if (!EaIn(EaAll, sm, sr) || (size == 1 && sm == 1))
                continue;
            uint32_t opcode = uint32_t(size << 12 | op);
            if (dm == 1) {
                if (size != 1)
                    in.Set(opcode, moveas[size], size == 2 ? "MOVEA.l" : "MOVEA.w", Group::Move);
            } else if (EaIn(EaDataAlterable, dm, dr)) {
                in.Set(opcode, (*moves[size])[EaIndex(sm, sr)][EaIndex(dm, dr)], names[size], Group::Move);
            }
        }
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; i < 256; ++i)
            in.Set(0x7000 | r << 9 | i, Moveq, "MOVEQ", Group::Move);
        in.Set(0x4840 | r, Swap, "SWAP", Group::Move);
        in.Set(0x4880 | r, Ext<2>, "EXT.w", Group::Move);
        in.Set(0x48C0 | r, Ext<4>, "EXT.l", Group::Move);
        for (int y = 0; y < 8; ++y) {
            in.Set(0xC140 | r << 9 | y, Exg, "EXG", Group::Move);
            in.Set(0xC148 | r << 9 | y, Exg, "EXG", Group::Move);
            in.Set(0xC188 | r << 9 | y, Exg, "EXG", Group::Move);
            in.Set(0x0108 | r << 9 | y, Movep<2>, "MOVEP.w", Group::Move);
            in.Set(0x0148 | r << 9 | y, Movep<4>, "MOVEP.l", Group::Move);
            in.Set(0x0188 | r << 9 | y, Movep<2>, "MOVEP.w", Group::Move);
            in.Set(0x01C8 | r << 9 | y, Movep<4>, "MOVEP.l", Group::Move);
        }
    }
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        if (EaIn(EaControl, mode, reg)) {
            for (int r = 0; r < 8; ++r)
                in.Set(0x41C0 | r << 9 | ea, Lea, "LEA", Group::Move);
            in.Set(0x4840 | ea, Pea, "PEA", Group::Move);
        }
        if (EaIn(EaControlAlterable | EaBit(PreDec), mode, reg)) {
            in.Set(0x4880 | ea, MovemToMemory<2>, "MOVEM.w", Group::Move);
            in.Set(0x48C0 | ea, MovemToMemory<4>, "MOVEM.l", Group::Move);
        }
        if (EaIn(EaControl | EaBit(PostInc), mode, reg)) {
            in.Set(0x4C80 | ea, MovemToRegisters<2>, "MOVEM.w", Group::Move);
            in.Set(0x4CC0 | ea, MovemToRegisters<4>, "MOVEM.l", Group::Move);
        }
    }
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
