// The door: registers in and out, the interrupt line, and the loop that
// runs instructions and exception sequences.
#include "m68k/Cpu.h"

#include <algorithm>
#include <array>

#include "m68k/Core.h"
#include "m68k/Decode.h"

namespace m68k {

// The tracked build's table (the same sources built with M68K_TRACKED).
namespace tracked {
const DecodeTable& TheDecodeTable();
}

namespace {

// The bus an instruction sees after its address error: nothing reaches a
// device, every read gives 0.
uint8_t MutedReadByte(void*, uint32_t, FunctionCode) { return 0; }
uint16_t MutedReadWord(void*, uint32_t, FunctionCode) { return 0; }
void MutedWriteByte(void*, uint32_t, uint8_t, FunctionCode) {}
void MutedWriteWord(void*, uint32_t, uint16_t, FunctionCode) {}
int MutedAcknowledge(void*, int) { return AutoVector; }

constexpr Bus kMutedBus{nullptr,        MutedReadByte,    MutedReadWord, MutedWriteByte,
                        MutedWriteWord, MutedAcknowledge, nullptr,       false};

// The registers as the fault left them, and the live bus again.
void Unwind(Core& s)
{
    static_cast<CoreRegisters&>(s) = s.atFault;
    s.bus = s.liveBus;
    s.faulted = false;
}

}  // namespace

void RaiseAddressError(Core& s, uint32_t address, bool read, FunctionCode fc)
{
    if (s.faulted)
        return;  // the instruction is unwinding: its later cycles are not made
    s.faulted = true;
    // The double fault: an address error while the chip stacks an address
    // error frame. The chip halts until reset.
    s.doubleFault = s.inGroup0;
    if (!s.doubleFault) {
        // The faulted cycle takes its 4 clocks without asserting AS. The
        // status word's bits 15-5 are IR's as it is now (past the closing
        // prefetch, the next instruction's).
        s.cycles += 4;
        s.fault.address = address;
        s.fault.status = uint16_t((s.ir & 0xFFE0) | (read ? 0x10 : 0) | uint16_t(fc));
        s.fault.pc = s.aeFixed ? s.aePc : s.pc - 2 + uint32_t(s.aeBias);
    }
    s.atFault = s;
    s.liveBus = s.bus;
    s.bus = kMutedBus;
}

namespace {

// The address error raised, taken once the handler has returned; a double
// fault halts.
void TakeFault(Core& s)
{
    Unwind(s);
    if (s.flow)
        s.flow->Written[0] = s.flow->Written[1] = 0;  // the muted write's, taken by no one
    s.recheck = true;
    s.tracePending = false;
    if (!s.doubleFault)
        AddressErrorException(s, s.fault);
    if (s.faulted) {
        Unwind(s);
        s.inGroup0 = false;
        s.halted = true;
    }
}

}  // namespace

// The address of the next instruction: IR's, or past STOP's immediate word
// while stopped (the queue is refilled on waking).
uint32_t NextInstruction(const Core& s) { return s.stopped ? s.pc : s.pc - 4; }

Cpu::Cpu(const Bus& bus) : core_(std::make_unique<Core>()), cycles_(&core_->cycles)
{
    core_->bus = bus;
    core_->table = TheDecodeTable().handlers;
}
Cpu::Cpu(const Bus& bus, Flow* flow) : Cpu(bus)
{
    if (!flow)
        return;
    const DecodeTable& table = tracked::TheDecodeTable();
    core_->table = table.handlers;
    core_->groups = table.groups;
    core_->flow = flow;
}
Cpu::~Cpu() = default;

void Cpu::Reset()
{
    Core& s = *core_;
    s.stopped = s.halted = false;
    s.trace = false;
    s.supervisor = true;
    s.mask = 7;
    s.nmiPending = false;
    s.tracePending = false;
    s.recheck = true;
    Idle(s, 16);
    uint32_t ssp = Read<4>(s, 0, FunctionCode::SupervisorProgram);
    uint32_t pc = Read<4>(s, 4, FunctionCode::SupervisorProgram);
    s.a[7] = ssp;
    JumpTo(s, pc);
    if (s.faulted) {
        Unwind(s);
        s.halted = true;
    }
}

void Cpu::SetRegisters(const Registers& r)
{
    SetRegistersWithPrefetch(r, 0, 0);
    Core& s = *core_;
    FunctionCode fc = ProgramSpace(s);
    uint32_t pc = r.Pc & 0xFFFFFE;
    s.ir = s.bus.ReadWord(s.bus.Context, pc & 0xFFFFFF, fc);
    s.irc = s.bus.ReadWord(s.bus.Context, (pc + 2) & 0xFFFFFF, fc);
    s.pc = r.Stopped ? r.Pc : r.Pc + 4;
}

void Cpu::SetRegistersWithPrefetch(const Registers& r, uint16_t ir, uint16_t irc)
{
    Core& s = *core_;
    // A7 is the stack pointer in use; the other one comes from Usp or Ssp.
    for (int i = 0; i < 8; ++i) {
        s.d[i] = r.D[i];
        s.a[i] = r.A[i];
    }
    s.supervisor = r.Sr & 0x2000;
    s.otherSp = s.supervisor ? r.Usp : r.Ssp;
    SetCcr(s, r.Sr);
    s.mask = (r.Sr >> 8) & 7;
    s.trace = r.Sr & 0x8000;
    s.pc = r.Pc;
    s.ir = ir;
    s.irc = irc;
    s.stopped = r.Stopped;
    s.halted = r.Halted;
    s.tracePending = false;
    s.recheck = true;
}

uint32_t Cpu::NextPc() const { return NextInstruction(*core_); }

Registers Cpu::GetRegisters() const
{
    const Core& s = *core_;
    Registers r;
    for (int i = 0; i < 8; ++i) {
        r.D[i] = s.d[i];
        r.A[i] = s.a[i];
    }
    r.Usp = s.supervisor ? s.otherSp : s.a[7];
    r.Ssp = s.supervisor ? s.a[7] : s.otherSp;
    r.Pc = NextInstruction(s);
    r.Sr = GetSr(s);
    r.Stopped = s.stopped;
    r.Halted = s.halted;
    return r;
}

void Cpu::SetInterruptLevel(int level)
{
    Core& s = *core_;
    level &= 7;
    if (level == 7 && s.ipl != 7)
        s.nmiPending = true;
    s.ipl = level;
    s.recheck = true;
}

int64_t Cpu::InstructionStartCycles() const { return core_->startCycles; }

uint16_t Cpu::Opcode() const { return core_->opcode; }

namespace {

// Each opcode run once from PC 0x1000 in supervisor mode, every register,
// extension word and operand 0 (an illegal one: its exception).
std::array<uint8_t, 0x10000> MeasureOpcodes()
{
    struct Sandbox {
        uint16_t opcode = 0;
    } box;
    Bus bus;
    bus.Context = &box;
    bus.ReadByte = [](void*, uint32_t, FunctionCode) -> uint8_t { return 0; };
    bus.ReadWord = [](void* c, uint32_t a, FunctionCode) -> uint16_t {
        return a == 0x1000 ? static_cast<Sandbox*>(c)->opcode : 0;
    };
    bus.WriteByte = [](void*, uint32_t, uint8_t, FunctionCode) {};
    bus.WriteWord = [](void*, uint32_t, uint16_t, FunctionCode) {};
    Cpu cpu(bus);
    std::array<uint8_t, 0x10000> cycles{};
    for (uint32_t op = 0; op < 0x10000; ++op) {
        box.opcode = static_cast<uint16_t>(op);
        Registers r;
        r.Pc = 0x1000;
        r.Sr = 0x2700;
        r.Ssp = 0x8000;
        cpu.SetRegisters(r);
        cycles[op] = static_cast<uint8_t>(std::min(cpu.Step(), 255));
    }
    return cycles;
}

}  // namespace

int OpcodeCycles(uint16_t opcode)
{
    static const std::array<uint8_t, 0x10000> table = MeasureOpcodes();
    return table[opcode];
}

void Cpu::ReturnAfterInstruction()
{
    core_->returnAfter = true;
    core_->recheck = true;
}

uint32_t Cpu::InstructionAddress() const { return (core_->opcodePc - 4) & 0xFFFFFF; }

namespace {

// Level 7 is taken on its edge whatever the mask; levels 1-6 while above
// the mask (SR bits 10-8).
int PendingInterrupt(const Core& s)
{
    if (s.nmiPending)
        return 7;
    return s.ipl > s.mask ? s.ipl : 0;
}

// IR becomes the instruction executed; the address error's PC is its own.
// The tracked core starts it with nothing read.
template <bool Follow> inline void Decode(Core& s)
{
    s.opcode = s.ir;
    s.opcodePc = s.pc;
    s.aeBias = 0;
    s.aeFixed = false;
    if constexpr (Follow) {
        s.in[0] = s.in[1] = s.in[2] = s.in[3] = 0;
        s.joinAll = s.groups[s.opcode] != Group::Move && s.groups[s.opcode] != Group::Logic;
        s.flow->Written[0] = s.flow->Written[1] = 0;
    }
    if (s.bus.InstructionStart && (!s.bus.StartDue || s.cycles >= *s.bus.StartDue))
        s.bus.InstructionStart(s.bus.Context, s.opcode);
    s.startCycles = s.cycles;
}

// Nothing but the next instruction to do: T clear (so no trace follows it),
// no interrupt above the mask, no edge on level 7, not stopped or halted.
inline bool Quiet(const Core& s)
{
    return !(s.trace | s.tracePending | s.nmiPending | s.stopped | s.halted) && s.ipl <= s.mask;
}

// Anything else: the trace exception, an interrupt, STOP, an instruction
// with T set.
template <bool Follow> void Dispatch(Core& s)
{
    // The exception frames below are of values made up: no write's tags
    // left over (one to a port that keeps none).
    if constexpr (Follow)
        s.flow->Written[0] = s.flow->Written[1] = 0;
    // Trace: after an instruction that began with T set (SR bit 15), taken
    // before the next instruction and before an interrupt.
    if (s.tracePending) {
        s.tracePending = false;
        uint32_t pc = NextInstruction(s);
        s.stopped = false;
        Idle(s, 4);
        Exception(s, VecTrace, pc);
        return;
    }
    if (int level = PendingInterrupt(s)) {
        if (level == 7)
            s.nmiPending = false;
        InterruptException(s, level);
        return;
    }
    if (s.stopped) {
        Idle(s, 4);
        return;
    }
    s.traceArmed = s.trace;
    Decode<Follow>(s);
    s.table[s.opcode](s);
    s.tracePending = s.traceArmed;
}

// One instruction or exception sequence, and the address error it raised.
template <bool Follow> inline void Execute(Core& s)
{
    if (Quiet(s)) [[likely]] {
        Decode<Follow>(s);
        s.table[s.opcode](s);
    } else {
        Dispatch<Follow>(s);
    }
    if (s.faulted) [[unlikely]]
        TakeFault(s);
}

template <bool Follow> int64_t RunFor(Core& s, int64_t cycles)
{
    int64_t start = s.cycles, end = start + cycles;
    while (s.cycles < end) {
        if (s.returnAfter) [[unlikely]] {
            s.returnAfter = false;
            break;
        }
        // Stopped or halted with nothing to wake it: the rest is idle.
        if (s.halted || (s.stopped && !s.tracePending && !PendingInterrupt(s))) {
            s.cycles = end;
            break;
        }
        if (!Quiet(s)) {
            Execute<Follow>(s);
            continue;
        }
        // Plain instructions until one may have changed that.
        s.recheck = false;
        do {
            Decode<Follow>(s);
            s.table[s.opcode](s);
            if (s.faulted) [[unlikely]]
                TakeFault(s);
        } while (s.cycles < end && !s.recheck);
    }
    s.returnAfter = false;
    return s.cycles - start;
}

}  // namespace

int Cpu::Step()
{
    Core& s = *core_;
    int64_t start = s.cycles;
    if (s.halted) {
        Idle(s, 4);
        return 4;
    }
    if (s.flow)
        Execute<true>(s);
    else
        Execute<false>(s);
    s.returnAfter = false;
    return int(s.cycles - start);
}

int64_t Cpu::Run(int64_t cycles) { return core_->flow ? RunFor<true>(*core_, cycles) : RunFor<false>(*core_, cycles); }

}  // namespace m68k
