// Program control: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR, RTS, RTR, LINK,
// UNLK, NOP.
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

// Condition codes 0-15 (operation word bits 11-8): T F HI LS CC CS NE EQ VC
// VS PL MI GE LT GT LE.
inline bool Condition(const Core& s, int cc)
{
    switch (cc) {
    case 0: return true;
    case 1: return false;
    case 2: return !s.c && !s.z;
    case 3: return s.c || s.z;
    case 4: return !s.c;
    case 5: return s.c;
    case 6: return !s.z;
    case 7: return s.z;
    case 8: return !s.v;
    case 9: return s.v;
    case 10: return !s.n;
    case 11: return s.n;
    case 12: return s.n == s.v;
    case 13: return s.n != s.v;
    case 14: return !s.z && s.n == s.v;
    default: return s.z || s.n != s.v;
    }
}

// A jump whose target fetch, should it fault, stacks faultPc.
void JumpStacking(Core& s, uint32_t target, uint32_t faultPc)
{
    s.aeFixed = true;
    s.aePc = faultPc;
    JumpTo(s, target);
}

uint32_t PopLong(Core& s)
{
    uint32_t v = Read<4>(s, s.a[7]);
    s.a[7] += 4;
    return v;
}

// Bcc/BRA: 8-bit displacement in the operation word, or 0 and a 16-bit
// displacement word; relative to the instruction's address + 2.
// Taken 10 clocks; not taken 8 (.B) or 12 (.W).
void Bcc(Core& s)
{
    uint32_t base = s.pc - 2;
    int8_t d8 = int8_t(s.opcode);
    if (Condition(s, (s.opcode >> 8) & 15)) {
        uint32_t disp = d8 ? uint32_t(int32_t(d8)) : uint32_t(int32_t(int16_t(s.irc)));
        Idle(s, 2);
        JumpStacking(s, base + disp, base);
        return;
    }
    Idle(s, 4);
    if (!d8)
        Extension(s);
    Prefetch(s);
}

// BSR: 18 clocks; the return address pushed, then the jump.
void Bsr(Core& s)
{
    uint32_t base = s.pc - 2;
    int8_t d8 = int8_t(s.opcode);
    uint32_t disp = d8 ? uint32_t(int32_t(d8)) : uint32_t(int32_t(int16_t(s.irc)));
    Idle(s, 2);
    PushLong(s, d8 ? base : base + 2);
    JumpStacking(s, base + disp, base + disp);
}

// DBcc Dn,d16: condition true 12 clocks; else Dn.w - 1, branch (10 clocks)
// unless it reaches -1 (14 clocks, the target fetched and dropped).
void Dbcc(Core& s)
{
    uint32_t base = s.pc - 2;
    if (Condition(s, (s.opcode >> 8) & 15)) {
        Idle(s, 4);
        Extension(s);
        Prefetch(s);
        return;
    }
    uint32_t& d = s.d[EaRegField(s)];
    uint16_t count = uint16_t(d) - 1;
    Idle(s, 2);
    uint32_t target = base + uint32_t(int32_t(int16_t(s.irc)));
    s.aeFixed = true;
    s.aePc = base + 2;
    // Dn is written once the fetch at the target is made.
    if (count != 0xFFFF) {
        JumpTo(s, target);
        d = (d & 0xFFFF0000) | count;
        return;
    }
    ReadWord(s, target, ProgramSpace(s));
    d = (d & 0xFFFF0000) | count;
    Extension(s);
    Prefetch(s);
}

// Scc <ea>: all ones if the condition holds, else zero. Dn: 4 clocks, 6 when
// set; memory is read before it is written (a chip quirk).
void Scc(Core& s)
{
    bool set = Condition(s, (s.opcode >> 8) & 15);
    Operand o{EaModeField(s), EaRegField(s), 0};
    if (o.mode != 0)
        ReadOperand<1>(s, o);
    ForgetIn(s);
    Prefetch(s);
    WriteOperand<1>(s, o, set ? 0xFF : 0);
    if (o.mode == 0 && set)
        Idle(s, 2);
}

