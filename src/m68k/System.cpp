// Exceptions and the system instructions: TRAP, TRAPV, CHK, ILLEGAL and the
// line A/F words, the privileged moves of SR and USP, the immediate
// operations on CCR and SR, RTE, STOP and RESET.
#include "m68k/Decode.h"
#include "m68k/Ea.h"

namespace m68k {
inline namespace M68K_FLAVOUR {

namespace {

constexpr FunctionCode kSupervisorData = FunctionCode::SupervisorData;

// After the stacking: the vector read, then the queue refilled from the
// handler's address (np, 2 internal clocks, np).
void EnterHandler(Core& s, int vector)
{
    uint32_t target = Read<4>(s, uint32_t(vector) * 4, kSupervisorData);
    s.pc = target;
    s.irc = ReadWord(s, s.pc, ProgramSpace(s));
    s.pc += 2;
    Idle(s, 2);
    Prefetch(s);
}

// The short frame: PC low word, SR, PC high word, as the chip writes them.
void PushShortFrame(Core& s, uint16_t sr, uint32_t pc)
{
    uint32_t sp = s.a[7];
    WriteWord(s, sp - 2, uint16_t(pc), kSupervisorData);
    WriteWord(s, sp - 6, sr, kSupervisorData);
    WriteWord(s, sp - 4, uint16_t(pc >> 16), kSupervisorData);
    s.a[7] = sp - 6;
}

uint16_t EnterSupervisor(Core& s)
{
    uint16_t sr = GetSr(s);
    SetSupervisor(s, true);
    s.trace = false;
    return sr;
}

}  // namespace

void Exception(Core& s, int vector, uint32_t pc)
{
    // The frame holds the PC and SR: nothing the instruction read.
    ForgetIn(s);
    uint16_t sr = EnterSupervisor(s);
    PushShortFrame(s, sr, pc);
    EnterHandler(s, vector);
}

void PrivilegeViolation(Core& s)
{
    s.traceArmed = false;
    Idle(s, 4);
    Exception(s, VecPrivilege, s.pc - 4);
}

void IllegalInstruction(Core& s)
{
    s.traceArmed = false;
    int line = s.opcode >> 12;
    Idle(s, 4);
    Exception(s, line == 0xA ? VecLineA : line == 0xF ? VecLineF : VecIllegal, s.pc - 4);
}

// Group 0: 8 internal clocks, then the long frame (PC, SR, IR, the access
// address and the status word) and the handler. A fault within it halts.
void AddressErrorException(Core& s, const AddressFault& f)
{
    s.inGroup0 = true;
    s.traceArmed = false;
    uint16_t sr = EnterSupervisor(s);
    Idle(s, 8);
    uint32_t sp = s.a[7];
    WriteWord(s, sp - 2, uint16_t(f.pc), kSupervisorData);
    WriteWord(s, sp - 6, sr, kSupervisorData);
    WriteWord(s, sp - 4, uint16_t(f.pc >> 16), kSupervisorData);
    WriteWord(s, sp - 8, s.ir, kSupervisorData);
    WriteWord(s, sp - 10, uint16_t(f.address), kSupervisorData);
    WriteWord(s, sp - 14, f.status, kSupervisorData);
    WriteWord(s, sp - 12, uint16_t(f.address >> 16), kSupervisorData);
    s.a[7] = sp - 14;
    EnterHandler(s, VecAddressError);
    s.inGroup0 = false;
}

namespace {

// An autovector's acknowledge is a synchronous cycle (VPA): it waits for the
// E clock (CPU clock / 10), 6-15 clocks by the E clock's phase where the
// sequence begins (phase 0: 6, phase 1: 15, then one fewer each phase).
int AutovectorSyncCycles(const Core& s, int64_t begin)
{
    const int phase = s.bus.EClockPhase ? s.bus.EClockPhase(s.bus.Context, begin) : int(begin % 10);
    return phase == 0 ? 6 : 16 - phase;
}

}  // namespace

// Interrupt: 6 internal clocks, PC low pushed, the acknowledge cycle (FC 7,
// the level on A3-A1), 4 clocks, SR and PC high pushed, then the handler:
// 44 clocks, and for an autovector the E clock's sync. An interrupt the
// instruction just run let in by lowering the mask begins where that
// instruction began.
void InterruptException(Core& s, int level)
{
    const int64_t begin = s.maskLoweredIn == s.startCycles ? s.startCycles : s.cycles;
    uint32_t pc = NextInstruction(s);
    s.stopped = false;
    uint16_t sr = EnterSupervisor(s);
    s.mask = uint8_t(level);
    Idle(s, 6);
    uint32_t sp = s.a[7];
    WriteWord(s, sp - 2, uint16_t(pc), kSupervisorData);
    int vector = s.bus.Acknowledge ? s.bus.Acknowledge(s.bus.Context, level) : AutoVector;
    Idle(s, 4);  // the acknowledge cycle
    if (vector == AutoVector) {
        vector = VecAutoVector + level;
        Idle(s, AutovectorSyncCycles(s, begin));
    }
    Idle(s, 4);
    WriteWord(s, sp - 6, sr, kSupervisorData);
    WriteWord(s, sp - 4, uint16_t(pc >> 16), kSupervisorData);
    s.a[7] = sp - 6;
    EnterHandler(s, vector & 0xFF);
}

namespace {

bool RequireSupervisor(Core& s)
{
    if (s.supervisor)
        return true;
    PrivilegeViolation(s);
    return false;
}

void Trap(Core& s)
{
    Idle(s, 4);
    Exception(s, VecTrap + (s.opcode & 15), s.pc - 2);
}

void Trapv(Core& s)
{
    if (!s.v) {
        Prefetch(s);
        return;
    }
    Prefetch(s);
    Exception(s, VecTrapv, s.pc - 4);
}

// CHK <ea>,Dn (word): traps when Dn < 0 or Dn > the bound. N tells which;
// Z, V and C follow the chip's comparison.
void Chk(Core& s)
{
    int32_t bound = int16_t(ReadEa<2>(s, EaModeField(s), EaRegField(s)));
    int32_t value = int16_t(s.d[RegField9(s)]);
    s.z = value == 0;
    s.v = s.c = false;
    Idle(s, 4);
    if (value < 0 || value > bound) {
        s.n = value < 0;
        // Over the bound: 38 clocks from Dn. Below zero: 38 when the chip's
        // 16-bit difference Dn - bound is above zero, else 40 (a chip quirk).
        int16_t difference = int16_t(value - bound);
        Idle(s, value > bound || difference > 0 ? 4 : 6);
        Exception(s, VecChk, s.pc - 2);
        return;
    }
    s.n = false;
    Idle(s, 2);
    Prefetch(s);
}

void MoveFromSr(Core& s)
{
    int mode = EaModeField(s), reg = EaRegField(s);
    uint16_t sr = GetSr(s);
    if (mode == 0) {
        Prefetch(s);
        Idle(s, 2);
        SetDn<2>(s, reg, sr);
        return;
    }
    Operand o{mode, reg, 0};
    ReadOperand<2>(s, o);  // the destination is read first (a chip quirk)
    Prefetch(s);
    WriteOperand<2>(s, o, sr);
}

// The SR or CCR is replaced; the queue is fetched again under the new SR.
void RefetchAfterSr(Core& s, int clocks)
{
    Idle(s, clocks);
    s.irc = ReadWord(s, s.pc - 2, ProgramSpace(s));
    Prefetch(s);
}

void MoveToCcr(Core& s)
{
    uint16_t v = uint16_t(ReadEa<2>(s, EaModeField(s), EaRegField(s)));
    SetCcr(s, v);
    RefetchAfterSr(s, 4);
}

void MoveToSr(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    uint16_t v = uint16_t(ReadEa<2>(s, EaModeField(s), EaRegField(s)));
    SetSr(s, v);
    RefetchAfterSr(s, 4);
}

template <int Op> uint16_t Combine(uint16_t a, uint16_t b) { return Op == 0 ? a | b : Op == 1 ? a & b : a ^ b; }
// ORI/ANDI/EORI #imm,CCR (Op 0/1/2): on the low byte only.
template <int Op> void ImmediateToCcr(Core& s)
{
    uint16_t imm = Extension(s);
    SetCcr(s, Combine<Op>(GetSr(s), imm) & 0x1F);
    RefetchAfterSr(s, 8);
}
template <int Op> void ImmediateToSr(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    uint16_t imm = Extension(s);
    SetSr(s, Combine<Op>(GetSr(s), imm));
    RefetchAfterSr(s, 8);
}

void MoveUsp(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    int reg = EaRegField(s);
    if (s.opcode & 8)
        s.a[reg] = s.otherSp;
    else
        s.otherSp = s.a[reg];
    Prefetch(s);
}

void Rte(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    uint32_t sp = s.a[7];
    uint16_t sr = ReadWord(s, sp, kSupervisorData);
    uint32_t pc = Read<4>(s, sp + 2, kSupervisorData);
    s.a[7] = sp + 6;
    SetSr(s, sr);
    s.aeFixed = true;
    s.aePc = s.pc - 2;
    JumpTo(s, pc);
}

// STOP #imm: SR loaded, then no instruction until an interrupt above the mask.
void Stop(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    uint16_t imm = s.irc;
    SetSr(s, imm);
    Idle(s, 4);
    s.stopped = true;
}

// RESET: the reset line asserted for 124 clocks; the CPU's state is kept.
void ResetInstruction(Core& s)
{
    if (!RequireSupervisor(s))
        return;
    Idle(s, 4);
    if (s.bus.ResetDevices)
        s.bus.ResetDevices(s.bus.Context);
    Idle(s, 124);
    LongPhase(s, 132);
    Prefetch(s);
}

}  // namespace

void InstallSystem(Installer& in)
{
    for (int v = 0; v < 16; ++v)
        in.Set(0x4E40 | v, Trap, "TRAP", Group::System);
    in.Set(0x4E76, Trapv, "TRAPV", Group::System);
    in.Set(0x4E70, ResetInstruction, "RESET", Group::System);
    in.Set(0x4E72, Stop, "STOP", Group::System);
    in.Set(0x4E73, Rte, "RTE", Group::System);
    for (int r = 0; r < 16; ++r)
        in.Set(0x4E60 | r, MoveUsp, "MOVE USP", Group::System);
    in.Set(0x003C, ImmediateToCcr<0>, "ORI to CCR", Group::System);
    in.Set(0x023C, ImmediateToCcr<1>, "ANDI to CCR", Group::System);
    in.Set(0x0A3C, ImmediateToCcr<2>, "EORI to CCR", Group::System);
    in.Set(0x007C, ImmediateToSr<0>, "ORI to SR", Group::System);
    in.Set(0x027C, ImmediateToSr<1>, "ANDI to SR", Group::System);
    in.Set(0x0A7C, ImmediateToSr<2>, "EORI to SR", Group::System);
    for (int ea = 0; ea < 64; ++ea) {
        int mode = ea >> 3, reg = ea & 7;
        if (EaIn(EaDataAlterable, mode, reg))
            in.Set(0x40C0 | ea, MoveFromSr, "MOVE from SR", Group::System);
        if (EaIn(EaData, mode, reg)) {
            in.Set(0x44C0 | ea, MoveToCcr, "MOVE to CCR", Group::System);
            in.Set(0x46C0 | ea, MoveToSr, "MOVE to SR", Group::System);
            for (int dn = 0; dn < 8; ++dn)
                in.Set(0x4180 | dn << 9 | ea, Chk, "CHK", Group::System);
        }
    }
    in.Set(0x4AFC, IllegalInstruction, "ILLEGAL", Group::System);
    for (uint32_t op = 0xA000; op < 0xB000; ++op)
        in.Set(op, IllegalInstruction, "LINE A", Group::System);
    for (uint32_t op = 0xF000; op < 0x10000; ++op)
        in.Set(op, IllegalInstruction, "LINE F", Group::System);
}

}  // namespace M68K_FLAVOUR
}  // namespace m68k
