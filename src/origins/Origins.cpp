/*
 * Keeps the origin table, the tracker's range sets and the handlers the console calls as the VDP
 * is written. PortWrite, or DmaStart with DmaRead and then DmaUnit per unit, sets the current
 * origin and the 68000 address, ROM bytes and tags of the word about to be written. VramWord,
 * VramByte, VramCopy and the CRAM and VSRAM calls then stamp these into a shadow. When no CPU flow
 * is followed, ROM bytes are found by matching a written value with one of the latest four data
 * reads by the same PC; when it is, tags come from the flow's writes. Compact and CompactSets
 * renumber origin ids and set tags, rewriting every holder listed in them.
 */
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

// Up to Limit + 1 ranges are gathered, so one join at most is needed to fit back into Limit.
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
        // Overlapping or touching ranges merge: {0, 9} then {10, 20} become {0, 20}.
        if (kept > 0 && all[i].First <= all[kept - 1].Last + 1)
            all[kept - 1].Last = std::max(all[kept - 1].Last, all[i].Last);
        else
            all[kept++] = all[i];
    }
    if (kept > Limit) {
        // Join the two with the smallest gap between them.
        size_t best = 0;
        // The pair (best, best + 1) with the smallest gap wins, the earlier on ties. For {0,1},
        // {5,6}, {8,9}, {20,21}, {40,41} the gaps are 4, 2, 11 and 19, so {5,6} and {8,9} become
        // {5,9}.
        for (size_t i = 1; i + 1 < kept; ++i)
            if (all[i + 1].First - all[i].Last < all[best + 1].First - all[best].Last)
                best = i;
        all[best].Last = all[best + 1].Last;
        std::copy(all.begin() + static_cast<long>(best) + 2, all.begin() + static_cast<long>(kept),
                  all.begin() + static_cast<long>(best) + 1);
        --kept;
    }
    // Unused slots are zeroed so that operator==, which compares the whole Items array, agrees
    // with SetHash, which reads only View.
    Items = {};
    std::copy(all.begin(), all.begin() + static_cast<long>(kept), Items.begin());
    Count = static_cast<uint8_t>(kept);
}

namespace {

uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

}  // namespace

uint64_t Table::Hash(const Origin& o)
{
    // Covers every field operator== compares, so equal origins always land on the same probe
    // start.
    uint64_t h = Mix(static_cast<uint64_t>(o.Kind) | uint64_t{o.Rom.Count} << 8, uint64_t{o.Pc} << 32 | o.UnpackedBy);
    h = Mix(h, uint64_t(static_cast<uint32_t>(o.Frame)) << 32 | static_cast<uint32_t>(o.Line));
    for (const Range& r : o.Rom.View())
        h = Mix(h, uint64_t{r.First} << 32 | r.Last);
    return h;
}

Table::Table()
{
    // The slot count must be a power of two for the mask; interning Origin{} first makes id 0 the
    // `state` origin.
    Rehash(1024);
    Intern(Origin{});
}

void Table::Rehash(size_t slots)
{
    slots_.assign(slots, 0);
    const size_t mask = slots - 1;
    // Entries are distinct, so each is placed at the first empty slot of its probe without
    // comparing; a slot stores id + 1.
    for (size_t id = 0; id < entries_.size(); ++id) {
        size_t at = Hash(entries_[id]) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = static_cast<uint32_t>(id + 1);
    }
}

uint32_t Table::Intern(const Origin& origin)
{
    const size_t mask = slots_.size() - 1;
    size_t at = Hash(origin) & mask;
    // Linear probing stops at an empty slot, which exists because the table is kept at most half
    // full.
    for (; slots_[at] != 0; at = (at + 1) & mask)
        if (entries_[slots_[at] - 1] == origin)
            return slots_[at] - 1;
    const uint32_t id = static_cast<uint32_t>(entries_.size());
    entries_.push_back(origin);
    slots_[at] = id + 1;
    // With 1024 slots, the 513th entry doubles the table to 2048.
    if (2 * entries_.size() > slots_.size())
        Rehash(2 * slots_.size());
    return id;
}

