#include "replay/Rom.h"

#include "platform/Files.h"

namespace replay {

namespace {

// A header text field: printable ASCII, runs of spaces squeezed, ends trimmed.
std::string Field(std::span<const uint8_t> rom, size_t at, size_t length)
{
    std::string text;
    for (size_t i = at; i < at + length && i < rom.size(); ++i) {
        const char c = rom[i] >= 0x20 && rom[i] < 0x7F ? static_cast<char>(rom[i]) : ' ';
        if (c != ' ' || (!text.empty() && text.back() != ' '))
            text += c;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

}  // namespace

bool ReadRom(const std::string& path, std::vector<uint8_t>& rom, std::string& error)
{
    if (!platform::ReadRegularFile(path, rom, error, RomLimit)) {
        if (error == platform::FileTooLarge)
            error = "larger than 8 MiB, more than the cartridge space holds: not a Mega Drive ROM";
        return false;
    }
    if (rom.empty()) {
        error = "the ROM is empty";
        return false;
    }
    return true;
}

uint16_t RomSum(std::span<const uint8_t> rom)
{
    uint16_t sum = 0;
    for (size_t i = 0x200; i < rom.size(); i += 2)
        sum = static_cast<uint16_t>(sum + (rom[i] << 8) + (i + 1 < rom.size() ? rom[i + 1] : 0));
    return sum;
}

RomHeader ReadRomHeader(std::span<const uint8_t> rom)
{
    RomHeader h;
    h.Sega = rom.size() >= 0x104 && rom[0x100] == 'S' && rom[0x101] == 'E' && rom[0x102] == 'G' && rom[0x103] == 'A';
    h.Console = Field(rom, 0x100, 16);
    h.DomesticName = Field(rom, 0x120, 48);
    h.OverseasName = Field(rom, 0x150, 48);
    h.Regions = Field(rom, 0x1F0, 3);
    h.Checksum = rom.size() >= 0x190 ? static_cast<uint16_t>(rom[0x18E] << 8 | rom[0x18F]) : 0;
    h.Sum = RomSum(rom);
    return h;
}

}  // namespace replay
