#include "machine/VdpPorts.h"

#include <algorithm>

namespace machine {

const char* Name(DmaKind kind)
{
    switch (kind) {
    case DmaKind::MemoryToVram: return "68000 to VRAM";
    case DmaKind::MemoryToCram: return "68000 to CRAM";
    case DmaKind::MemoryToVsram: return "68000 to VSRAM";
    case DmaKind::Fill: return "VRAM fill";
    case DmaKind::Copy: return "VRAM copy";
    }
    return "?";
}

const char* Name(ChangeKind kind)
{
    switch (kind) {
    case ChangeKind::Register: return "register";
    case ChangeKind::Cram: return "CRAM";
    case ChangeKind::Vsram: return "VSRAM";
    case ChangeKind::HScroll: return "H-scroll table";
    case ChangeKind::HInt: return "H-interrupt";
    case ChangeKind::VInt: return "V-interrupt";
    case ChangeKind::Dma: return "DMA";
    case ChangeKind::Halted: return "68000 halted";
    }
    return "?";
}

VdpPorts::VdpPorts(vdp::VdpState& state, bool pal) : state_(state), pal_(pal) {}

void VdpPorts::Attach(ClockSource clock, DmaSource memory, ChangeLog* log)
{
    clock_ = clock;
    memory_ = memory;
    log_ = log;
}

Where VdpPorts::WhereAt(int64_t clock) const
{
    Where w = locator_.Here ? locator_.Here(locator_.Context) : Where{};
    const int64_t into = std::max<int64_t>(clock - lineStart_, 0);
    w.Line = static_cast<int>((line_ + into / ClocksPerLine) % LinesPerFrame(pal_));
    w.Clock = static_cast<int>(into % ClocksPerLine);
    w.At = clock;
    return w;
}

Where VdpPorts::Here() const
{
    Where w = locator_.Here ? locator_.Here(locator_.Context) : Where{};
    w.Line = line_;
    w.Clock = ClockInLine();
    w.At = Now();
    return w;
}

int64_t VdpPorts::Now() const
{
    if (accessClock_ >= 0)
        return accessClock_;
    return clock_.Now ? clock_.Now(clock_.Context) : lineStart_;
}

int VdpPorts::ClockInLine() const
{
    return static_cast<int>(std::clamp<int64_t>(Now() - lineStart_, 0, ClocksPerLine - 1));
}

// The vertical blank runs from the first line after the active ones to the
// frame's last line, which is not in it: the chip readies the first active
// line there (status bit 3 clear, DMA and FIFO at the display's rate). A
// Mode 4 frame (reg 1 bit 2 clear as it began) shows 192 lines: its blank
// covers the lines that would be Mode 5's last 32 active ones too.
bool VdpPorts::InBlank(int line) const
{
    if (!state_.Regs.DisplayOn)
        return true;
    const int counted = CounterLineOf(line);
    const int active = mode4Frame_ ? Mode4ActiveLines : ActiveLineCount();
    return counted >= active && counted < LinesPerFrame(pal_) - 1;
}

bool VdpPorts::BlankGoesOn(int line) const
{
    const int counted = CounterLineOf(line);
    const int active = mode4Frame_ ? Mode4ActiveLines : ActiveLineCount();
    return counted > active && counted < LinesPerFrame(pal_) - 1;
}

void VdpPorts::Log(ChangeKind kind, uint32_t address, uint32_t value)
{
    if (log_ && !inDma_)
        log_->Add({static_cast<int16_t>(line_), kind, DmaKind::MemoryToVram, address, value, 0, 0});
}

void VdpPorts::WriteControl(uint16_t word)
{
    CatchUp();
    if (!in_.Pending) {
        // 100R RRRR DDDD DDDD: a register write
        if ((word & 0xC000) == 0x8000) {
            WatchPort(PortAccess::Register, 0, (word >> 8) & 0x1F, word & 0xFF);
            WriteRegister((word >> 8) & 0x1F, static_cast<uint8_t>(word));
            return;
        }
        // CD1 CD0 A13-A0: the first word of a command
        in_.Pending = true;
        in_.Code = static_cast<uint8_t>((in_.Code & 0x3C) | (word >> 14));
        in_.Address = (in_.Address & 0x1C000) | (word & 0x3FFF);
        return;
    }
    // 0000 0000 CD5-CD2 00 A16-A14: the second word
    in_.Pending = false;
    in_.CommandKnown = true;
    in_.Code = static_cast<uint8_t>((in_.Code & 0x03) | ((word >> 2) & 0x3C));
    in_.Address = (in_.Address & 0x3FFF) | (static_cast<uint32_t>(word & 7) << 14);
    WatchPort(PortAccess::Command, 0, in_.Address, in_.Code);
    if ((in_.Code & command::Dma) && state_.Regs.DmaEnabled)
        StartDma();
}

void VdpPorts::WriteRegister(int number, uint8_t value)
{
    // Mode 4 (reg 1 bit 2 clear) reaches registers 0-10 only; there are 24.
    if (number > 23 || (!state_.Regs.Mode5 && number > 10))
        return;
    if (number == 1 || (number >= 2 && number <= 4) || number == 7)
        ++fetchChanges_;
    if (number == 5 || number == 12)
        ++spriteChanges_;
    // reg 0 bit 1 set: the HV counter stops where it stands.
    if (number == 0 && (value & 0x02) && !state_.Regs.HvCounterLatch)
        in_.HvLatch = LiveHv();
    const bool wasMode5 = state_.Regs.Mode5, wasOn = state_.Regs.DisplayOn;
    state_.Regs.Raw[static_cast<size_t>(number)] = value;
    state_.Regs = vdp::DecodeRegisters(state_.Regs.Raw);
    if (state_.Regs.DisplayOn != wasOn && displayChangeCount_ < displayChanges_.size())
        displayChanges_[displayChangeCount_++] = {ClockInLine(), state_.Regs.DisplayOn};
    if (!wasMode5 && state_.Regs.Mode5 && in_.ResetLatch) {
        in_.ResetLatch = false;
        if (state_.Regs.HvCounterLatch)
            in_.HvLatch = LiveHv();
    }
    Log(ChangeKind::Register, static_cast<uint32_t>(number), value);
}

void VdpPorts::WriteMemory(uint16_t word)
{
    const uint32_t a = in_.Address;
    switch (in_.Code & command::Target) {
    case command::VramWrite: {
        // Quirk: a word at an odd address lands with its bytes swapped.
        const uint32_t even = a & 0xFFFE;
        const uint8_t hi = static_cast<uint8_t>(word >> 8), lo = static_cast<uint8_t>(word);
        WriteVram(even, (a & 1) ? lo : hi);
        WriteVram(even + 1, (a & 1) ? hi : lo);
        if (origins_)
            origins_->VramWord(even, a & 1);
        const uint32_t table = state_.Regs.HScrollTable;
        if (even - table < 4u * static_cast<uint32_t>(ActiveLinesV30))
            Log(ChangeKind::HScroll, even, word);
        break;
    }
    case command::CramWrite:
        state_.Cram[(a >> 1) & 0x3F] = word & vdp::CramMask;
        if (origins_)
            origins_->CramWord(a >> 1);
        Log(ChangeKind::Cram, (a >> 1) & 0x3F, word & vdp::CramMask);
        break;
    case command::VsramWrite:
        // 40 words; writes past them are lost.
        if (((a >> 1) & 0x3F) < 40) {
            state_.Vsram[(a >> 1) & 0x3F] = word & vdp::VsramMask;
            if (origins_)
                origins_->VsramWord((a >> 1) & 0x3F);
            if (state_.Regs.VScroll == vdp::VScrollMode::TwoCell)
                ++fetchChanges_;
            Log(ChangeKind::Vsram, (a >> 1) & 0x3F, word & vdp::VsramMask);
        }
        break;
    default: break;  // a read command: the write is lost
    }
    AdvanceAddress();
}

void VdpPorts::WriteData(uint16_t word)
{
    CatchUp();
    in_.Pending = false;
    in_.UnknownCommandAccesses += !in_.CommandKnown;
    WatchPort(PortAccess::DataWrite, in_.Code & command::Target, in_.Address, word);
    if (origins_)
        origins_->PortWrite(line_, word);
    QueueFifoWrite();
    WriteMemory(word);
    if (in_.FillPending)
        StartFill(word);
}

void VdpPorts::StartFill(uint16_t word)
{
    // The fill's first write is the one just made; the high byte follows.
    in_.FillPending = false;
    dma_.FillValue = word;
    dma_.Credit = 0;
    dma_.Remaining = dma_.Unwritten = DmaUnits(state_.Regs.DmaLength);
    dma_.StretchBegins = true;
    const int64_t start = FillStart();
    dma_.Clock = start;
    if (start <= StretchEnd())
        return;
    const int64_t busy = dma_.Remaining * int64_t{ClocksPerLine} / FillRate();
    while (dma_.Unwritten > 0)
        StepDma();
    dma_.Remaining = 0;
    fillBusyUntil_ = start + busy;
    if (watcher_) [[unlikely]]
        watcher_->DmaEnd(Here(), watchedDma_);
}

// Quirk of Genesis Plus GX, not of the chip, kept so that runs stay
// frame for frame with it: it starts a fill two of its slots (at the line's
// rate) after the data-port write and counts the fill's first stretch from
// there: the rest of the line, or in the vertical blank the rest of the
// blank. Where that start lies past the stretch's end, the fill moves all its
// bytes at once, and status bit 1 (DMA busy) reads set for as long as they
// would take at that rate, or until the next frame's blank begins.
int VdpPorts::FillRate() const { return UnitsPerLine(FillDmaRate, InBlank(line_), state_.Regs.H40); }

int64_t VdpPorts::FillStart() const { return Now() + 2 * (ClocksPerLine / FillRate()); }

int64_t VdpPorts::StretchEnd() const
{
    const int lines = LinesPerFrame(pal_);
    const int counted = CounterLineOf(line_);
    const int active = mode4Frame_ ? Mode4ActiveLines : ActiveLineCount();
    const bool verticalBlank = counted >= active && counted < lines - 1;
    const int stretchLines = verticalBlank ? lines - 1 - counted : 1;
    return lineStart_ + int64_t{stretchLines} * ClocksPerLine;
}

void VdpPorts::DrainFifo(int64_t now)
{
    int left = 0;
    while (left < fifoCount_ && fifoLeaves_[static_cast<size_t>(left)] <= now)
        ++left;
    std::copy(fifoLeaves_.begin() + left, fifoLeaves_.begin() + fifoCount_, fifoLeaves_.begin());
    fifoCount_ -= left;
}

int64_t VdpPorts::SlotAfter(int64_t clock, int slots) const
{
    const bool h40 = state_.Regs.H40;
    const int16_t* table = h40 ? AccessSlotsH40.data() : AccessSlotsH32.data();
    const size_t count = h40 ? AccessSlotsH40.size() : AccessSlotsH32.size();
    for (int line = line_;; ++line) {
        const int64_t start = lineStart_ + int64_t{line - line_} * ClocksPerLine;
        if (InBlank(line % LinesPerFrame(pal_)))
            return std::max(start, clock);
        for (size_t i = 0; i < count; ++i)
            if (start + table[i] > clock && --slots == 0)
                return start + table[i];
    }
}

void VdpPorts::QueueFifoWrite()
{
    // In the blank nothing waits: an empty FIFO stays empty.
    if (fifoCount_ == 0 && InBlank(line_))
        return;
    int64_t now = Now();
    DrainFifo(now);
    if (InBlank(line_))
        return;
    if (fifoCount_ == FifoEntries) {
        // Full: the 68000 waits until the oldest entry is taken, there
        // on the 68000's cycles counted from the frame's start (Genesis Plus
        // GX).
        const int64_t sinceFrame = fifoLeaves_[0] - frameStart_;
        const int64_t resume = frameStart_ + (sinceFrame + M68kDivider - 1) / M68kDivider * M68kDivider;
        busHold_ += resume - now;
        if (watcher_) [[unlikely]]
            watcher_->Held(Here(), Hold::Fifo, resume - now);
        now = fifoLeaves_[0];
        DrainFifo(now);
    }
    const int64_t from = fifoCount_ ? std::max(now, fifoLeaves_[static_cast<size_t>(fifoCount_ - 1)]) : now;
    const int slots = (in_.Code & command::Target) == command::VramWrite ? 2 : 1;
    fifoLeaves_[static_cast<size_t>(fifoCount_++)] = SlotAfter(from, slots);
}

uint16_t VdpPorts::ReadData()
{
    CatchUp();
    in_.Pending = false;
    in_.UnknownCommandAccesses += !in_.CommandKnown;
    const uint32_t a = in_.Address;
    uint16_t value = 0;
    switch (in_.Code & command::Target) {
    case command::VramRead: value = state_.VramWord(a); break;
    case command::CramRead: value = state_.CramWord(a >> 1); break;
    case command::VsramRead: value = state_.VsramWord((a >> 1) & 0x3F); break;
    default: break;
    }
    WatchPort(PortAccess::DataRead, in_.Code & command::Target, a, value);
    AdvanceAddress();
    return value;
}

uint16_t VdpPorts::ReadStatus()
{
    // The clock stands still through the read: taken once.
    const int64_t now = Now();
    if (DmaBusy())
        RunDma(now);
    in_.Pending = false;
    if (fifoCount_ > 0)
        DrainFifo(now);
    uint16_t s = status::Fixed;
    if (fifoCount_ == 0)
        s |= status::FifoEmpty;
    if (fifoCount_ == FifoEntries)
        s |= status::FifoFull;
    if (in_.VIntPending)
        s |= status::VInt;
    if (in_.SpriteOverflow)
        s |= status::Overflow;
    if (in_.SpriteCollision)
        s |= status::Collision;
    if (in_.OddFrame)
        s |= status::OddFrame;
    if (InBlank(line_))
        s |= status::VBlank;
    if (now - lineStart_ < HBlankClocks)
        s |= status::HBlank;
    if (DmaBusy())
        s |= status::DmaBusy;
    if (pal_)
        s |= status::Pal;
    // Reading the status clears the sprite flags.
    in_.SpriteOverflow = in_.SpriteCollision = false;
    WatchPort(PortAccess::Status, 0, 0, s);
    return s;
}

int VdpPorts::CounterLineOf(int line) const
{
    if (!mode4Frame_)
        return line;
    const int lines = LinesPerFrame(pal_);
    return (line + lines - (ActiveLinesV28 - Mode4ActiveLines)) % lines;
}

uint16_t VdpPorts::ReadHv() const
{
    uint16_t hv = state_.Regs.HvCounterLatch ? in_.HvLatch : LiveHv();
    if (in_.ResetLatch && !state_.Regs.Mode5)
        hv = static_cast<uint16_t>((LiveHv() & 0xFF00) | (in_.HvLatch & 0xFF));
    if (watcher_) [[unlikely]]
        watcher_->Port(Here(), {PortAccess::Hv, 0, 0, hv});
    return hv;
}

uint16_t VdpPorts::LiveHv() const
{
    const vdp::VdpRegisters& r = state_.Regs;
    const uint8_t v = VCounterByte(CounterLine(), pal_, r.V30, static_cast<int>(r.Interlace), !r.Mode5);
    return static_cast<uint16_t>(v << 8 | HCounterByte(ClockInLine(), r.H40));
}

int64_t VdpPorts::TakeBusHold(bool* endsInstruction)
{
    const int64_t hold = busHold_;
    busHold_ = 0;
    if (endsInstruction)
        *endsInstruction = holdEndsInstruction_;
    holdEndsInstruction_ = false;
    return hold;
}

int VdpPorts::InterruptLevel() const
{
    if (in_.VIntPending && state_.Regs.VIntEnabled)
        return 6;
    if (in_.HIntPending && state_.Regs.HIntEnabled)
        return 4;
    return 0;
}

void VdpPorts::Acknowledge(int level)
{
    if (level == 6)
        in_.VIntPending = false;
    else if (level == 4)
        in_.HIntPending = false;
}

void VdpPorts::StartLine(int line, int64_t lineStart)
{
    RunDma(lineStart);
    if (line == ActiveLineCount())
        fillBusyUntil_ = 0;
    line_ = line;
    lineStart_ = lineStart;
    fetchChanges_ = 0;
    if (line <= ActiveLineCount()) {
        if (--in_.HIntCounter < 0) {
            in_.HIntCounter = state_.Regs.HIntCounter;
            in_.HIntPending = true;
            Log(ChangeKind::HInt, 0, 0);
            if (watcher_) [[unlikely]]
                watcher_->Raised(WhereAt(lineStart_), Interrupt::H, 4);
        }
    } else {
        in_.HIntCounter = state_.Regs.HIntCounter;
    }
}

void VdpPorts::RaiseVInt()
{
    in_.VIntPending = true;
    if (state_.Regs.Interlace != vdp::InterlaceMode::None)
        in_.OddFrame = !in_.OddFrame;
    Log(ChangeKind::VInt, 0, 0);
    if (watcher_) [[unlikely]]
        watcher_->Raised(WhereAt(lineStart_ + VIntDelayClocks(state_.Regs.H40)), Interrupt::V, 6);
}

}  // namespace machine