std::vector<uint32_t> Table::Keep(const std::vector<bool>& live)
{
    std::vector<uint32_t> remap(entries_.size(), 0);
    std::vector<Origin> kept;
    for (size_t id = 0; id < entries_.size(); ++id)
        if (id == 0 || (id < live.size() && live[id])) {
            remap[id] = static_cast<uint32_t>(kept.size());
            kept.push_back(entries_[id]);
        }
    entries_ = std::move(kept);
    size_t slots = 1024;
    // The smallest power of two from 1024 up that leaves the table at most half full: 600 entries
    // give 2048.
    while (slots < 2 * entries_.size())
        slots *= 2;
    Rehash(slots);
    return remap;
}

Tracker::Tracker(size_t romSize, size_t compactAt)
    : sets_(1), ramTag_(0x10000, 0), romSize_(romSize), compactAt_(compactAt), ramPc_(0x10000, NoAddress),
      ramRom_(0x10000, NoAddress)
{
    // The flow reaches the tracker through this address only, so the tracker must stay where it is
    // while a CPU runs on the flow.
    flow_.Context = this;
    flow_.Tag = [](void* c, uint32_t address) { return static_cast<Tracker*>(c)->TagAt(address); };
    flow_.Join = [](void* c, uint32_t a, uint32_t b) { return static_cast<Tracker*>(c)->Join(a, b); };
}

m68k::Flow* Tracker::CpuFlow()
{
    // From here on PortWrite and RamWrite take tags from the flow's writes instead of matching
    // recent reads.
    followed_ = true;
    return &flow_;
}

void Tracker::SetFrame(int frame)
{
    frame_ = frame;
    // Sets are compacted only here, between instructions, when every tag the CPU holds is in
    // flow_'s registers or Written.
    if (sets_.size() >= compactSetsAt_)
        CompactSets();
}

size_t Tracker::SetHash::operator()(const RangeSet& set) const
{
    size_t h = set.Count;
    for (const Range& r : set.View())
        h = h * 0x9E3779B97F4A7C15ull + (uint64_t{r.First} << 32 | r.Last);
    return h;
}

RangeSet Tracker::Ranges(uint32_t tag) const
{
    RangeSet set;
    if (tag & RomTag)
        set.Add({tag & ~RomTag, tag & ~RomTag});
    else if (tag != 0 && tag < sets_.size())
        set = sets_[tag];
    return set;
}

uint32_t Tracker::FirstRom(uint32_t tag) const
{
    if (tag & RomTag)
        return tag & ~RomTag;
    if (tag == 0 || tag >= sets_.size() || sets_[tag].Count == 0)
        return NoAddress;
    // Items are sorted, so the first range's First is the lowest ROM byte.
    return sets_[tag].Items[0].First;
}

uint32_t Tracker::Intern(const RangeSet& set)
{
    // One byte is its own tag; a set gets one entry however often it is made.
    if (set.Count == 0)
        return 0;
    // ROM addresses lie below 0x400000, clear of RomTag's bit, so a one-byte set needs no sets_
    // entry.
    if (set.Count == 1 && set.Items[0].First == set.Items[0].Last)
        return RomTag | set.Items[0].First;
    const auto [it, added] = setIds_.try_emplace(set, static_cast<uint32_t>(sets_.size()));
    if (added)
        sets_.push_back(set);
    return it->second;
}

uint32_t Tracker::Join(uint32_t a, uint32_t b)
{
    if (a == b || b == 0)
        return a;
    if (a == 0)
        return b;
    // Ordering the pair lets (a, b) and (b, a) share one cache entry; 0 joins as nothing. Joining
    // the tags of ROM bytes 0x100 and 0x101 interns the set {0x100, 0x101}.
    if (a > b)
        std::swap(a, b);
    const uint64_t key = uint64_t{a} << 32 | b;
    if (const auto it = joins_.find(key); it != joins_.end())
        return it->second;
    RangeSet set = Ranges(a);
    const RangeSet other = Ranges(b);
    for (const Range& r : other.View())
        set.Add(r);
    const uint32_t joined = Intern(set);
    joins_.emplace(key, joined);
    return joined;
}

