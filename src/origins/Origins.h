// Where the chip's bytes came from during a replay: one table of origins
// (equal origins share an entry) and shadow arrays beside VRAM, CRAM, VSRAM
// and the 68000's work RAM, filled by the console's VDP ports and DMA when
// tracking is asked for. Pure data: no I/O.
#pragma once

#include "m68k/Cpu.h"

#include <array>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace origins {

// How a value got where it is.
enum class How : uint8_t {
    State,   // the state held it when the run began
    RomDma,  // a memory-to-VDP DMA straight from the cartridge ROM
    RamDma,  // a memory-to-VDP DMA from work RAM
    Cpu,     // a data-port write by the 68000
    Fill,    // a VRAM fill
    Copy,    // a VRAM copy
    Made,    // made up by the program (a DMA from neither ROM nor RAM)
};
const char* Name(How how);

constexpr uint32_t NoAddress = 0xFFFFFFFF;

// Bytes first to last, inclusive.
struct Range {
    uint32_t First = 0, Last = 0;
    bool operator==(const Range&) const = default;
};
// Ranges kept sorted and merged where they touch; past Limit the two
// closest join.
struct RangeSet {
    static constexpr size_t Limit = 4;
    std::array<Range, Limit> Items{};
    uint8_t Count = 0;
    void Add(Range range);
    std::span<const Range> View() const { return {Items.data(), Count}; }
    bool operator==(const RangeSet& other) const { return Count == other.Count && Items == other.Items; }
};

struct Origin {
    How Kind = How::State;
    RangeSet Rom;                     // ROM bytes it came from, when the origin itself knows them
    uint32_t Pc = NoAddress;          // the instruction that wrote it, or that started the DMA
    int Frame = 0;                    // 1 for the first frame after the moment
    int Line = 0;                     // the line the write or the DMA started on
    uint32_t UnpackedBy = NoAddress;  // ram-dma: the PC of the last write to the RAM bytes
    bool operator==(const Origin&) const = default;
};

// Origins by id: id 0 is `state`. Equal origins get the same id.
class Table {
public:
    Table();
    uint32_t Intern(const Origin& origin);
    const Origin& At(uint32_t id) const { return entries_[id]; }
    size_t Size() const { return entries_.size(); }
    // Keeps only the ids live[id] marks (0 always); returns old id -> new id.
    std::vector<uint32_t> Keep(const std::vector<bool>& live);

private:
    static uint64_t Hash(const Origin& o);
    // Sets up slots_ for the entries there are.
    void Rehash(size_t slots);
    std::vector<Origin> entries_;
    // Open addressing over the entries: id + 1 per slot (0 empty), a power
    // of two of them, at most half full.
    std::vector<uint32_t> slots_;
};

// What a value was computed from, as the 68000's registers carry it: 0
// nothing (made up, or held by the state), RomTag | address one ROM byte,
// any other an entry of the tracker's table of range sets.
constexpr uint32_t RomTag = 0x80000000;

// One memory's shadow: per unit (a byte of VRAM, a word of CRAM or VSRAM)
// the origin's id, the 68000 address its value was read from, the ROM
// byte it traces back to (NoAddress when none: a value made, a fill; the
// first of them when it was computed from more) and the tag of all the ROM
// bytes it was computed from (Tracker::Ranges).
template <size_t N> struct Shadow {
    std::array<uint32_t, N> Id{};
    std::array<uint32_t, N> From, Rom;
    std::array<uint32_t, N> Tag{};
    Shadow()
    {
        From.fill(NoAddress);
        Rom.fill(NoAddress);
    }
};

// The shadows and the table, filled through the event calls below by the
// console (machine::VdpPorts, machine::Map).
class Tracker {
public:
    // romSize: the cartridge ROM's bytes; a DMA source below it is ROM.
    // Once the table holds compactAt origins, those no shadow holds are dropped.
    static constexpr size_t DefaultCompactAt = 1 << 15;
    explicit Tracker(size_t romSize, size_t compactAt = DefaultCompactAt);
    // The address of the instruction running now.
    void SetPcSource(void* context, uint32_t (*pc)(void*))
    {
        pcContext_ = context;
        pc_ = pc;
    }
    // Called between frames (the 68000 between instructions): range sets
    // no register or shadow holds are dropped once there are many.
    void SetFrame(int frame);
    // The flow a 68000 built to follow data is given (m68k::Cpu(bus, flow)):
    // from then on the writes it makes carry the tags of what they write.
    m68k::Flow* CpuFlow();

    // A data read by the 68000 (not an instruction fetch) of bytes (1 or 2).
    void DataRead(uint32_t address, uint16_t value, int bytes);
    // A data-port write of word by the 68000 on line: the writes that follow
    // are its. A word the same instruction read keeps where it came from.
    void PortWrite(int line, uint16_t word);
    // A DMA starts on line: kind RomDma for any memory-to-VDP DMA (each
    // word then tells ROM from RAM), Fill or Copy.
    void DmaStart(How kind, int line);
    // A memory DMA's word read from 68000 address source as it starts, in order.
    void DmaRead(uint32_t source);
    // One unit of the running DMA written: a fill's or copy's byte, or the
    // next word read.
    void DmaUnit();
    // The word just written at even VRAM address (swapped: its bytes
    // crossed, an odd address).
    void VramWord(uint32_t even, bool swapped);
    void VramByte(uint32_t address);                   // a fill's byte
    void VramCopy(uint32_t address, uint32_t source);  // a copy's byte
    void CramWord(uint32_t index) { Stamp(cram_, index & 0x3F, from_, rom_, Join(tag_, tagLo_)); }
    void VsramWord(uint32_t index) { Stamp(vsram_, index % 40, from_, rom_, Join(tag_, tagLo_)); }
    // value (bytes 1 or 2) written to work RAM at address by the instruction
    // running now; a value it read keeps the ROM bytes it traces back to
    // (with the flow followed: the bytes it was computed from).
    void RamWrite(uint32_t address, int bytes, uint16_t value);

