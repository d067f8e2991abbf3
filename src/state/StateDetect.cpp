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

namespace {

using namespace formats;

// A format that names itself in its first bytes, and its loader.
struct SignedReader {
    StateFormat Format;
    bool (*Signed)(Bytes head);
    bool (*Load)(Bytes bytes, LoadedState& out, std::string& error);
};

// The formats told by their first bytes, tried in order; a new format adds its
// line here. Anything none of them claims is read at the Genecyst layout's
// fixed offsets.
constexpr SignedReader Readers[] = {
    {StateFormat::RetroArch, IsRetroArch, LoadRetroArch},
    {StateFormat::GenesisPlusGx, [](Bytes head) { return StartsWith(head, GenesisPlusGxMagic); },
     [](Bytes bytes, LoadedState& out, std::string& error) {
         return LoadGenesisPlusGx(bytes, "Genesis Plus GX state", out, error);
     }},
    {StateFormat::BlastEm, [](Bytes head) { return StartsWith(head, BlastEmMagic); },
     [](Bytes bytes, LoadedState& out, std::string& error) { return LoadBlastEm(bytes, "BlastEm state", out, error); }},
    {StateFormat::Genecyst, IsGenecystSigned, LoadGenecyst},
};

const SignedReader* ReaderOf(Bytes head)
{
    for (const SignedReader& reader : Readers)
        if (reader.Signed(head))
            return &reader;
    return nullptr;
}

}  // namespace

StateFormat SignedFormat(std::span<const uint8_t> head)
{
    const SignedReader* reader = ReaderOf(head);
    return reader ? reader->Format : StateFormat::Unrecognised;
}

bool LoadStateBytes(std::span<const uint8_t> bytes, LoadedState& out, std::string& error)
{
    out.Info = StateInfo{};
    out.VsramWordsRead = out.Chip.Vsram.size();
    out.VsramOrderOpen = false;
    if (const SignedReader* reader = ReaderOf(bytes))
        return reader->Load(bytes, out, error);
    LoadFixedOffsets(bytes, out);
    return true;
}
