// Detection by content: each format's signature, then its loader.
#include "state/FormatParts.h"

#include <cstdio>

namespace formats {

bool Reaches(size_t available, size_t end, std::string_view what, std::string_view needing, std::string& error)
{
    if (end <= available)
        return true;
    error = std::string(what) + " cut short at byte " + std::to_string(available) + " (" + std::to_string(end) +
            " bytes needed for " + std::string(needing) + ")";
    return false;
}

void SetWhole(LoadedState& out, size_t fileSize)
{
    out.FileSize = fileSize;
    out.Complete = true;
    out.Regions = RegionsPresent{};
}

std::string Hex(uint32_t value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace formats

StateFormat SignedFormat(std::span<const uint8_t> head)
{
    using namespace formats;
    if (IsRetroArch(head))
        return StateFormat::RetroArch;
    if (StartsWith(head, GenesisPlusGxMagic))
        return StateFormat::GenesisPlusGx;
    if (StartsWith(head, BlastEmMagic))
        return StateFormat::BlastEm;
    return IsGenecystSigned(head) ? StateFormat::Genecyst : StateFormat::Unrecognised;
}

bool LoadStateBytes(std::span<const uint8_t> bytes, LoadedState& out, std::string& error)
{
    using namespace formats;
    out.Info = StateInfo{};
    if (IsRetroArch(bytes))
        return LoadRetroArch(bytes, out, error);
    if (StartsWith(bytes, GenesisPlusGxMagic))
        return LoadGenesisPlusGx(bytes, "Genesis Plus GX state", out, error);
    if (StartsWith(bytes, BlastEmMagic))
        return LoadBlastEm(bytes, "BlastEm state", out, error);
    if (IsGenecystSigned(bytes))
        return LoadGenecyst(bytes, out, error);
    LoadFixedOffsets(bytes, out);
    return true;
}