// JMP/JSR's target: the address words come from the queue without the
// usual fetch after them (abs.L fetches its second word). Returns the
// target; *length is the instruction's length in bytes.
uint32_t JumpTarget(Core& s, int* length)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint32_t base = s.pc - 2;
    *length = 4;
    switch (mode) {
    case 2: *length = 2; return s.a[reg];
    case 5: Idle(s, 2); return s.a[reg] + uint32_t(int32_t(int16_t(s.irc)));
    case 6: Idle(s, 6); return s.a[reg] + IndexOffset(s, s.irc);
    default:
        switch (reg) {
        case 0: Idle(s, 2); return uint32_t(int32_t(int16_t(s.irc)));
        case 1: {
            *length = 6;
            uint32_t hi = Extension(s);
            return hi << 16 | s.irc;
        }
        case 2: Idle(s, 2); return base + uint32_t(int32_t(int16_t(s.irc)));
        default: Idle(s, 6); return base + IndexOffset(s, s.irc);
        }
    }
}

void Jmp(Core& s)
{
    uint32_t instruction = s.pc - 4;
    int length;
    uint32_t target = JumpTarget(s, &length);
    JumpStacking(s, target, instruction + 2);
}

// JSR: the first fetch at the target comes before the return address is
// pushed, so an odd target faults with nothing pushed.
void Jsr(Core& s)
{
    uint32_t instruction = s.pc - 4;
    int length;
    uint32_t target = JumpTarget(s, &length);
    uint32_t ret = instruction + uint32_t(length);
    s.aeFixed = true;
    s.aePc = ret;
    s.pc = target;
    s.irc = ReadWord(s, s.pc, ProgramSpace(s));
    s.pc += 2;
    PushLong(s, ret);
    Prefetch(s);
}

void Rts(Core& s)
{
    uint32_t instruction = s.pc - 4;
    uint32_t target = PopLong(s);
    JumpStacking(s, target, instruction + 2);
}

void Rtr(Core& s)
{
    uint32_t instruction = s.pc - 4;
    uint16_t ccr = uint16_t(Read<2>(s, s.a[7]));
    s.a[7] += 2;
    uint32_t target = PopLong(s);
    SetCcr(s, ccr);
    JumpStacking(s, target, instruction + 2);
}

// LINK An,#d16: An pushed, An = SP, SP += d16. 16 clocks.
void Link(Core& s)
{
    int reg = EaRegField(s);
    uint32_t disp = uint32_t(int32_t(int16_t(Extension(s))));
    uint32_t sp = s.a[7] - 4;
    Write<4>(s, sp, s.a[reg]);
    s.a[7] = sp;
    s.a[reg] = sp;
    s.a[7] += disp;
    Prefetch(s);
}

// UNLK An: SP = An, An popped. 12 clocks.
void Unlk(Core& s)
{
    int reg = EaRegField(s);
    s.aeBias = 2;
    uint32_t v = Read<4>(s, s.a[reg]);
    s.a[7] = s.a[reg] + 4;
    s.a[reg] = v;
    Prefetch(s);
}

void Nop(Core& s) { Prefetch(s); }

}  // namespace

void InstallBranches(Installer& in)
{
    for (int cc = 0; cc < 16; ++cc)
        for (int d = 0; d < 256; ++d) {
            uint32_t op = uint32_t(0x6000 | cc << 8 | d);
            if (cc == 1)
                in.Set(op, Bsr, "BSR", Group::Branch);
            else
                in.Set(op, Bcc, cc == 0 ? "BRA" : "Bcc", Group::Branch);
        }
    for (int cc = 0; cc < 16; ++cc) {
        for (int r = 0; r < 8; ++r)
            in.Set(uint32_t(0x50C8 | cc << 8 | r), Dbcc, "DBcc", Group::Branch);
        for (int ea = 0; ea < 64; ++ea)
            if (EaIn(EaDataAlterable, ea >> 3, ea & 7))
                in.Set(uint32_t(0x50C0 | cc << 8 | ea), Scc, "Scc", Group::Branch);
    }
    for (int ea = 0; ea < 64; ++ea)
        if (EaIn(EaControl, ea >> 3, ea & 7)) {
            in.Set(uint32_t(0x4EC0 | ea), Jmp, "JMP", Group::Branch);
            in.Set(uint32_t(0x4E80 | ea), Jsr, "JSR", Group::Branch);
        }
    for (int r = 0; r < 8; ++r) {
        in.Set(uint32_t(0x4E50 | r), Link, "LINK", Group::Branch);
        in.Set(uint32_t(0x4E58 | r), Unlk, "UNLK", Group::Branch);
    }
    in.Set(0x4E75, Rts, "RTS", Group::Branch);
    in.Set(0x4E77, Rtr, "RTR", Group::Branch);
    in.Set(0x4E71, Nop, "NOP", Group::Branch);
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
