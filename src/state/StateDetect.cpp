// Detection by content: each format's signature, then its loader.
#include "state/FormatParts.h"

#include <algorithm>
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

std::string Printable(Bytes bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < std::min(bytes.size(), count); ++i)
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
    return text;
}

namespace {

enum class Told { Loaded, Refused, Unsigned };

Told ByResult(bool loaded) { return loaded ? Told::Loaded : Told::Refused; }

// The formats and kinds a signature names; Unsigned for any other file.
Told LoadSigned(Bytes bytes, LoadedState& out, std::string& error)
{
    if (IsRetroArch(bytes))
        return ByResult(LoadRetroArch(bytes, out, error));
    if (StartsWith(bytes, GenesisPlusGxMagic))
        return ByResult(LoadGenesisPlusGx(bytes, "Genesis Plus GX state", out, error));
    if (StartsWith(bytes, BlastEmMagic))
        return ByResult(LoadBlastEm(bytes, "BlastEm state", out, error));
    if (IsPicoDrive(bytes))
        return ByResult(LoadPicoDrive(bytes, "PicoDrive state", out, error));
    if (IsMednafen(bytes))
        return ByResult(LoadMednafen(bytes, "Mednafen state", out, error));
    if (IsGenecystSigned(bytes))
        return ByResult(LoadGenecyst(bytes, out, error));
    return IsUnreadKind(bytes, error) ? Told::Refused : Told::Unsigned;
}

bool LoadGzipped(Bytes bytes, LoadedState& out, std::string& error)
{
    std::vector<uint8_t> content;
    if (!InflateGzip(bytes, content, error))
        return false;
    const Told told = LoadSigned(content, out, error);
    if (told == Told::Unsigned)
        error = "a gzip file whose content is not a save state this tool reads (it starts \"" +
                Printable(content, 8) + "\", " + std::to_string(content.size()) + " bytes)";
    if (told != Told::Loaded)
        return false;
    out.FileSize = bytes.size();
    StateInfo& info = out.Info;
    info.Details = "gzip compressed, " + std::to_string(content.size()) + " bytes inflated" +
                   (info.Details.empty() ? "" : "; " + info.Details);
    return true;
}

}  // namespace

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
    if (IsPicoDrive(head))
        return StateFormat::PicoDrive;
    if (IsMednafen(head))
        return StateFormat::Mednafen;
    if (IsGzip(head))
        return StateFormat::Gzip;
    return IsGenecystSigned(head) ? StateFormat::Genecyst : StateFormat::Unrecognised;
}

bool LoadStateBytes(std::span<const uint8_t> bytes, LoadedState& out, std::string& error)
{
    using namespace formats;
    out.Info = StateInfo{};
    if (IsGzip(bytes))
        return LoadGzipped(bytes, out, error);
    const Told told = LoadSigned(bytes, out, error);
    if (told != Told::Unsigned)
        return told == Told::Loaded;
    if (bytes.size() < static_cast<size_t>(SaveStateSize)) {
        error = "not a save state this tool reads: no signature it knows, and at " + std::to_string(bytes.size()) +
                " bytes too short for the Genecyst layout (its VRAM ends at byte " + std::to_string(SaveStateSize) +
                ")";
        return false;
    }
    LoadFixedOffsets(bytes, out);
    return true;
}
