// ED xx: I/O through C, 16-bit ADC/SBC and loads, NEG, RETN/RETI, IM, the
// I and R transfers, RRD/RLD and the block instructions. Every opcode not
// named here is an 8 T-state NOP.
#include <utility>

#include "z80/Decode.h"
#include "z80/Operands.h"

namespace z80 {

namespace {

// A repeating block instruction going round again: PC back to its first
// byte, 5 T-states, WZ PC + 1, and X/Y from PC bits 13 and 11 (a chip
// quirk: the flags of the PC adjustment's pass through the ALU).
inline void Repeat(State& s)
{
    Internal(s, 5);
    s.pc = uint16_t(s.pc - 2);
    s.wz = uint16_t(s.pc + 1);
    s.f = uint8_t((s.f & ~FlagsXY) | ((s.pc >> 8) & FlagsXY));
}

// X is bit 3 and Y bit 1 of n (A plus the byte moved, or A minus the byte
// compared minus H).
inline uint8_t BlockXy(uint8_t n) { return uint8_t((n & FlagX) | ((n << 4) & FlagY)); }

template <int Dir, bool Again> void BlockLoad(State& s)
{
    uint8_t v = Read(s, Hl(s));
    Write(s, De(s), v);
    Internal(s, 2);
    SetHl(s, uint16_t(Hl(s) + Dir));
    SetDe(s, uint16_t(De(s) + Dir));
    SetBc(s, uint16_t(Bc(s) - 1));
    s.f = uint8_t((s.f & (FlagS | FlagZ | FlagC)) | (Bc(s) ? FlagP : 0) | BlockXy(uint8_t(s.a + v)));
    if (Again && Bc(s))
        Repeat(s);
    s.q = s.f;
}

template <int Dir, bool Again> void BlockCompare(State& s)
{
    uint8_t v = Read(s, Hl(s));
    Internal(s, 5);
    SetHl(s, uint16_t(Hl(s) + Dir));
    SetBc(s, uint16_t(Bc(s) - 1));
    s.wz = uint16_t(s.wz + Dir);
    uint8_t res = uint8_t(s.a - v);
    uint8_t h = (s.a ^ v ^ res) & FlagH;
    s.f = uint8_t((s.f & FlagC) | FlagN | (res & FlagS) | (res == 0 ? FlagZ : 0) | h | (Bc(s) ? FlagP : 0) |
                  BlockXy(uint8_t(res - (h ? 1 : 0))));
    if (Again && Bc(s) && res != 0)
        Repeat(s);
    s.q = s.f;
}

// INI/OUTI and kin: S Z X Y from B (after its decrement), N from bit 7 of
// the byte, H and C from k > 255 where k is the byte plus C+-1 (IN) or plus
// L after HL moved (OUT), P the parity of (k & 7) ^ B.
inline uint8_t BlockIoFlags(const State& s, uint8_t v, int k)
{
    return uint8_t(Szxy(s.b) | ((v >> 6) & FlagN) | (k > 255 ? FlagH | FlagC : 0) |
                   (EvenParity(uint8_t((k & 7) ^ s.b)) ? FlagP : 0));
}

// Repeating I/O going round again: H and P are changed once more as the
// ALU's pass over B for the next round leaves them (a chip quirk).
inline void RepeatIo(State& s, uint8_t v)
{
    Repeat(s);
    uint8_t f = s.f & ~FlagH;
    uint8_t parityOf = s.b & 7;
    if (s.f & FlagC) {
        bool down = v & 0x80;
        parityOf = uint8_t((down ? s.b - 1 : s.b + 1) & 7);
        if ((s.b & 0x0F) == (down ? 0x00 : 0x0F))
            f |= FlagH;
    } else {
        f |= s.f & FlagH;
    }
    if (!EvenParity(parityOf))
        f ^= FlagP;
    s.f = f;
}

template <int Dir, bool Again> void BlockIn(State& s)
{
    Internal(s, 1);
    uint8_t v = In(s, Bc(s));
    s.wz = uint16_t(Bc(s) + Dir);
    --s.b;
    Write(s, Hl(s), v);
    SetHl(s, uint16_t(Hl(s) + Dir));
    s.f = BlockIoFlags(s, v, v + uint8_t(s.c + Dir));
    if (Again && s.b)
        RepeatIo(s, v);
    s.q = s.f;
}

template <int Dir, bool Again> void BlockOut(State& s)
{
    Internal(s, 1);
    uint8_t v = Read(s, Hl(s));
    --s.b;
    s.wz = uint16_t(Bc(s) + Dir);
    Out(s, Bc(s), v);
    SetHl(s, uint16_t(Hl(s) + Dir));
    s.f = BlockIoFlags(s, v, v + s.l);
    if (Again && s.b)
        RepeatIo(s, v);
    s.q = s.f;
}

// y 4-7: LDI CPI INI OUTI, LDD..., LDIR..., LDDR... by z.
template <int Y, int Z> void Block(State& s)
{
    constexpr int dir = (Y & 1) ? -1 : 1;
    constexpr bool again = Y >= 6;
    if constexpr (Z == 0)
        BlockLoad<dir, again>(s);
    else if constexpr (Z == 1)
        BlockCompare<dir, again>(s);
    else if constexpr (Z == 2)
        BlockIn<dir, again>(s);
    else
        BlockOut<dir, again>(s);
}

// ED 40-7F, z = 7: LD I,A  LD R,A  LD A,I  LD A,R  RRD  RLD, NOP twice.
template <int Y> void Special(State& s)
{
    if constexpr (Y < 4) {
        Internal(s, 1);
        if constexpr (Y == 0) {
            s.i = s.a;
        } else if constexpr (Y == 1) {
            s.r = s.a;
        } else {
            s.a = Y == 2 ? s.i : s.r;
            SetFlags(s, uint8_t((s.f & FlagC) | Szxy(s.a) | (s.iff2 ? FlagP : 0)));
            s.p = true;
            if constexpr (Y == 3)
                s.readR = true;
        }
    } else if constexpr (Y < 6) {
        uint16_t address = Hl(s);
        uint8_t m = Read(s, address);
        Internal(s, 4);
        if constexpr (Y == 4) {  // RRD
            Write(s, address, uint8_t(s.a << 4 | m >> 4));
            s.a = uint8_t((s.a & 0xF0) | (m & 0x0F));
        } else {  // RLD
            Write(s, address, uint8_t(m << 4 | (s.a & 0x0F)));
            s.a = uint8_t((s.a & 0xF0) | (m >> 4));
        }
        SetFlags(s, uint8_t((s.f & FlagC) | Szxyp(s.a)));
        s.wz = uint16_t(address + 1);
    }
}

template <int Op> void Extended(State& s)
{
    constexpr int x = Op >> 6, y = (Op >> 3) & 7, z = Op & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) {  // IN r,(C); ED 70 sets the flags only
            uint16_t port = Bc(s);
            uint8_t v = In(s, port);
            s.wz = uint16_t(port + 1);
            SetFlags(s, uint8_t((s.f & FlagC) | Szxyp(v)));
            if constexpr (y != 6)
                Reg8<y, UseHl>(s) = v;
        } else if constexpr (z == 1) {  // OUT (C),r; ED 71 writes 0
            uint16_t port = Bc(s);
            if constexpr (y == 6)
                Out(s, port, 0);
            else
                Out(s, port, Reg8<y, UseHl>(s));
            s.wz = uint16_t(port + 1);
        } else if constexpr (z == 2) {  // SBC HL,rp  ADC HL,rp
            Internal(s, 7);
            uint16_t hl = Hl(s);
            s.wz = uint16_t(hl + 1);
            SetHl(s, q == 0 ? Sbc16(s, hl, GetRp<p, UseHl>(s)) : Adc16(s, hl, GetRp<p, UseHl>(s)));
        } else if constexpr (z == 3) {  // LD (nn),rp  LD rp,(nn)
            uint16_t nn = FetchWord(s);
            if constexpr (q == 0)
                WriteWord(s, nn, GetRp<p, UseHl>(s));
            else
                SetRp<p, UseHl>(s, ReadWord(s, nn));
            s.wz = uint16_t(nn + 1);
        } else if constexpr (z == 4) {  // NEG
            uint8_t v = s.a;
            s.a = 0;
            s.a = SubA(s, v, 0, uint8_t(-v));
        } else if constexpr (z == 5) {  // RETN, RETI: both copy IFF2 to IFF1
            s.iff1 = s.iff2;
            s.pc = s.wz = Pop(s);
        } else if constexpr (z == 6) {  // IM 0 0 1 2 0 0 1 2 (the odd ones are IM 0)
            constexpr uint8_t mode[] = {0, 0, 1, 2};
            s.im = mode[y & 3];
        } else {
            Special<y>(s);
        }
    } else if constexpr (x == 2 && z <= 3 && y >= 4) {
        Block<y, z>(s);
    }
}

constexpr Group ExtendedGroup(int op)
{
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 2 && z <= 3 && y >= 4)
        return Group::Block;
    if (x != 1)
        return Group::Control;
    switch (z) {
    case 0:
    case 1: return Group::InOut;
    case 2:
    case 4: return Group::Arithmetic;
    case 3: return Group::Load;
    case 5: return Group::Jump;
    case 6: return Group::Control;
    default: return y < 4 ? Group::Load : y < 6 ? Group::Rotate : Group::Control;
    }
}

template <size_t... Ops> void Fill(DecodeTable& table, std::index_sequence<Ops...>)
{
    ((table.ed[Ops] = &Extended<int(Ops)>), ...);
}

// ED ignores a DD/FD before it: HL stays HL.
void EdPrefix(State& s) { s.decode->ed[FetchOpcode(s)](s); }

}  // namespace

void InstallEd(DecodeTable& table)
{
    Fill(table, std::make_index_sequence<256>());
    for (int x = 0; x < 3; ++x)
        table.base[x][0xED] = EdPrefix;
    for (int op = 0; op < 256; ++op)
        table.edGroup[op] = ExtendedGroup(op);
}

}  // namespace z80
