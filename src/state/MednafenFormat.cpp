// Mednafen states (state.cpp, MDFNSS_SaveSM), once inflated: 32 bytes of
// little-endian header
//   "MDFNSVST" and a u64 save time (older writers: "MEDNAFENSVESTATE")
//   u32 version (0x00102900 = 1.29.0; the loader refuses below 0x900)
//   u32 total length, header included; bit 31 set when the host was big-endian
//   u32, u32 preview width and height
// then the preview picture (width x height x 3 bytes of RGB) and sections of a
// 32-byte NUL-padded name, a u32 little-endian body length and the body. A
// body holds variables: u8 name length, the name, u32 little-endian data
// length, the data. The Mega Drive VDP's section "VDP":
//   vram   65,536 bytes, VDP byte a at vram[a ^ 1] on any host
//   cram   64 host-order words packed R bits 8-6, G 5-3, B 2-0
//   vsram  64 host-order words as written, entries 0-39 on the chip
//   reg    32 bytes, registers 0-23 the chip's
//   scanline, vint_pending: where the frame stood
// Offsets move with the preview size and the version: sections and variables
// are found by name.
#include "state/FormatParts.h"

#include <algorithm>
#include <optional>

namespace formats {
namespace {

constexpr size_t HeaderSize = 32, SectionNameSize = 32;
constexpr uint32_t OldestVersion = 0x900, BigEndianFlag = 0x80000000u;

struct Header {
    uint32_t Version = 0;
    size_t Total = 0;
    bool BigEndian = false;
    uint32_t PreviewWidth = 0, PreviewHeight = 0;
};

bool ReadHeader(Bytes bytes, std::string_view what, Header& header, std::string& error)
{
    if (!Reaches(bytes, HeaderSize, what, "its header", error))
        return false;
    header.Version = Le32(bytes.data() + 16);
    const uint32_t total = Le32(bytes.data() + 20);
    header.BigEndian = (total & BigEndianFlag) != 0;
    header.Total = total & ~BigEndianFlag;
    header.PreviewWidth = Le32(bytes.data() + 24);
    header.PreviewHeight = Le32(bytes.data() + 28);
    if (header.Version < OldestVersion) {
        error = std::string(what) + " is version " + Hex(header.Version, 8) + "; Mednafen reads " +
                Hex(OldestVersion, 8) + " and later";
        return false;
    }
    return Reaches(bytes, header.Total, what, "the total length its header gives", error);
}

std::string_view Text(Bytes bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The body of the section of that name, between from and end.
std::optional<Bytes> FindSection(Bytes bytes, size_t from, size_t end, std::string_view name, std::string_view what,
                                 std::string& error)
{
    for (size_t at = from; at < end;) {
        if (!Reaches(end, at + SectionNameSize + 4, what, "a section header", error))
            return std::nullopt;
        Bytes title = bytes.subspan(at, SectionNameSize);
        size_t length = 0;
        while (length < title.size() && title[length] != 0)
            ++length;
        const size_t start = at + SectionNameSize + 4, size = Le32(bytes.data() + at + SectionNameSize);
        if (!Reaches(end, start + size, what, "section \"" + std::string(Text(title.first(length))) + "\"", error))
            return std::nullopt;
        if (Text(title.first(length)) == name)
            return bytes.subspan(start, size);
        at = start + size;
    }
    error = std::string(what) + " has no " + std::string(name) + " section";
    return std::nullopt;
}

// The data of the variable of that name in a section body, or nothing.
std::optional<Bytes> FindVariable(Bytes body, std::string_view name)
{
    for (size_t at = 0; at < body.size();) {
        const size_t nameEnd = at + 1 + body[at];
        if (nameEnd + 4 > body.size())
            return std::nullopt;
        const size_t size = Le32(body.data() + nameEnd), start = nameEnd + 4;
        if (size > body.size() - start)
            return std::nullopt;
        if (Text(body.subspan(at + 1, body[at])) == name)
            return body.subspan(start, size);
        at = start + size;
    }
    return std::nullopt;
}

struct Variable {
    const char* Name;
    size_t Need;
    Bytes Data;
};

bool FindVariables(Bytes vdp, std::span<Variable> variables, std::string_view what, std::string& error)
{
    for (Variable& v : variables) {
        const std::optional<Bytes> data = FindVariable(vdp, v.Name);
        if (!data || data->size() < v.Need) {
            error = std::string(what) + " VDP section " +
                    (data ? "holds " + std::to_string(data->size()) + " bytes of \"" + v.Name + "\"; it should hold " +
                                std::to_string(v.Need)
                          : "has no variable \"" + std::string(v.Name) + "\"");
            return false;
        }
        v.Data = *data;
    }
    return true;
}

uint16_t UnpackCram(uint16_t packed)
{
    return static_cast<uint16_t>((packed & 7) << 9 | ((packed >> 3) & 7) << 5 | ((packed >> 6) & 7) << 1);
}

// Where the frame stood: line 224 with the V-interrupt pending in every state
// the emulator writes at the end of its frame.
std::string Moment(Bytes vdp, bool bigEndian)
{
    const std::optional<Bytes> line = FindVariable(vdp, "scanline");
    const std::optional<Bytes> vint = FindVariable(vdp, "vint_pending");
    if (!line || line->size() < 2)
        return "line 224 with the V-interrupt pending (not recorded)";
    const uint8_t* p = line->data() + (bigEndian ? line->size() - 2 : 0);
    const unsigned number = bigEndian ? Be16(p) : Le16(p);
    const bool pending = vint && !vint->empty() && std::any_of(vint->begin(), vint->end(), [](uint8_t b) { return b; });
    return "line " + std::to_string(number) + (pending ? " with the V-interrupt pending" : ", no V-interrupt pending");
}

// vram, cram, vsram, reg, in that order.
void Decode(std::span<const Variable, 4> vars, bool bigEndian, ChipMemories& chip)
{
    for (size_t a = 0; a < chip.Vram.size(); ++a)
        chip.Vram[a] = vars[0].Data[a ^ 1];
    const auto word = [bigEndian](Bytes data, size_t i) {
        return bigEndian ? Be16(data.data() + 2 * i) : Le16(data.data() + 2 * i);
    };
    for (size_t i = 0; i < chip.Cram.size(); ++i)
        chip.Cram[i] = UnpackCram(word(vars[1].Data, i));
    for (size_t i = 0; i < chip.Vsram.size(); ++i)
        chip.Vsram[i] = word(vars[2].Data, i);
    for (size_t i = 0; i < chip.Registers.size(); ++i)
        chip.Registers[i] = vars[3].Data[i];
}

}  // namespace

bool IsMednafen(Bytes bytes) { return StartsWith(bytes, "MDFNSVST") || StartsWith(bytes, "MEDNAFENSVESTATE"); }

bool LoadMednafen(Bytes bytes, std::string_view what, LoadedState& out, std::string& error)
{
    Header header;
    if (!ReadHeader(bytes, what, header, error))
        return false;
    // Width and height are below 65,536 in any picture the emulator makes.
    const uint64_t preview =
        uint64_t{std::min(header.PreviewWidth, 0x10000u)} * std::min(header.PreviewHeight, 0x10000u) * 3;
    if (!Reaches(header.Total, HeaderSize + preview, what, "its preview picture", error))
        return false;
    const std::optional<Bytes> vdp =
        FindSection(bytes, HeaderSize + static_cast<size_t>(preview), header.Total, "VDP", what, error);
    Variable vars[] = {{"vram", 0x10000, {}}, {"cram", 128, {}}, {"vsram", 80, {}}, {"reg", 24, {}}};
    if (!vdp || !FindVariables(*vdp, vars, what, error))
        return false;
    Decode(vars, header.BigEndian, out.Chip);
    // sat: the chip's copy of the sprite table area (entry n at 8n), stored like vram.
    const std::optional<Bytes> sat = FindVariable(*vdp, "sat");
    if (sat && sat->size() >= 0x400) {
        TakeSpriteCache(sat->first(0x400), 0x400 / 8, 8, 1, out.Chip.SpriteCache);
        out.Chip.HasSpriteCache = true;
    }
    SetWhole(out, bytes.size());
    StateInfo& info = out.Info;
    info.Format = StateFormat::Mednafen;
    info.FormatName = MednafenName;
    info.Version = "version " + Hex(header.Version, 8);
    info.Details = (preview ? "a preview of the frame shown, " + std::to_string(header.PreviewWidth) + " x " +
                                  std::to_string(header.PreviewHeight) + " pixels of RGB"
                            : std::string("no preview picture")) +
                   (header.BigEndian ? "; written by a big-endian host" : "");
    info.Moment = Moment(*vdp, header.BigEndian);
    return true;
}

}  // namespace formats
