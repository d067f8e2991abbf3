#include "origins/Origins.h"

#include <algorithm>
#include <functional>

namespace origins {

namespace {

// A memory DMA's source: the cartridge's 4 MiB, and work RAM mirrored from
// 0xE00000 (named by its 0xFF0000 address).
constexpr uint32_t RomArea = 0x400000, WorkRamStart = 0xE00000;

}  // namespace

const char* Name(How how)
{
    switch (how) {
    case How::State: return "state";
    case How::RomDma: return "rom-dma";
    case How::RamDma: return "ram-dma";
    case How::Cpu: return "cpu";
    case How::Fill: return "fill";
    case How::Copy: return "copy";
    case How::Made: return "made";
    }
    return "?";
}

void RangeSet::Add(Range range)
{
    std::array<Range, Limit + 1> all{};
    size_t n = 0;
    for (size_t i = 0; i < Count; ++i)
        all[n++] = Items[i];
    all[n++] = range;
    std::sort(all.begin(), all.begin() + static_cast<long>(n), [](Range a, Range b) { return a.First < b.First; });
    // Merge those that overlap or touch.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (kept > 0 && all[i].First <= all[kept - 1].Last + 1)
            all[kept - 1].Last = std::max(all[kept - 1].Last, all[i].Last);
        else
            all[kept++] = all[i];
    }
    if (kept > Limit) {
        // Join the two with the smallest gap between them.
        size_t best = 0;
        for (size_t i = 1; i + 1 < kept; ++i)
            if (all[i + 1].First - all[i].Last < all[best + 1].First - all[best].Last)
                best = i;
        all[best].Last = all[best + 1].Last;
        std::copy(all.begin() + static_cast<long>(best) + 2, all.begin() + static_cast<long>(kept),
                  all.begin() + static_cast<long>(best) + 1);
        --kept;
    }
    Items = {};
    std::copy(all.begin(), all.begin() + static_cast<long>(kept), Items.begin());
    Count = static_cast<uint8_t>(kept);
}

size_t Table::Hash::operator()(const Origin& o) const
{
    size_t h = std::hash<uint64_t>{}(uint64_t{o.Pc} << 32 | o.UnpackedBy);
    h ^= std::hash<uint64_t>{}(uint64_t(static_cast<uint32_t>(o.Frame)) << 32 | static_cast<uint32_t>(o.Line)) +
         0x9E3779B9 + (h << 6) + (h >> 2);
    h ^= static_cast<size_t>(o.Kind) + (static_cast<size_t>(o.Rom.Count) << 8);
    for (const Range& r : o.Rom.View())
        h = h * 31 + r.First * 7 + r.Last;
    return h;
}

Table::Table() { Intern(Origin{}); }

uint32_t Table::Intern(const Origin& origin)
{
    const auto [it, added] = ids_.try_emplace(origin, static_cast<uint32_t>(entries_.size()));
    if (added)
        entries_.push_back(origin);
    return it->second;
}

std::vector<uint32_t> Table::Keep(const std::vector<bool>& live)
{
    std::vector<uint32_t> remap(entries_.size(), 0);
    std::vector<Origin> kept;
    ids_.clear();
    for (size_t id = 0; id < entries_.size(); ++id)
        if (id == 0 || (id < live.size() && live[id])) {
            remap[id] = static_cast<uint32_t>(kept.size());
            ids_.emplace(entries_[id], remap[id]);
            kept.push_back(entries_[id]);
        }
    entries_ = std::move(kept);
    return remap;
}

Tracker::Tracker(size_t romSize, size_t compactAt)
    : romSize_(romSize), compactAt_(compactAt), ramPc_(0x10000, NoAddress), ramRom_(0x10000, NoAddress)
{}

uint32_t Tracker::Make(How kind, int line, uint32_t unpackedBy)
{
    if (table_.Size() >= compactAt_)
        Compact();
    Origin o;
    o.Kind = kind;
    o.Pc = Pc();
    o.Frame = frame_;
    o.Line = line;
    o.UnpackedBy = unpackedBy;
    return table_.Intern(o);
}

void Tracker::DataRead(uint32_t address, uint16_t value, int bytes)
{
    reads_[readNext_] = {Pc(), address & 0xFFFFFF, value, bytes};
    readNext_ = (readNext_ + 1) % reads_.size();
}

const Tracker::Read* Tracker::ReadOf(uint16_t value, int bytes, uint32_t pc) const
{
    for (size_t k = 1; k <= reads_.size(); ++k) {
        const Read& r = reads_[(readNext_ + reads_.size() - k) % reads_.size()];
        if (r.Pc == pc && r.Bytes == bytes && r.Value == value)
            return &r;
    }
    return nullptr;
}

uint32_t Tracker::FromOf(const Read& read, int i) const
{
    const uint32_t a = read.Address + static_cast<uint32_t>(i);
    if (a < RomArea)
        return a < romSize_ ? a : NoAddress;
    return a >= WorkRamStart ? 0xFF0000 | (a & 0xFFFF) : NoAddress;
}

uint32_t Tracker::RomOf(const Read& read, int i) const
{
    const uint32_t from = FromOf(read, i);
    if (from == NoAddress || from < RomArea)
        return from;
    return ramRom_[from & 0xFFFF];
}

