// What --info tells of a ROM and of a replayed frame.
#pragma once

#include "machine/Replay.h"
#include "replay/Rom.h"

#include <nlohmann/json.hpp>

#include <string>

namespace replay {

nlohmann::json RomJson(const std::string& path, size_t size, const RomHeader& header);
// The lines each kind of change fell on, each DMA, the interrupts raised.
nlohmann::json ReplayJson(const machine::Replay& replay, int frame);

std::string RomText(const nlohmann::json& rom);
std::string ReplayText(const nlohmann::json& replay);

}  // namespace replay
