// The door: registers in and out, the interrupt lines, and the loop that
// takes an interrupt or runs one instruction at a time.
#include "z80/Cpu.h"

#include "z80/Decode.h"

#include <tuple>

namespace z80 {

struct Cpu::Core {
    State s;
    bool stop = false;  // StopRun was called
    State kept;         // Keep's copy
    State mark;         // MarkLoop's copy
};

namespace {

// NMI: an M1 cycle whose opcode is ignored (5 T-states), PC pushed, 0x66.
// IFF2 keeps IFF1's value for RETN.
void AcceptNmi(State& s)
{
    s.nmiPending = false;
    s.halted = false;
    s.iff1 = false;
    Refresh(s);
    Internal(s, 5);
    Push(s, s.pc);
    s.pc = s.wz = 0x66;
}

// INT: the acknowledge M1 cycle has 2 wait states (6 T-states), then the
// mode's sequence: IM 0 runs the opcode on the data bus (an RST, 13 T-states
// in all), IM 1 is RST 38h (13), IM 2 pushes PC and jumps through the word
// at I * 256 + the data byte (19).
void AcceptInterrupt(State& s, bool afterLdAir)
{
    s.halted = false;
    s.iff1 = s.iff2 = false;
    // LD A,I / LD A,R right before: P/V reads the IFF2 just cleared (a chip
    // quirk of the NMOS part).
    if (afterLdAir)
        s.f &= ~FlagP;
    Refresh(s);
    Internal(s, 6);
    if (s.im == 2) {
        Internal(s, 1);
        Push(s, s.pc);
        s.pc = s.wz = ReadWord(s, Pair(s.i, s.intData));
    } else if (s.im == 1 || (s.intData & 0xC7) == 0xC7) {
        Internal(s, 1);
        Push(s, s.pc);
        s.pc = s.wz = s.im == 1 ? 0x38 : (s.intData & 0x38);
    } else {
        // Another opcode in IM 0: run as fetched (operands, if any, come
        // from memory at PC rather than from the device).
        s.decode->base[UseHl][s.intData](s);
    }
}

// Everything the chip holds but the T-states and R's count (bits 6-0).
auto Held(const State& s)
{
    return std::tie(s.a, s.f, s.b, s.c, s.d, s.e, s.h, s.l, s.ixh, s.ixl, s.iyh, s.iyl, s.sp, s.pc, s.wz, s.af2, s.bc2,
                    s.de2, s.hl2, s.i, s.iff1, s.iff2, s.im, s.halted, s.ei, s.p, s.q, s.lastQ, s.prefix, s.intLine,
                    s.intData, s.nmiPending);
}

}  // namespace

Cpu::Cpu(const Bus& bus) : core_(std::make_unique<Core>())
{
    core_->s.bus = bus;
    core_->s.decode = &TheDecodeTable();
}

Cpu::~Cpu() = default;

void Cpu::Reset()
{
    State& s = core_->s;
    s.pc = 0;
    s.i = s.r = 0;
    s.iff1 = s.iff2 = false;
    s.im = 0;
    s.halted = false;
    s.a = s.f = 0xFF;
    s.sp = 0xFFFF;
    s.ei = s.p = false;
    s.q = s.lastQ = 0;
    s.prefix = 0;
    s.nmiPending = false;
}

void Cpu::SetRegisters(const Registers& r)
{
    State& s = core_->s;
    SetPair(s.a, s.f, r.af);
    SetBc(s, r.bc);
    SetDe(s, r.de);
    SetHl(s, r.hl);
    s.af2 = r.af_, s.bc2 = r.bc_, s.de2 = r.de_, s.hl2 = r.hl_;
    SetPair(s.ixh, s.ixl, r.ix);
    SetPair(s.iyh, s.iyl, r.iy);
    s.sp = r.sp, s.pc = r.pc, s.wz = r.wz;
    s.i = r.i, s.r = r.r;
    s.iff1 = r.iff1, s.iff2 = r.iff2;
    s.im = r.im > 2 ? 0 : r.im;
    s.halted = r.halted;
    s.ei = r.ei, s.p = r.p, s.q = r.q;
    s.prefix = r.prefix == 0xDD || r.prefix == 0xFD ? r.prefix : 0;
}

Registers Cpu::GetRegisters() const
{
    const State& s = core_->s;
    Registers r;
    r.af = Pair(s.a, s.f), r.bc = Bc(s), r.de = De(s), r.hl = Hl(s);
    r.af_ = s.af2, r.bc_ = s.bc2, r.de_ = s.de2, r.hl_ = s.hl2;
    r.ix = Pair(s.ixh, s.ixl), r.iy = Pair(s.iyh, s.iyl);
    r.sp = s.sp, r.pc = s.pc, r.wz = s.wz;
    r.i = s.i, r.r = s.r;
    r.iff1 = s.iff1, r.iff2 = s.iff2, r.im = s.im;
    r.halted = s.halted;
    r.ei = s.ei, r.p = s.p, r.q = s.q;
    r.prefix = s.prefix;
    return r;
}

void Cpu::SetInterruptLine(bool asserted, uint8_t data)
{
    core_->s.intLine = asserted;
    core_->s.intData = data;
}

void Cpu::TriggerNmi() { core_->s.nmiPending = true; }

int Cpu::Step()
{
    State& s = core_->s;
    int64_t start = s.t;
    if (s.prefix) {  // no interrupt between a prefix and its opcode
        ContinuePrefix(s);
        return int(s.t - start);
    }
    // What the instruction before left: EI holds interrupts off for one
    // instruction, LD A,I/R marks P/V for an interrupt, Q feeds SCF/CCF.
    bool afterEi = s.ei, afterLdAir = s.p;
    s.ei = s.p = false;
    s.lastQ = s.q;
    s.q = 0;
    if (s.nmiPending)
        AcceptNmi(s);
    else if (s.intLine && s.iff1 && !afterEi)
        AcceptInterrupt(s, afterLdAir);
    else if (s.halted) {  // HALT: NOP M1 cycles with PC held
        Refresh(s);
        Internal(s, 4);
    } else
        s.decode->base[UseHl][FetchOpcode(s)](s);
    return int(s.t - start);
}

int Cpu::Run(int tstates)
{
    State& s = core_->s;
    int64_t start = s.t, end = s.t + tstates;
    core_->stop = false;
    while (s.t < end && !core_->stop) {
        // Nothing pending and no EI just before: the next opcode at once,
        // as Step would run it.
        if (!(s.prefix | s.ei | s.halted | s.nmiPending | (s.intLine & s.iff1))) [[likely]] {
            s.p = false;
            s.lastQ = s.q;
            s.q = 0;
            s.decode->base[UseHl][FetchOpcode(s)](s);
            continue;
        }
        if (s.halted && !s.prefix && !s.nmiPending && !(s.intLine && s.iff1)) {
            // Halted with nothing to take: the NOP cycles up to the budget.
            int64_t nops = (end - s.t + 3) / 4;
            s.r = uint8_t((s.r & 0x80) | ((s.r + nops) & 0x7F));
            s.t += 4 * nops;
            s.ei = s.p = false;
            s.q = 0;
            break;
        }
        Step();
    }
    return int(s.t - start);
}

void Cpu::StopRun() { core_->stop = true; }

int64_t Cpu::Cycles() const { return core_->s.t; }

void Cpu::AddWaitStates(int tstates) { core_->s.t += tstates; }

void Cpu::Keep() { core_->kept = core_->s; }

void Cpu::GoBack() { core_->s = core_->kept; }

void Cpu::MarkLoop()
{
    core_->s.readR = false;
    core_->mark = core_->s;
}

bool Cpu::Looped()
{
    const State &s = core_->s, &m = core_->mark;
    if (s.pc != m.pc)
        return false;
    if (!s.readR && (s.r & 0x80) == (m.r & 0x80) && Held(s) == Held(m))
        return true;
    MarkLoop();
    return false;
}

int64_t Cpu::LoopTStates() const { return core_->s.t - core_->mark.t; }

void Cpu::RepeatLoop(int64_t passes)
{
    State& s = core_->s;
    const State& m = core_->mark;
    s.t += passes * (s.t - m.t);
    const int64_t count = (passes % 128) * ((s.r - m.r) & 0x7F);
    s.r = uint8_t((s.r & 0x80) | ((s.r + count) & 0x7F));
}

}  // namespace z80
