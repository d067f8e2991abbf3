// Detection by content: each format's signature, then its loader.
#include "state/FormatParts.h"
#include "state/GenecystLayout.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace formats {

bool Reaches(size_t available, size_t end, std::string_view what, std::string_view needing, std::string& error)
{
    if (end <= available)
        return true;
    error = std::string(what) + " cut short at byte " + std::to_string(available) + " (" + std::to_string(end) +
            " bytes needed for " + std::string(needing) + ")";
    return false;
}

void TakeSpriteCache(Bytes kept, size_t count, size_t stride, size_t swap, std::array<uint8_t, 0x400>& cache)
{
    cache.fill(0);
    for (size_t n = 0; n < count && 8 * n < cache.size(); ++n)
        for (size_t k = 0; k < 4; ++k)
            cache[8 * n + k] = kept[n * stride + (k ^ swap)];
}

void SetWhole(LoadedState& out, size_t fileSize)
{
    out.FileSize = fileSize;
    out.Complete = true;
    out.Regions = RegionsPresent{};
}

std::string Printable(Bytes bytes, size_t count)
{
    std::string text;
    for (size_t i = 0; i < std::min(bytes.size(), count); ++i)
        text += (bytes[i] >= 0x20 && bytes[i] < 0x7F) ? static_cast<char>(bytes[i]) : '.';
    return text;
}

namespace {

bool LoadGzipped(Bytes bytes, LoadedState& out, std::string& error);

// A format that names itself in its first bytes, and its loader.
struct SignedReader {
    StateFormat Format;
    bool (*Signed)(Bytes head);
    bool (*Load)(Bytes bytes, LoadedState& out, std::string& error);
};

// The formats told by their first bytes, tried in order; a new format adds its
// line here. A gzip file's content is told by the lines after the first.
// Anything none of them claims is refused when of a kind known but not read,
// or when too short for the Genecyst layout, and otherwise read at its fixed
// offsets.
constexpr SignedReader Readers[] = {
    {StateFormat::Gzip, IsGzip, LoadGzipped},
    {StateFormat::RetroArch, IsRetroArch, LoadRetroArch},
    {StateFormat::GenesisPlusGx, [](Bytes head) { return StartsWith(head, GenesisPlusGxMagic); },
     [](Bytes bytes, LoadedState& out, std::string& error) {
         return LoadGenesisPlusGx(bytes, "Genesis Plus GX state", out, error);
     }},
    {StateFormat::BlastEm, [](Bytes head) { return StartsWith(head, BlastEmMagic); },
     [](Bytes bytes, LoadedState& out, std::string& error) { return LoadBlastEm(bytes, "BlastEm state", out, error); }},
    {StateFormat::PicoDrive, IsPicoDrive,
     [](Bytes bytes, LoadedState& out, std::string& error) {
         return LoadPicoDrive(bytes, "PicoDrive state", out, error);
     }},
    {StateFormat::Mednafen, IsMednafen,
     [](Bytes bytes, LoadedState& out, std::string& error) {
         return LoadMednafen(bytes, "Mednafen state", out, error);
     }},
    {StateFormat::Genecyst, IsGenecystSigned, LoadGenecyst},
};

const SignedReader* ReaderOf(Bytes head, std::span<const SignedReader> readers = Readers)
{
    for (const SignedReader& reader : readers)
        if (reader.Signed(head))
            return &reader;
    return nullptr;
}

// Inflated, a signed state of any format but gzip (no gzip within gzip).
bool LoadGzipped(Bytes bytes, LoadedState& out, std::string& error)
{
    // Kept from state to state, so that inflating one takes no fresh memory,
    // unless it was larger than a state of any emulator here.
    constexpr size_t KeptRoom = size_t{8} << 20;
    thread_local std::vector<uint8_t> content;
    struct Trim {
        ~Trim()
        {
            if (content.capacity() > KeptRoom)
                content = {};
        }
    } trim;
    if (!InflateGzip(bytes, content, error))
        return false;
    const SignedReader* reader = ReaderOf(content, std::span(Readers).subspan(1));
    if (!reader) {
        if (!IsUnreadKind(content, error))
            error = "a gzip file whose content is not a save state this tool reads (it starts \"" +
                    Printable(content, 8) + "\", " + std::to_string(content.size()) + " bytes)";
        return false;
    }
    if (!reader->Load(content, out, error))
        return false;
    out.FileSize = bytes.size();
    StateInfo& info = out.Info;
    info.Details = "gzip compressed, " + std::to_string(content.size()) + " bytes inflated" +
                   (info.Details.empty() ? "" : "; " + info.Details);
    if (out.KeepInner && out.Inner.empty()) {
        out.InnerFormat = info.Format;
        out.Inner = content;
    }
    return true;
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
    out.Inner.clear();
    out.InnerFormat = StateFormat::Unrecognised;
    if (const SignedReader* reader = ReaderOf(bytes))
        return reader->Load(bytes, out, error);
    if (IsUnreadKind(bytes, error))
        return false;
    if (bytes.size() < static_cast<size_t>(SaveStateSize)) {
        error = "not a save state this tool reads: no signature it knows, and at " + std::to_string(bytes.size()) +
                " bytes too short for the Genecyst layout (its VRAM ends at byte " + std::to_string(SaveStateSize) +
                ")";
        return false;
    }
    LoadFixedOffsets(bytes, out);
    return true;
}

std::vector<std::string> ReadFormatNames()
{
    const std::string inner =
        std::string(GenesisPlusGxName) + ", " + std::string(BlastEmName) + " or " + std::string(PicoDriveName);
    return {std::string(GenecystGensName) + " (also Kega Fusion's, and BlastEm's .gst)",
            std::string(GenecystDgenName),
            std::string(GenecystOriginalName),
            std::string(GensGs7Name),
            std::string(GenesisPlusGxName),
            std::string(BlastEmName),
            std::string(PicoDriveName),
            std::string(MednafenName),
            std::string(RetroArchName) + " (" + inner + "), compressed or not",
            "any of them gzip-compressed"};
}

}  // namespace formats
