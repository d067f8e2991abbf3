// What changed in the chip during a replayed frame, and when: the log that
// --info summarises. Its room is fixed when made: nothing is allocated while
// a frame runs, and entries past the room are counted, not kept.
#pragma once

#include "machine/Timing.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace machine {

enum class ChangeKind : uint8_t {
    Register,  // Address: register number, Value: the byte written
    Cram,      // Address: CRAM index, Value: the word
    Vsram,     // Address: VSRAM index, Value: the word
    HScroll,   // a VRAM write inside the H-scroll table (reg 13); Address: VRAM address
    HInt,      // the H-interrupt raised (pending; taken when reg 0 bit 4 is set)
    VInt,      // the V-interrupt raised (pending; taken when reg 1 bit 5 is set)
    Dma,       // Dma: its kind; Source, Address: destination, Length: words or bytes
    Halted,    // the 68000 halted (double fault): the chip runs on alone
};
const char* Name(ChangeKind kind);
const char* Name(DmaKind kind);

struct Change {
    int16_t Line = 0;  // frame line (0 = first active line; blank lines follow the active ones)
    ChangeKind Kind = ChangeKind::Register;
    DmaKind Dma = DmaKind::MemoryToVram;
    uint32_t Address = 0;
    uint32_t Value = 0;
    uint32_t Source = 0;
    uint32_t Length = 0;
};

class ChangeLog {
public:
    explicit ChangeLog(size_t room = 16384) { entries_.reserve(room); }
    void Clear()
    {
        entries_.clear();
        dropped_ = 0;
    }
    void Add(const Change& change)
    {
        if (entries_.size() < entries_.capacity())
            entries_.push_back(change);
        else
            ++dropped_;
    }
    std::span<const Change> Entries() const { return entries_; }
    size_t Dropped() const { return dropped_; }

private:
    std::vector<Change> entries_;
    size_t dropped_ = 0;
};

}  // namespace machine