uint32_t Tracker::TagAt(uint32_t address) const
{
    address &= 0xFFFFFF;
    if (address < RomArea)
        return address < romSize_ ? RomTag | address : 0;
    return address >= WorkRamStart ? ramTag_[address & 0xFFFF] : 0;
}

std::array<uint32_t, 2> Tracker::TakeWritten()
{
    const std::array<uint32_t, 2> tags{flow_.Written[0], flow_.Written[1]};
    // Clearing keeps a later write that the flow did not tag from taking these tags again.
    flow_.Written[0] = flow_.Written[1] = 0;
    return tags;
}

void Tracker::CompactSets()
{
    std::vector<bool> live(sets_.size(), false);
    const auto mark = [&](uint32_t tag) {
        // ROM tags are addresses, not set indexes, so only set tags are marked and rewritten.
        if (!(tag & RomTag) && tag < live.size())
            live[tag] = true;
    };
    const auto each = [&](auto&& f) {
        for (auto& reg : flow_.D)
            for (uint32_t& tag : reg)
                f(tag);
        for (auto& reg : flow_.A)
            for (uint32_t& tag : reg)
                f(tag);
        for (uint32_t& tag : flow_.Written)
            f(tag);
        for (uint32_t& tag : ramTag_)
            f(tag);
        for (uint32_t& tag : vram_.Tag)
            f(tag);
        for (uint32_t& tag : cram_.Tag)
            f(tag);
        for (uint32_t& tag : vsram_.Tag)
            f(tag);
        for (Word& w : dmaWords_) {
            f(w.Tag);
            f(w.TagLo);
        }
        f(tag_);
        f(tagLo_);
    };
    each([&](uint32_t& tag) { mark(tag); });
    std::vector<uint32_t> remap(sets_.size(), 0);
    std::vector<RangeSet> kept(1);
    setIds_.clear();
    joins_.clear();
    // Live sets keep their order under new indexes; joins_ is emptied because its keys and values
    // use old tags.
    for (size_t tag = 1; tag < sets_.size(); ++tag)
        if (live[tag]) {
            remap[tag] = static_cast<uint32_t>(kept.size());
            setIds_.emplace(sets_[tag], remap[tag]);
            kept.push_back(sets_[tag]);
        }
    sets_ = std::move(kept);
    each([&](uint32_t& tag) {
        if (!(tag & RomTag) && tag < remap.size())
            tag = remap[tag];
    });
    // The next compaction waits until the count doubles again: 70000 live sets put it at 140000.
    compactSetsAt_ = std::max(compactSetsAt_, 2 * sets_.size());
}

uint32_t Tracker::Make(How kind, int line, uint32_t unpackedBy)
{
    // Compacting before interning keeps the new id valid, since Compact renumbers ids.
    if (table_.Size() >= compactAt_)
        Compact();
    Origin o;
    o.Kind = kind;
    o.Pc = Pc();
    o.Frame = frame_;
    o.Line = line;
    o.UnpackedBy = unpackedBy;
    // A loop's writes on one line make the same few origins again and again.
    Made& made = made_[(o.Pc ^ o.Pc >> 7 ^ static_cast<uint32_t>(o.Line) * 0x9E37u ^ static_cast<uint32_t>(kind)) %
                       made_.size()];
    // A direct-mapped cache: a slot hits only when its stored origin equals this one, otherwise it
    // is interned and the slot replaced. Id 0 marks a slot empty.
    if (made.Id == 0 || !(made.Of == o))
        made = {o, table_.Intern(o)};
    return made.Id;
}

void Tracker::DataRead(uint32_t address, uint16_t value, int bytes)
{
    reads_[readNext_] = {Pc(), address & 0xFFFFFF, value, bytes};
    // A ring of four: each read overwrites the oldest.
    readNext_ = (readNext_ + 1) % reads_.size();
}