void Tracker::PortWrite(int line, uint16_t word)
{
    current_ = Make(How::Cpu, line);
    from_ = rom_ = romLo_ = NoAddress;
    if (const Read* read = ReadOf(word, 2, Pc())) {
        from_ = FromOf(*read, 0);
        rom_ = RomOf(*read, 0);
        romLo_ = RomOf(*read, 1);
    }
}

void Tracker::DmaStart(How kind, int line)
{
    dmaId_ = Make(kind, line);
    dma_ = table_.At(dmaId_);
    ramDmaWriter_ = NoAddress;
    ramDmaId_ = 0;
    dmaWords_.clear();
    dmaNext_ = 0;
}

void Tracker::DmaRead(uint32_t source)
{
    source &= 0xFFFFFE;
    if (source < RomArea && source < romSize_) {
        dmaWords_.push_back({dmaId_, source, source, source + 1});
        return;
    }
    if (source < WorkRamStart) {
        Origin o = dma_;
        o.Kind = How::Made;
        dmaWords_.push_back({table_.Intern(o), NoAddress, NoAddress, NoAddress});
        return;
    }
    const uint32_t ram = source & 0xFFFF;
    // The origin names the code that last wrote the word's high byte.
    const uint32_t writer = ramPc_[ram];
    if (writer != ramDmaWriter_ || ramDmaId_ == 0) {
        Origin o = dma_;
        o.Kind = How::RamDma;
        o.UnpackedBy = writer;
        ramDmaId_ = table_.Intern(o);
        ramDmaWriter_ = writer;
    }
    dmaWords_.push_back({ramDmaId_, 0xFF0000 | ram, ramRom_[ram], ramRom_[(ram + 1) & 0xFFFF]});
}

void Tracker::DmaUnit()
{
    current_ = dmaId_;
    from_ = rom_ = romLo_ = NoAddress;
    if (dmaNext_ < dmaWords_.size()) {
        const Word& w = dmaWords_[dmaNext_++];
        current_ = w.Id;
        from_ = w.From;
        rom_ = w.Rom;
        romLo_ = w.RomLo;
    }
}

void Tracker::VramWord(uint32_t even, bool swapped)
{
    even &= 0xFFFE;
    const uint32_t hi = from_, lo = from_ == NoAddress ? NoAddress : from_ + 1;
    Stamp(vram_, even, swapped ? lo : hi, swapped ? romLo_ : rom_);
    Stamp(vram_, even + 1, swapped ? hi : lo, swapped ? rom_ : romLo_);
}

void Tracker::VramByte(uint32_t address) { Stamp(vram_, address & 0xFFFF, NoAddress, NoAddress); }

void Tracker::VramCopy(uint32_t address, uint32_t source)
{
    // The copy keeps where the source byte was read from.
    Stamp(vram_, address & 0xFFFF, vram_.From[source & 0xFFFF], vram_.Rom[source & 0xFFFF]);
}

void Tracker::RamWrite(uint32_t address, int bytes, uint16_t value)
{
    const uint32_t pc = Pc();
    const Read* read = ReadOf(value, bytes, pc);
    // Read first: a copy within RAM may overlap itself.
    std::array<uint32_t, 2> rom{NoAddress, NoAddress};
    for (int i = 0; read && i < bytes; ++i)
        rom[static_cast<size_t>(i)] = RomOf(*read, i);
    for (int i = 0; i < bytes; ++i) {
        const uint32_t at = (address + static_cast<uint32_t>(i)) & 0xFFFF;
        ramPc_[at] = pc;
        ramRom_[at] = rom[static_cast<size_t>(i)];
    }
}

void Tracker::Z80RamWrite(uint32_t address, uint8_t value)
{
    const uint32_t pc = Pc();
    const Read* read = ReadOf(value, 1, pc);
    z80Pc_[address & 0x1FFF] = pc;
    z80Rom_[address & 0x1FFF] = read ? RomOf(*read, 0) : NoAddress;
}

void Tracker::Z80RamWrittenByZ80(uint32_t address) { z80Pc_[address & 0x1FFF] = z80Rom_[address & 0x1FFF] = NoAddress; }

void Tracker::Compact()
{
    std::vector<bool> live(table_.Size(), false);
    for (const uint32_t id : vram_.Id)
        live[id] = true;
    for (const uint32_t id : cram_.Id)
        live[id] = true;
    for (const uint32_t id : vsram_.Id)
        live[id] = true;
    live[current_] = live[dmaId_] = live[ramDmaId_] = true;
    for (const Word& w : dmaWords_)
        live[w.Id] = true;
    const std::vector<uint32_t> remap = table_.Keep(live);
    for (uint32_t& id : vram_.Id)
        id = remap[id];
    for (uint32_t& id : cram_.Id)
        id = remap[id];
    for (uint32_t& id : vsram_.Id)
        id = remap[id];
    current_ = remap[current_];
    dmaId_ = remap[dmaId_];
    ramDmaId_ = remap[ramDmaId_];
    for (Word& w : dmaWords_)
        w.Id = remap[w.Id];
    // Most still held: wait for twice as many before looking again.
    compactAt_ = std::max(compactAt_, 2 * table_.Size());
}

}  // namespace origins
