// Pieces the format loaders share: bounds-checked reads and the image's
// word layouts. Internal to src/state.
#pragma once

#include "state/StateFormats.h"
#include "vdp/Registers.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

using Bytes = std::span<const uint8_t>;

inline bool StartsWith(Bytes bytes, std::string_view prefix)
{
    if (bytes.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (bytes[i] != static_cast<uint8_t>(prefix[i]))
            return false;
    return true;
}

// True when bytes reach end; otherwise error names what was cut short, where
// the file ends and what needed the missing bytes.
bool Reaches(size_t available, size_t end, std::string_view what, std::string_view needing, std::string& error);
inline bool Reaches(Bytes bytes, size_t end, std::string_view what, std::string_view needing, std::string& error)
{
    return Reaches(bytes.size(), end, what, needing, error);
}

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t Be32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint32_t Le32(const uint8_t* p)
{
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
inline uint64_t Le64(const uint8_t* p) { return uint64_t{Le32(p + 4)} << 32 | Le32(p); }

// The chip's sprite cache (ChipMemories::SpriteCache) from a format's copy
// of it: count entries, each stride bytes apart, whose first four bytes are
// read at offset k ^ swap (swap 1 for 16-bit words a little-endian host
// wrote, 0 for the chip's order).
void TakeSpriteCache(Bytes kept, size_t count, size_t stride, size_t swap, std::array<uint8_t, 0x400>& cache);

// Marks a decode of a recognised format: every region whole.
void SetWhole(LoadedState& out, size_t fileSize);

using vdp::Hex;
// The first count bytes as text, '.' for each byte that is not printable ASCII.
std::string Printable(Bytes bytes, size_t count);

// Each loader decodes bytes of its own format; what names the bytes in
// messages ("Genesis Plus GX state", "... inside the RetroArch state").
bool LoadGenecyst(Bytes bytes, LoadedState& out, std::string& error);
bool IsGenecystSigned(Bytes bytes);
void LoadFixedOffsets(Bytes bytes, LoadedState& out);
bool LoadGenesisPlusGx(Bytes bytes, std::string_view what, LoadedState& out, std::string& error);
bool LoadBlastEm(Bytes bytes, std::string_view what, LoadedState& out, std::string& error);
bool IsRetroArch(Bytes bytes);
bool LoadRetroArch(Bytes bytes, LoadedState& out, std::string& error);
bool IsPicoDrive(Bytes bytes);
bool LoadPicoDrive(Bytes bytes, std::string_view what, LoadedState& out, std::string& error);
bool IsMednafen(Bytes bytes);
bool LoadMednafen(Bytes bytes, std::string_view what, LoadedState& out, std::string& error);

// A gzip file inflated whole into content, at most StateFileLimit bytes;
// content's old bytes and room are reused.
bool IsGzip(Bytes bytes);
bool InflateGzip(Bytes bytes, std::vector<uint8_t>& content, std::string& error);

// Kinds recognised and refused: true with error naming what the file is.
bool IsMame(Bytes bytes);
std::string MameRefusal();
bool IsUnreadKind(Bytes bytes, std::string& error);

// The names the report gives the formats read (StateInfo::FormatName).
constexpr std::string_view GenecystGensName = "Genecyst (Gens)";
constexpr std::string_view GenecystDgenName = "Genecyst (DGen)";
constexpr std::string_view GenecystOriginalName = "Genecyst (original layout)";
constexpr std::string_view GensGs7Name = "Gens/GS 7";
constexpr std::string_view GenesisPlusGxName = "Genesis Plus GX";
constexpr std::string_view BlastEmName = "BlastEm";
constexpr std::string_view PicoDriveName = "PicoDrive";
constexpr std::string_view MednafenName = "Mednafen";
constexpr std::string_view RetroArchName = "RetroArch";

constexpr std::string_view GenesisPlusGxMagic = "GENPLUS-GX";
constexpr std::string_view BlastEmMagic = "BLSTSZ";

}  // namespace formats
