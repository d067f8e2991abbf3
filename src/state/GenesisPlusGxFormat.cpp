// Genesis Plus GX states (state_save in core/state.c). A Mega Drive or Mega-CD
// state starts:
//   16 bytes  "GENPLUS-GX x.y.z"
//   0x10000   68000 work RAM, 0x2000 Z80 RAM, 1 byte Z80 state, 4 bytes Z80 bank
//   0x10      I/O registers
// then the VDP block (vdp_context_save in core/vdp_ctrl.c):
//   0x400 sprite table cache, 0x10000 VRAM, 0x80 CRAM, 0x80 VSRAM, 0x20 registers, ...
// The cache mirrors the VRAM writes that land in the sprite table (reg 5),
// at the same offset from the table's start, as host-order words; the core
// draws only the first two words of each entry from it.
// The core keeps VRAM and VSRAM as 16-bit words in host order, and CRAM as
// 9-bit BBBGGGRRR words in host order. Master System and Game Gear states keep
// only 0x2000 bytes of work RAM, so their VDP block sits elsewhere; the CRAM
// check below refuses them rather than showing noise.
#include "state/FormatParts.h"

namespace formats {
namespace {

constexpr size_t VdpAt = 16 + 0x10000 + 0x2000 + 1 + 4 + 0x10;
constexpr size_t SatAt = VdpAt, SatEntries = 0x400 / 8;
constexpr size_t VramAt = VdpAt + 0x400, CramAt = VramAt + 0x10000, VsramAt = CramAt + 0x80, RegsAt = VsramAt + 0x80;
constexpr size_t VdpEnd = RegsAt + 0x20;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// "GENPLUS-GX 1.7.5": the core loads 1.7.5 and later, whose layout is the one above.
bool CheckVersion(Bytes bytes, std::string_view what, std::string& version, std::string& error)
{
    if (!Reaches(bytes, 16, what, "its version string", error))
        return false;
    version.assign(bytes.begin(), bytes.begin() + 16);
    const bool wellFormed = bytes[10] == ' ' && IsDigit(bytes[11]) && bytes[12] == '.' && IsDigit(bytes[13]) &&
                            bytes[14] == '.' && IsDigit(bytes[15]);
    if (!wellFormed) {
        error = std::string(what) + " has no version number after GENPLUS-GX";
        return false;
    }
    if (bytes[11] < '1' || bytes[13] < '7' || bytes[15] < '5') {
        error = std::string(what) + " is version " + version.substr(11) +
                "; only 1.7.5 and later have the layout this tool reads";
        return false;
    }
    return true;
}

// Every CRAM word fits in 9 bits when read in the writer's byte order.
bool CramFits(Bytes bytes, bool bigEndian)
{
    for (size_t i = 0; i < 64; ++i) {
        const uint8_t* p = bytes.data() + CramAt + 2 * i;
        if ((bigEndian ? Be16(p) : Le16(p)) > 0x1FF)
            return false;
    }
    return true;
}

uint16_t UnpackCram(uint16_t packed)
{
    return static_cast<uint16_t>(((packed >> 6) & 7) << 9 | ((packed >> 3) & 7) << 5 | (packed & 7) << 1);
}

}  // namespace

bool LoadGenesisPlusGx(Bytes bytes, std::string_view what, LoadedState& out, std::string& error)
{
    std::string version;
    if (!CheckVersion(bytes, what, version, error) || !Reaches(bytes, VdpEnd, what, "its VDP block", error))
        return false;
    // States come from little-endian hosts, except the GameCube and Wii builds.
    const bool bigEndian = !CramFits(bytes, false) && CramFits(bytes, true);
    if (!bigEndian && !CramFits(bytes, false)) {
        error = std::string(what) + " holds CRAM words wider than 9 bits at byte " + std::to_string(CramAt) +
                ": its VDP block is not where a Mega Drive state keeps it (a Master System or Game Gear state?)";
        return false;
    }
    const size_t low = bigEndian ? 1 : 0, high = 1 - low;
    ChipMemories& chip = out.Chip;
    const auto word = [&](size_t at) { return static_cast<uint16_t>(bytes[at + high] << 8 | bytes[at + low]); };
    for (size_t i = 0; i < chip.Registers.size(); ++i)
        chip.Registers[i] = bytes[RegsAt + i];
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = UnpackCram(word(CramAt + 2 * i));
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = word(VsramAt + 2 * i);
    // VRAM as host-order words: the chip's high byte first.
    for (size_t i = 0; i < chip.Vram.size(); i += 2) {
        chip.Vram[i] = bytes[VramAt + i + high];
        chip.Vram[i + 1] = bytes[VramAt + i + low];
    }
    TakeSpriteCache(bytes.subspan(SatAt, 0x400), SatEntries, 8, low == 0 ? 1 : 0, chip.SpriteCache);
    chip.HasSpriteCache = true;
    SetWhole(out, bytes.size());
    out.Info.Format = StateFormat::GenesisPlusGx;
    out.Info.FormatName = GenesisPlusGxName;
    out.Info.Version = version;
    out.Info.Details = bigEndian ? "written by a big-endian host" : "";
    out.Info.Moment = "end of active line 223 (V-blank and its V-interrupt next)";  // between two frames
    return true;
}

}  // namespace formats
