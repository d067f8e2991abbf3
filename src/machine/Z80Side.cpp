#include "machine/Z80Side.h"

#include "machine/Map.h"

#include <algorithm>
#include <cstdint>

namespace machine {

namespace {

constexpr uint16_t YmStart = 0x4000, BankStart = 0x6000, VdpPage = 0x7F, WindowStart = 0x8000;
constexpr uint32_t VdpBase = 0xC00000;  // 0x7F00-0x7FFF reach 0xC00000-0xC000FF

int64_t NextZ80Cycle(int64_t clock) { return (clock + Z80Divider - 1) / Z80Divider * Z80Divider; }
int TStatesTo(int64_t from, int64_t until) { return static_cast<int>((until - from + Z80Divider - 1) / Z80Divider); }

// Running ahead: how far one run may go (the least after a taking back,
// a third of a line more on each run the 68000 catches up with), and how long it waits
// after one that met an access it may not make (doubled each time).
constexpr int64_t AheadLimitMin = ClocksPerLine / 3, AheadLimitMax = 32 * ClocksPerLine;
constexpr int64_t AheadBackoffMin = 8 * ClocksPerLine, AheadBackoffMax = 256 * ClocksPerLine;
// Idle loops: the instructions one try steps through, and the wait after a
// try that found none (doubled each time).
constexpr int ProbeSteps = 48;
constexpr int64_t ProbeGapMin = 256 * Z80Divider, ProbeGapMax = 65536 * Z80Divider;
constexpr int64_t Never = INT64_MAX;

// The VDP's ports through 0x7F00-0x7FFF: it answers where bits 7-5 are 0;
// 0x10-0x1F (the PSG and the test registers) read 0 and take writes that
// change nothing the 68000 sees, and so does a write to 0x08-0x0F (the HV
// counter).
bool VdpPortSeen(uint8_t port, bool write) { return (port & 0xE0) == 0 && port < (write ? 0x08 : 0x10); }

}  // namespace

Z80Side::Z80Side(Map& map)
    : map_(map), cpu_(z80::Bus{
                     .Context = this,
                     .Read = [](void* c, uint16_t a) { return static_cast<Z80Side*>(c)->Read(a); },
                     .Write = [](void* c, uint16_t a, uint8_t v) { static_cast<Z80Side*>(c)->Write(a, v); },
                     // No I/O devices answer the Z80's ports on the Mega Drive.
                     .In = [](void*, uint16_t) -> uint8_t { return 0xFF; },
                     .Out = [](void*, uint16_t, uint8_t) {},
                     // Its own RAM, the most frequent read, without a call.
                     .Direct = ram_.data(),
                     .DirectMask = 0x1FFF,
                     .DirectEnd = YmStart,
                 })
{
    ym_.Reset(0);
}

void Z80Side::HoldAt(int64_t clock) { origin_ = NextZ80Cycle(clock) - cpu_.Cycles() * Z80Divider; }

void Z80Side::Restore(bool busRequested, bool resetReleased, int64_t clock)
{
    busRequested_ = busRequested;
    resetReleased_ = resetReleased;
    HoldAt(clock);
}

Where Z80Side::Here() const
{
    Where w = map_.WhereAt(Clock());
    w.Pc = pc_;
    w.Z80 = true;
    return w;
}

// An instruction at a time; an interrupt taken in IM 1 (or IM 0 with the
// bus's 0xFF, RST 38h) shows as IFF1 cleared and the PC at 0x0038.
void Z80Side::RunWatched(int64_t until)
{
    constexpr uint16_t InterruptVector = 0x0038;
    while (Clock() < until) {
        const z80::Registers before = cpu_.GetRegisters();
        pc_ = before.pc;
        cpu_.Step();
        if (interrupt_ && before.iff1 && !before.ei) {
            const z80::Registers after = cpu_.GetRegisters();
            if (!after.iff1 && after.pc == InterruptVector && before.im != 2)
                watcher_->Taken(Here(), Interrupt::Z80, 0);
        }
    }
}

void Z80Side::RunTo(int64_t until)
{
    if (!Running()) {
        // Held off its bus or in reset: its time passes without it.
        if (Clock() < until)
            HoldAt(until);
        return;
    }
    if (ahead_) {
        if (Clock() >= until)
            return;
        // The 68000 has passed all it ran ahead.
        Commit();
    }
    if (watcher_) [[unlikely]] {
        RunWatched(until);
        return;
    }
    Execute(until);
}

void Z80Side::Execute(int64_t until)
{
    runTarget_ = until;
    while (Clock() < until && !spoiled_) {
        if (Clock() >= nextProbe_) {
            SkipIdleLoop(until);
            continue;
        }
        cpu_.Run(TStatesTo(Clock(), std::min(until, nextProbe_)));
    }
}

void Z80Side::SkipIdleLoop(int64_t until)
{
    cpu_.MarkLoop();
    probing_ = true;
    touched_ = false;
    ymSteadyUntil_ = Never;
    bool looped = false;
    for (int i = 0; i < ProbeSteps && Clock() < until && !touched_ && !spoiled_ && !looped; ++i) {
        cpu_.Step();
        looped = !touched_ && cpu_.Looped();
    }
    probing_ = false;
    if (!looped) {
        nextProbe_ = Clock() + probeGap_;
        probeGap_ = std::clamp(probeGap_ * 2, ProbeGapMin, ProbeGapMax);
        return;
    }
    // The next passes read what this one read while the YM2612's status
    // holds: each that ends by then (and by until) is spent at once.
    const int64_t pass = cpu_.LoopTStates() * Z80Divider;
    const int64_t bound = std::min(until, ymSteadyUntil_);
    if (bound > Clock())
        cpu_.RepeatLoop((bound - Clock()) / pass);
    nextProbe_ = Clock();
    probeGap_ = ProbeGapMin;
}

void Z80Side::RunAhead(int64_t now, int64_t horizon)
{
    // With origins tracked or the Z80 watched, its accesses are told as
    // they come.
    if (!Running() || ahead_ || origins_ || watcher_ || now < noAheadBefore_)
        return;
    horizon = std::min(horizon, now + aheadLimit_);
    if (Clock() >= horizon)
        return;
    Keep();
    Execute(horizon);
    if (!spoiled_)
        return;
    GoBack();
    noAheadBefore_ = now + aheadBackoff_;
    aheadBackoff_ = std::min(aheadBackoff_ * 2, AheadBackoffMax);
}

void Z80Side::Keep()
{
    cpu_.Keep();
    kept_ = {ym_, bank_, origin_, runTarget_};
    undoCount_ = 0;
    ahead_ = true;
}

void Z80Side::GoBack()
{
    cpu_.GoBack();
    while (undoCount_ > 0) {
        const auto& [address, value] = undo_[--undoCount_];
        ram_[address] = value;
    }
    ym_ = kept_.Ym;
    bank_ = kept_.Bank;
    origin_ = kept_.Origin;
    runTarget_ = kept_.RunTarget;
    ahead_ = spoiled_ = false;
    aheadLimit_ = AheadLimitMin;
}

void Z80Side::Commit()
{
    ahead_ = false;
    undoCount_ = 0;
    aheadLimit_ = std::min(aheadLimit_ + AheadLimitMin, AheadLimitMax);
    aheadBackoff_ = AheadBackoffMin;
}

void Z80Side::Settle(int64_t clock)
{
    // Ahead past the point a plain run would stop at: taken back and run
    // again to it.
    if (ahead_ && clock < runTarget_ && clock < Clock())
        GoBack();
    else if (ahead_)
        Commit();
    RunTo(clock);
}

bool Z80Side::Seen()
{
    touched_ = true;
    if (!ahead_)
        return false;
    spoiled_ = true;
    cpu_.StopRun();
    return true;
}

void Z80Side::Touch(uint16_t address, uint8_t value)
{
    address &= 0x1FFF;
    if (ram_[address] == value)
        return;
    touched_ = true;
    if (!ahead_)
        return;
    if (undoCount_ == UndoCapacity) {
        Seen();
        return;
    }
    undo_[undoCount_++] = {address, ram_[address]};
}

void Z80Side::SetInterrupt(bool asserted, int64_t clock)
{
    Settle(clock);
    interrupt_ = asserted;
    cpu_.SetInterruptLine(asserted, 0xFF);
    if (asserted && watcher_) [[unlikely]]
        watcher_->Raised(Here(), Interrupt::Z80, 0);
}

void Z80Side::WriteBusRequest(bool requested, int64_t clock)
{
    if (requested == busRequested_)
        return;
    Settle(clock);
    busRequested_ = requested;
    // Given its bus back, the Z80 goes on at its next cycle.
    HoldAt(clock);
}

void Z80Side::WriteReset(bool released, int64_t clock)
{
    if (released == resetReleased_)
        return;
    Settle(clock);
    resetReleased_ = released;
    HoldAt(clock);
    // The reset line goes to the YM2612 too.
    ym_.Reset(clock);
    if (released)
        cpu_.Reset();
}

uint8_t Z80Side::Read68k(uint16_t address, int64_t clock)
{
    if (address < YmStart)
        return ram_[address & 0x1FFF];
    if (address < BankStart)
        return ym_.Read(address & 3, clock);
    return 0xFF;  // the bank register, the VDP and the window answer nothing from this side
}

void Z80Side::Write68k(uint16_t address, uint8_t value, int64_t clock)
{
    if (address < YmStart) {
        ram_[address & 0x1FFF] = value;
        if (origins_)
            origins_->Z80RamWrite(address, value);
    } else if (address < BankStart)
        ym_.Write(address & 3, value, clock);
    else if ((address >> 8) == (BankStart >> 8))
        ShiftBank(value);
}

uint8_t Z80Side::Read(uint16_t address)
{
    if (address < YmStart)
        return ram_[address & 0x1FFF];
    if (address < BankStart) {
        // An idle loop may poll it while its status holds.
        if (probing_ && ymSteadyUntil_ == Never)
            ymSteadyUntil_ = ym_.StatusSteadyUntil(Clock());
        const uint8_t status = ym_.Read(address & 3, Clock());
        if (watcher_) [[unlikely]]
            watcher_->YmRead(Here(), address & 3, status);
        return status;
    }
    if (address < WindowStart) {
        if ((address >> 8) != VdpPage)
            return 0xFF;
        if (VdpPortSeen(static_cast<uint8_t>(address), false) && Seen())
            return 0xFF;
        cpu_.AddWaitStates(Z80WindowWaitStates);
        return map_.ReadForZ80(VdpBase | (address & 0xFF));
    }
    const uint32_t target = bank_ | (address & 0x7FFF);
    if (!map_.RomFixed(target) && Seen())
        return 0xFF;
    cpu_.AddWaitStates(Z80WindowWaitStates);
    const uint8_t value = map_.ReadForZ80(target);
    if (watcher_) [[unlikely]]
        watcher_->Z80Window(Here(), target, value, false);
    return value;
}

void Z80Side::Write(uint16_t address, uint8_t value)
{
    if (address < YmStart) {
        // Told to the origins tracker, a write is seen from outside.
        if (origins_ && Seen())
            return;
        Touch(address, value);
        ram_[address & 0x1FFF] = value;
        if (origins_)
            origins_->Z80RamWrittenByZ80(address);
        return;
    }
    // The YM2612 and the bank register are the Z80 side's own (kept when
    // running ahead).
    if (address < BankStart) {
        touched_ = true;
        if (watcher_) [[unlikely]]
            watcher_->YmWrite(Here(), address & 3, value);
        ym_.Write(address & 3, value, Clock());
        return;
    }
    if (address < WindowStart) {
        if ((address >> 8) == (BankStart >> 8)) {
            touched_ = true;
            ShiftBank(value);
            if (watcher_) [[unlikely]]
                watcher_->Z80Bank(Here(), bank_, value);
        } else if ((address >> 8) == VdpPage) {
            if (VdpPortSeen(static_cast<uint8_t>(address), true) && Seen())
                return;
            cpu_.AddWaitStates(Z80WindowWaitStates);
            map_.WriteForZ80(VdpBase | (address & 0xFF), value);
        }
        return;
    }
    const uint32_t target = bank_ | (address & 0x7FFF);
    if (!map_.RomFixed(target) && Seen())
        return;
    cpu_.AddWaitStates(Z80WindowWaitStates);
    if (watcher_) [[unlikely]]
        watcher_->Z80Window(Here(), target, value, true);
    map_.WriteForZ80(target, value);
}

}  // namespace machine
