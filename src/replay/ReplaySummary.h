// What --info tells of a ROM and of a replayed frame: the summary gathered
// once, then written as JSON or as text.
#pragma once

#include "machine/Replay.h"
#include "replay/Rom.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace replay {

// The kinds of change listed by the lines they fell on.
constexpr size_t LineKindCount = 6;

struct DmaSummary {
    int Line = 0;
    machine::DmaKind Kind = machine::DmaKind::MemoryToVram;
    uint32_t Source = 0, Destination = 0, Length = 0;
};

struct ReplaySummary {
    int Frame = 0;
    machine::Region Region = machine::Region::Americas;
    bool Halted = false;
    int HaltedLine = -1;  // -1: not logged
    size_t ChangesNotKept = 0;
    // Sorted lines of each kind: register, CRAM, VSRAM, H-scroll table
    // writes, H- and V-interrupts.
    std::array<std::vector<int>, LineKindCount> Lines;
    std::vector<DmaSummary> Dmas;
};

// The lines each kind of change fell on, each DMA, the interrupts raised.
ReplaySummary Summarise(const machine::Replay& replay, int frame);

nlohmann::json RomJson(const std::string& path, size_t size, const RomHeader& header);
std::string RomText(const std::string& path, size_t size, const RomHeader& header);
nlohmann::json ReplayJson(const ReplaySummary& summary);
std::string ReplayText(const ReplaySummary& summary);

}  // namespace replay
