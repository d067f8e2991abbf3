// BlastEm native states (serialize.c): "BLSTSZ" and two ident bytes, then
// sections of a big-endian 16-bit id and 32-bit size. Section 3 is the VDP
// (vdp_serialize in vdp.c):
//   1 byte  section version (a first byte of 64 is a version 0 section that
//           starts with the VRAM size)
//   1 byte  VRAM size in KiB
//   VRAM as the chip holds it, CRAM 64 words, VSRAM 40 words (version 1) or
//   64 words (later), every word big-endian, 320 bytes of sprite cache, then
//   registers 0 to 23.
// The cache holds bytes 0-3 of each of the 80 entries, 4 bytes an entry, in
// the chip's byte order.
#include "state/FormatParts.h"

#include <algorithm>

namespace formats {
namespace {

constexpr size_t IdentSize = 8, SectionHeader = 6;
constexpr uint16_t VdpSection = 3;
constexpr size_t SpriteCacheEntries = 80, SpriteCache = 4 * SpriteCacheEntries;

struct Section {
    size_t At = 0, Size = 0;
};

bool FindVdpSection(Bytes bytes, std::string_view what, Section& vdp, std::string& error)
{
    size_t at = IdentSize;
    while (at < bytes.size()) {
        if (at + SectionHeader > bytes.size())
            return Reaches(bytes, at + SectionHeader, what, "a section header", error);
        const uint16_t id = Be16(bytes.data() + at);
        const size_t size = Be32(bytes.data() + at + 2);
        const size_t start = at + SectionHeader;
        if (start + size > bytes.size())
            return Reaches(bytes, start + size, what, "section " + std::to_string(id), error);
        if (id == VdpSection) {
            vdp = {start, size};
            return true;
        }
        at = start + size;
    }
    error = std::string(what) + " has no VDP section";
    return false;
}

}  // namespace

bool LoadBlastEm(Bytes bytes, std::string_view what, LoadedState& out, std::string& error)
{
    Section vdp;
    if (!Reaches(bytes, IdentSize, what, "its ident", error) || !FindVdpSection(bytes, what, vdp, error))
        return false;
    const Bytes section = bytes.subspan(vdp.At, vdp.Size);
    const std::string inSection = std::string(what) + " VDP section (at byte " + std::to_string(vdp.At) + ")";
    if (!Reaches(section, 2, inSection, "its version and VRAM size", error))
        return false;
    const bool oldest = section[0] == 64;
    const unsigned version = oldest ? 0 : section[0];
    const size_t vramKiB = oldest ? 64 : section[1];
    if (vramKiB < 64) {
        error = inSection + " holds " + std::to_string(vramKiB) + " KiB of VRAM; a Mega Drive VDP has 64";
        return false;
    }
    const size_t vramAt = oldest ? 1 : 2;
    const size_t cramAt = vramAt + vramKiB * 1024, vsramAt = cramAt + 128;
    const size_t regsAt = vsramAt + (version > 1 ? 128 : 80) + SpriteCache;
    if (!Reaches(section, regsAt + 24, inSection, "its registers", error))
        return false;
    ChipMemories& chip = out.Chip;
    std::copy_n(section.data() + vramAt, chip.Vram.size(), chip.Vram.begin());
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = Be16(section.data() + cramAt + 2 * i);
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = Be16(section.data() + vsramAt + 2 * i);
    std::copy_n(section.data() + regsAt, chip.Registers.size(), chip.Registers.begin());
    TakeSpriteCache(section.subspan(regsAt - SpriteCache, SpriteCache), SpriteCacheEntries, 4, 0, chip.SpriteCache);
    chip.HasSpriteCache = true;
    SetWhole(out, bytes.size());
    out.Info.Format = StateFormat::BlastEm;
    out.Info.FormatName = BlastEmName;
    out.Info.Version = "VDP section version " + std::to_string(version);
    out.Info.Details = "ident bytes " + Hex(bytes[6], 2) + " " + Hex(bytes[7], 2);
    // A save waits for the first 68000 instruction boundary after the frame's
    // end, the start of line 224 (genesis.c, sync_components).
    out.Info.Moment = "start of V-blank (line 224), at a 68000 instruction boundary";
    return true;
}

}  // namespace formats