const Tracker::Read* Tracker::ReadOf(uint16_t value, int bytes, uint32_t pc) const
{
    for (size_t k = 1; k <= reads_.size(); ++k) {
        // Walks newest to oldest; with readNext_ = 2 it looks at slots 1, 0, 3, 2 and returns the
        // latest match.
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
    // Work RAM's mirrors are named at 0xFF0000: 0xE01234 gives 0xFF1234; addresses elsewhere give
    // NoAddress.
    return a >= WorkRamStart ? 0xFF0000 | (a & 0xFFFF) : NoAddress;
}

uint32_t Tracker::TagOfRom(uint32_t rom) const { return rom != NoAddress && rom < romSize_ ? RomTag | rom : 0; }

uint32_t Tracker::RomOf(const Read& read, int i) const
{
    const uint32_t from = FromOf(read, i);
    if (from == NoAddress || from < RomArea)
        return from;
    // A RAM byte gives the ROM byte its last write recorded, which may be NoAddress.
    return ramRom_[from & 0xFFFF];
}

void Tracker::PortWrite(int line, uint16_t word)
{
    // Every port write makes a Cpu origin for the current PC and line, and clears what the
    // previous word carried.
    current_ = Make(How::Cpu, line);
    from_ = rom_ = romLo_ = NoAddress;
    tag_ = tagLo_ = 0;
    const Read* read = ReadOf(word, 2, Pc());
    if (read)
        from_ = FromOf(*read, 0);
    if (followed_) {
        const auto [hi, lo] = TakeWritten();
        tag_ = hi;
        tagLo_ = lo;
        rom_ = FirstRom(hi);
        romLo_ = FirstRom(lo);
    } else if (read) {
        rom_ = RomOf(*read, 0);
        romLo_ = RomOf(*read, 1);
        tag_ = TagOfRom(rom_);
        tagLo_ = TagOfRom(romLo_);
    }
}

void Tracker::DmaStart(How kind, int line)
{
    // Clears the writer caches and the queued words, which belong to one DMA only.
    dmaId_ = Make(kind, line);
    dma_ = table_.At(dmaId_);
    ramDmaWriter_ = NoAddress;
    ramDmaId_ = 0;
    ramDmaIds_.fill({NoAddress, 0});
    dmaWords_.clear();
    dmaNext_ = 0;
}

void Tracker::DmaRead(uint32_t source)
{
    source &= 0xFFFFFE;
    if (source < RomArea && source < romSize_) {
        // ROM words keep the DMA's own origin, and each byte traces to itself.
        dmaWords_.push_back({dmaId_, source, source, source + 1, RomTag | source, RomTag | (source + 1)});
        return;
    }
    // Sources below work RAM that are not ROM (past romSize_, or I/O) get a Made copy of the DMA's
    // origin and carry no address.
    if (source < WorkRamStart) {
        Origin o = dma_;
        o.Kind = How::Made;
        dmaWords_.push_back({table_.Intern(o), NoAddress, NoAddress, NoAddress, 0, 0});
        return;
    }
    const uint32_t ram = source & 0xFFFF;
    // The origin names the code that last wrote the word's high byte.
    const uint32_t writer = ramPc_[ram];
    // Runs of words by one writer reuse ramDmaId_; a writer change consults the 32-slot table
    // before interning a RamDma origin with that writer as UnpackedBy.
    if (writer != ramDmaWriter_ || ramDmaId_ == 0) {
        // This DMA's origin for each writer, kept for the words that follow.
        auto& known = ramDmaIds_[(writer ^ writer >> 5) % ramDmaIds_.size()];
        if (known.first != writer || known.second == 0) {
            Origin o = dma_;
            o.Kind = How::RamDma;
            o.UnpackedBy = writer;
            known = {writer, table_.Intern(o)};
        }
        ramDmaId_ = known.second;
        ramDmaWriter_ = writer;
    }
    // The low byte wraps within RAM: word 0xFFFF reads its low byte's shadow at 0x0000.
    const uint32_t next = (ram + 1) & 0xFFFF;
    dmaWords_.push_back({ramDmaId_, 0xFF0000 | ram, ramRom_[ram], ramRom_[next], ramTag_[ram], ramTag_[next]});
}

void Tracker::DmaUnit()
{
    current_ = dmaId_;
    from_ = rom_ = romLo_ = NoAddress;
    tag_ = tagLo_ = 0;
    // A fill or copy queues no words, so its units carry only the DMA's origin; a memory DMA takes
    // its words in read order.
    if (dmaNext_ < dmaWords_.size()) {
        const Word& w = dmaWords_[dmaNext_++];
        current_ = w.Id;
        from_ = w.From;
        rom_ = w.Rom;
        romLo_ = w.RomLo;
        tag_ = w.Tag;
        tagLo_ = w.TagLo;
    }
}

void Tracker::VramWord(uint32_t even, bool swapped)
{
    even &= 0xFFFE;
    // Crossed, the even byte takes the low byte's address, ROM byte and tag: a word from 0x1000
    // stamps 0x1001 at even.
    const uint32_t hi = from_, lo = from_ == NoAddress ? NoAddress : from_ + 1;
    Stamp(vram_, even, swapped ? lo : hi, swapped ? romLo_ : rom_, swapped ? tagLo_ : tag_);
    Stamp(vram_, even + 1, swapped ? hi : lo, swapped ? rom_ : romLo_, swapped ? tag_ : tagLo_);
}

void Tracker::VramByte(uint32_t address) { Stamp(vram_, address & 0xFFFF, NoAddress, NoAddress, 0); }

void Tracker::VramCopy(uint32_t address, uint32_t source)
{
    // The copy keeps where the source byte was read from.
    Stamp(vram_, address & 0xFFFF, vram_.From[source & 0xFFFF], vram_.Rom[source & 0xFFFF], vram_.Tag[source & 0xFFFF]);
}

void Tracker::RamWrite(uint32_t address, int bytes, uint16_t value)
{
    const uint32_t pc = Pc();
    std::array<uint32_t, 2> rom{NoAddress, NoAddress}, tags{0, 0};
    if (followed_) {
        tags = TakeWritten();
        for (size_t i = 0; i < 2; ++i)
            rom[i] = FirstRom(tags[i]);
    } else if (const Read* read = ReadOf(value, bytes, pc)) {
        // Read first: a copy within RAM may overlap itself.
        for (int i = 0; i < bytes; ++i) {
            rom[static_cast<size_t>(i)] = RomOf(*read, i);
            tags[static_cast<size_t>(i)] = TagOfRom(rom[static_cast<size_t>(i)]);
        }
    }
    // Only the first bytes entries are written; with no matching read the bytes get NoAddress and
    // tag 0.
    for (int i = 0; i < bytes; ++i) {
        const uint32_t at = (address + static_cast<uint32_t>(i)) & 0xFFFF;
        ramPc_[at] = pc;
        ramRom_[at] = rom[static_cast<size_t>(i)];
        ramTag_[at] = tags[static_cast<size_t>(i)];
    }
}

void Tracker::Z80RamWrite(uint32_t address, uint8_t value)
{
    const uint32_t pc = Pc();
    const Read* read = ReadOf(value, 1, pc);
    // Z80 RAM is 8 KiB, so addresses wrap at 0x1FFF.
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
    // Besides the shadows, the ids the current word and the running DMA still need are kept.
    live[current_] = live[dmaId_] = live[ramDmaId_] = true;
    for (const auto& known : ramDmaIds_)
        live[known.second] = true;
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
    for (auto& known : ramDmaIds_)
        known.second = remap[known.second];
    // The cache holds ids from before the renumbering.
    made_.fill({});
    // Most still held: wait for twice as many before looking again.
    compactAt_ = std::max(compactAt_, 2 * table_.Size());
}

}  // namespace origins