    // The ROM bytes a tag names, and the join of two tags.
    RangeSet Ranges(uint32_t tag) const;
    uint32_t Join(uint32_t a, uint32_t b);
    // The tag of a data byte at a 68000 address as a read finds it: a ROM
    // byte's own, a work RAM byte's shadow, 0 elsewhere.
    uint32_t TagAt(uint32_t address) const;
    size_t RangeSets() const { return sets_.size(); }

    const Table& Origins() const { return table_; }
    const Shadow<0x10000>& Vram() const { return vram_; }
    const Shadow<64>& Cram() const { return cram_; }
    const Shadow<40>& Vsram() const { return vsram_; }
    // The PC of the last write to each byte of work RAM (NoAddress: none yet),
    // and the ROM byte each traces back to.
    std::span<const uint32_t> RamWriters() const { return ramPc_; }
    std::span<const uint32_t> RamRom() const { return ramRom_; }
    // The tag of each byte of work RAM: all the ROM bytes it was computed from.
    std::span<const uint32_t> RamTags() const { return ramTag_; }
    size_t RomSize() const { return romSize_; }

    // Z80 RAM (0-0x1FFF): value written by the 68000's instruction running
    // now keeps the ROM byte it was read from, as work RAM does; a byte the
    // Z80 writes itself traces back to nothing.
    void Z80RamWrite(uint32_t address, uint8_t value);
    void Z80RamWrittenByZ80(uint32_t address);
    // The PC of the 68000's last write to each byte (NoAddress: none, or the
    // Z80's own), and the ROM byte each traces back to.
    std::span<const uint32_t> Z80RamWriters() const { return z80Pc_; }
    std::span<const uint32_t> Z80RamRom() const { return z80Rom_; }

private:
    uint32_t Pc() const { return pc_ ? pc_(pcContext_) : NoAddress; }
    uint32_t Make(How kind, int line, uint32_t unpackedBy = NoAddress);
    template <size_t N> void Stamp(Shadow<N>& s, uint32_t at, uint32_t from, uint32_t rom, uint32_t tag)
    {
        s.Id[at] = current_;
        s.From[at] = from;
        s.Rom[at] = rom;
        s.Tag[at] = tag;
    }
    // The ROM byte a tag traces back to (its first, when more): NoAddress when none.
    uint32_t FirstRom(uint32_t tag) const;
    uint32_t Intern(const RangeSet& set);
    // The flow's write being made: its bytes' tags, taken and cleared.
    std::array<uint32_t, 2> TakeWritten();
    void CompactSets();
    // Where the value an instruction writes was read from: false when this
    // instruction read no such value.
    struct Read {
        uint32_t Pc = NoAddress, Address = 0;
        uint16_t Value = 0;
        int Bytes = 0;
    };
    const Read* ReadOf(uint16_t value, int bytes, uint32_t pc) const;
    // The 68000 address and ROM byte of byte i of a read.
    uint32_t FromOf(const Read& read, int i) const;
    uint32_t RomOf(const Read& read, int i) const;
    uint32_t TagOfRom(uint32_t rom) const;  // a ROM byte's tag, 0 for NoAddress
    void Compact();

    struct SetHash {
        size_t operator()(const RangeSet& set) const;
    };
    m68k::Flow flow_;
    bool followed_ = false;       // a tracked 68000 runs on flow_
    std::vector<RangeSet> sets_;  // by tag, [0] unused
    std::unordered_map<RangeSet, uint32_t, SetHash> setIds_;
    std::unordered_map<uint64_t, uint32_t> joins_;  // (a, b) -> their join
    size_t compactSetsAt_ = 1 << 16;
    std::vector<uint32_t> ramTag_;
    uint32_t tag_ = 0, tagLo_ = 0;  // the tags of the high and low byte being written

    size_t romSize_;
    size_t compactAt_;
    Table table_;
    Shadow<0x10000> vram_;
    Shadow<64> cram_;
    Shadow<40> vsram_;
    std::vector<uint32_t> ramPc_, ramRom_;
    std::vector<uint32_t> z80Pc_ = std::vector<uint32_t>(0x2000, NoAddress), z80Rom_ = z80Pc_;
    std::array<Read, 4> reads_{};  // the latest data reads, newest at readNext_ - 1
    size_t readNext_ = 0;
    void* pcContext_ = nullptr;
    uint32_t (*pc_)(void*) = nullptr;
    int frame_ = 0;
    uint32_t current_ = 0;                          // the origin of the writes being made
    uint32_t from_ = NoAddress;                     // and the 68000 address of the word they carry
    uint32_t rom_ = NoAddress, romLo_ = NoAddress;  // the ROM bytes of its high and low bytes
    Origin dma_;                                    // the running DMA
    struct Word {
        uint32_t Id, From, Rom, RomLo, Tag, TagLo;
    };
    std::vector<Word> dmaWords_;  // a memory DMA's words, as read
    size_t dmaNext_ = 0;
    uint32_t dmaId_ = 0;
    uint32_t ramDmaWriter_ = NoAddress, ramDmaId_ = 0;           // the last ram-dma origin made
    std::array<std::pair<uint32_t, uint32_t>, 32> ramDmaIds_{};  // the running DMA's, by writer
    struct Made {
        Origin Of;
        uint32_t Id = 0;  // 0: none
    };
    std::array<Made, 64> made_{};  // origins Make gave lately, by their PC and line
};

}  // namespace origins
