// Raw dumps of the VDP's memories as the chip holds them (words high byte
// first), as debuggers such as jgenesis export them.
#include "state/FormatParts.h"

#include <algorithm>

namespace formats {
namespace {

bool CheckSize(Bytes dump, std::string_view name, size_t size, size_t alsoAccepted, std::string& error)
{
    if (dump.size() == size || dump.size() == alsoAccepted)
        return true;
    error = std::string(name) + " dump holds " + std::to_string(dump.size()) + " bytes; it should hold " +
            std::to_string(size) + (alsoAccepted != size ? " or " + std::to_string(alsoAccepted) : "");
    return false;
}

}  // namespace

std::array<uint8_t, 24> DefaultRawDumpRegisters()
{
    std::array<uint8_t, 24> registers{};
    registers[0] = 0x04;
    registers[1] = 0x44;
    registers[2] = 0x30;
    registers[3] = 0x3C;
    registers[4] = 0x07;
    registers[5] = 0x6C;
    registers[12] = 0x81;
    registers[13] = 0x3F;
    registers[15] = 0x02;
    registers[16] = 0x01;
    return registers;
}

bool LoadRawDumps(std::span<const uint8_t> vram, std::span<const uint8_t> cram, std::span<const uint8_t> vsram,
                  const std::span<const uint8_t>* registers, LoadedState& out, std::string& error)
{
    if (!CheckSize(vram, "VRAM", 0x10000, 0x10000, error) || !CheckSize(cram, "CRAM", 128, 128, error) ||
        !CheckSize(vsram, "VSRAM", 80, 128, error) || (registers && !CheckSize(*registers, "register", 24, 32, error)))
        return false;
    ChipMemories& chip = out.Chip;
    std::copy_n(vram.begin(), chip.Vram.size(), chip.Vram.begin());
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = Be16(cram.data() + 2 * i);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = Be16(vsram.data() + 2 * i);
    if (registers)
        std::copy_n(registers->begin(), chip.Registers.size(), chip.Registers.begin());
    else
        chip.Registers = DefaultRawDumpRegisters();
    SetWhole(out, vram.size() + cram.size() + vsram.size() + (registers ? registers->size() : 0));
    out.Info = StateInfo{StateFormat::RawDumps, "raw dumps", "",
                         registers ? "registers from their dump" : "default registers", ""};
    return true;
}

}  // namespace formats
