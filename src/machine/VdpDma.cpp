// DMA: 68000 memory to VRAM, CRAM or VSRAM, VRAM fill and VRAM copy, each at
// the chip's rate for the line it runs in.
#include "machine/VdpPorts.h"

#include <algorithm>
#include <limits>

namespace machine {

namespace {

// Quirk: a memory DMA's source counts within its 128 KiB; bits 23-17 stay.
constexpr uint32_t NextSource(uint32_t source) { return (source & 0xFE0000) | ((source + 2) & 0x1FFFF); }

}  // namespace

void VdpPorts::StartDma()
{
    const vdp::VdpRegisters& r = state_.Regs;
    const uint32_t length = DmaUnits(r.DmaLength);
    Change logged{static_cast<int16_t>(line_), ChangeKind::Dma, DmaKind::MemoryToVram, in_.Address, 0, 0, length};
    dma_ = {};
    dma_.Clock = Now();
    int64_t held = 0;
    if (origins_)
        origins_->DmaStart(
            r.DmaType & 2 ? (r.DmaType == 2 ? origins::How::Fill : origins::How::Copy) : origins::How::RomDma, line_);
    // reg 23 bits 7-6: 0x memory to VDP, 10 VRAM fill, 11 VRAM copy
    if ((r.DmaType & 2) == 0) {
        switch (in_.Code & command::Target) {
        case command::VramWrite: dma_.Kind = DmaKind::MemoryToVram; break;
        case command::CramWrite: dma_.Kind = DmaKind::MemoryToCram; break;
        case command::VsramWrite: dma_.Kind = DmaKind::MemoryToVsram; break;
        default: return;  // a read command: nothing moves
        }
        dma_.Source = (r.DmaSource << 1) & 0xFFFFFE;
        dma_.Remaining = dma_.Unwritten = length;
        ReadDmaSource();
        // The 68000 gives up its bus until the transfer ends.
        Dma count = dma_;
        held = Advance(count, std::numeric_limits<int64_t>::max(), false) - dma_.Clock;
        busHold_ += held;
        // Genesis Plus GX sets the 68000's clock at each stretch's end: one
        // past the first leaves it at the transfer's end, the rest of the
        // instruction's cycles lost.
        holdEndsInstruction_ = dma_.Clock + held > StretchEnd();
    } else if (r.DmaType == 2) {
        dma_.Kind = DmaKind::Fill;
        in_.FillPending = true;  // it starts with the next data-port write
    } else {
        dma_.Kind = DmaKind::Copy;
        dma_.Source = r.DmaSource & 0xFFFF;  // reg 22:21, a VRAM byte address
        dma_.Remaining = dma_.Unwritten = length;
    }
    logged.Dma = dma_.Kind;
    logged.Source = dma_.Kind == DmaKind::Fill ? 0 : dma_.Source;
    if (log_)
        log_->Add(logged);
    if (watcher_) [[unlikely]] {
        watchedDma_ = {dma_.Kind, logged.Source, in_.Address, length, held};
        watcher_->DmaStart(Here(), watchedDma_);
        if (held > 0)
            watcher_->Held(Here(), Hold::Dma, held);
    }
}

void VdpPorts::ReadDmaSource()
{
    dmaWords_.resize(dma_.Remaining);
    dmaNext_ = 0;
    uint32_t source = dma_.Source;
    for (uint16_t& word : dmaWords_) {
        word = memory_.ReadWord ? memory_.ReadWord(memory_.Context, source) : 0;
        if (origins_)
            origins_->DmaRead(source);
        source = NextSource(source);
    }
}

void VdpPorts::StepDma()
{
    inDma_ = true;
    if (origins_)
        origins_->DmaUnit();
    switch (dma_.Kind) {
    case DmaKind::MemoryToVram:
    case DmaKind::MemoryToCram:
    case DmaKind::MemoryToVsram: {
        const uint16_t word = dmaNext_ < dmaWords_.size() ? dmaWords_[dmaNext_++] : 0;
        WriteMemory(word);
        dma_.Source = NextSource(dma_.Source);
        break;
    }
    case DmaKind::Fill:
        // VRAM fill writes the data word's high byte at each address (A0 flipped).
        if ((in_.Code & command::Target) == command::VramWrite) {
            WriteVram(in_.Address ^ 1, static_cast<uint8_t>(dma_.FillValue >> 8));
            if (origins_)
                origins_->VramByte(in_.Address ^ 1);
            AdvanceAddress();
        } else {
            WriteMemory(dma_.FillValue);
        }
        break;
    case DmaKind::Copy:
        WriteVram(in_.Address, state_.VramByte(dma_.Source));
        if (origins_)
            origins_->VramCopy(in_.Address, dma_.Source);
        dma_.Source = (dma_.Source + 1) & 0xFFFF;
        AdvanceAddress();
        break;
    }
    inDma_ = false;
    if (--dma_.Unwritten == 0) {
        // The length counts down to 0 and the source registers count on.
        std::array<uint8_t, 24> raw = state_.Regs.Raw;
        const uint32_t source = dma_.Kind == DmaKind::Copy ? dma_.Source : dma_.Source >> 1;
        raw[19] = raw[20] = 0;
        raw[21] = static_cast<uint8_t>(source);
        raw[22] = static_cast<uint8_t>(source >> 8);
        state_.Regs = vdp::DecodeRegisters(raw);
    }
}

int64_t VdpPorts::Advance(Dma& dma, int64_t until, bool apply)
{
    const bool h40 = state_.Regs.H40;
    const int64_t perUnit = ClocksPerLine;
    const int lines = LinesPerFrame(pal_);
    while (dma.Remaining > 0 && dma.Clock <= until) {
        const int64_t k = (dma.Clock - lineStart_) / ClocksPerLine;
        const int line = static_cast<int>((line_ + k) % lines);
        const int64_t lineEnd = lineStart_ + (k + 1) * ClocksPerLine;
        const int64_t end = std::min(until, lineEnd);
        const int64_t rate = UnitsPerLine(RateOf(dma.Kind), InBlank(line), h40);
        // Each line is a stretch of its own, but the vertical blank is one.
        const bool stretchEnds = !BlankGoesOn((line + 1) % lines);
        if (dma.StretchBegins) {
            // Genesis Plus GX writes a stretch's units as it begins.
            dma.StretchBegins = false;
            if (apply) {
                int64_t stretchEnd = lineEnd;
                for (int l = line; BlankGoesOn((l + 1) % lines); l = (l + 1) % lines)
                    stretchEnd += ClocksPerLine;
                const int64_t units = std::min<int64_t>(dma_.Unwritten, rate * (stretchEnd - dma.Clock) / perUnit);
                for (int64_t i = 0; i < units; ++i)
                    StepDma();
            }
        }
        if (dma.Clock == until)
            break;
        const int64_t owed = perUnit * dma.Remaining - dma.Credit;
        const int64_t room = rate * (lineEnd - dma.Clock);
        // A stretch with room for a unit more than is left ends the DMA at
        // the clock its last unit's share rounds down to; with room for just
        // those left, at the stretch's end.
        int64_t at = -1;
        if (room >= owed + (stretchEnds ? perUnit : 0))
            at = dma.Clock + owed / rate;
        else if (stretchEnds && room >= owed)
            at = lineEnd;
        if (at >= 0 && at <= until) {
            if (apply)
                while (dma_.Unwritten > 0)
                    StepDma();
            dma.Remaining = 0;
            dma.Credit = 0;
            dma.Clock = at;
            return at;
        }
        dma.Credit += rate * (end - dma.Clock);
        for (; dma.Credit >= perUnit && dma.Remaining > 1; dma.Credit -= perUnit)
            --dma.Remaining;
        dma.Clock = end;
        // What a stretch left short of a whole unit is lost at its end.
        if (end == lineEnd && stretchEnds) {
            dma.Credit = 0;
            dma.StretchBegins = true;
        }
    }
    return dma.Clock;
}

void VdpPorts::RunDma(int64_t until)
{
    if (dma_.Remaining == 0)
        return;
    const int64_t end = Advance(dma_, until, true);
    if (watcher_ && dma_.Remaining == 0) [[unlikely]]
        watcher_->DmaEnd(WhereAt(end), watchedDma_);
}

}  // namespace machine
