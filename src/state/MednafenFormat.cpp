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
// are found by name. What a replay takes besides (md/system.cpp, md/vdp.cpp,
// hw_cpu/m68k/m68k.cpp, hw_cpu/z80-fuse/z80.cpp, in the host's order):
//   M68K  DA (D0-D7, A0-A7 u32), PC u32 (the next instruction), SRHB (SR's
//         high byte), Flag_Z, Flag_N, Flag_X, Flag_C, Flag_V (a byte each),
//         SP_Inactive u32 (the other stack pointer), XPending u32 (bit 8:
//         stopped); written from version 0x939 on
//   MAIN  work_ram (65,536 bytes, high byte first), zram (8,192), zbusreq
//         and zreset (bit 0: bus requested, reset released), zirq (the Z80's
//         INT), zbank u32 (a 68000 address), z80_cycle_counter s32 (master
//         clocks the Z80 owes the 68000; 0 or less, the Z80 stands ahead)
//   Z80   AF BC DE HL AF_ BC_ DE_ HL_ IX IY SP PC u16, I, IFF1, IFF2, IM, R
//         u8, halted s32 (the PC then stands on the HALT),
//         interrupts_enabled_at and z80_tstates u64 (equal just after EI)
//   VDP   addr u16, code u8, pending u8, status u16, hint_pending,
//         vint_pending, dma_fill (a byte each), counter u16 (the H-interrupt
//         counter, stepped already for the line scanline s32 stands on)
// The frame ends when the V-interrupt is raised on the first blank line:
// the moment stands there, the interrupt up and the Z80's INT with it.
#include "machine/Timing.h"
#include "state/CpuPart.h"
#include "state/CpuPartParts.h"
#include "state/FormatParts.h"

#include <algorithm>
#include <optional>

namespace formats {
namespace {

constexpr size_t HeaderSize = 32, SectionNameSize = 32;
constexpr uint32_t OldestVersion = 0x900, BigEndianFlag = 0x80000000u;
// States of earlier versions keep the 68000 in an older core's form.
constexpr uint32_t M68kSectionVersion = 0x939;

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

// The body of the section of that name, between from and end; missing set
// when the sections end whole without it.
std::optional<Bytes> FindSection(Bytes bytes, size_t from, size_t end, std::string_view name, std::string_view what,
                                 std::string& error, bool* missing = nullptr)
{
    if (missing)
        *missing = false;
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
    if (missing)
        *missing = true;
    return std::nullopt;
}

// Where the sections start (past the header and the preview picture).
bool SectionsStart(Bytes bytes, std::string_view what, Header& header, size_t& from, std::string& error)
{
    if (!ReadHeader(bytes, what, header, error))
        return false;
    // Width and height are below 65,536 in any picture the emulator makes.
    const uint64_t preview =
        uint64_t{std::min(header.PreviewWidth, 0x10000u)} * std::min(header.PreviewHeight, 0x10000u) * 3;
    if (!Reaches(header.Total, HeaderSize + preview, what, "its preview picture", error))
        return false;
    from = HeaderSize + static_cast<size_t>(preview);
    return true;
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

// What the state keeps besides the chip for a replay, in words.
std::string KeptParts(Bytes bytes, size_t from, size_t end, uint32_t version)
{
    const std::pair<const char*, const char*> parts[] = {{"M68K", version < M68kSectionVersion ? "" : "the 68000"},
                                                         {"Z80", "the Z80"},
                                                         {"MAIN", "both RAMs and the Z80's bus"}};
    std::string kept, unused;
    for (const auto& [section, name] : parts)
        if (*name && FindSection(bytes, from, end, section, "", unused))
            kept += (kept.empty() ? "" : ", ") + std::string(name);
    return kept.empty() ? "keeps no CPU part" : "keeps " + kept;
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
    size_t from = 0;
    if (!SectionsStart(bytes, what, header, from, error))
        return false;
    const uint64_t preview = from - HeaderSize;
    const std::optional<Bytes> vdp = FindSection(bytes, from, header.Total, "VDP", what, error);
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
                   (header.BigEndian ? "; written by a big-endian host" : "") + "; " +
                   KeptParts(bytes, from, header.Total, header.Version);
    info.Moment = Moment(*vdp, header.BigEndian);
    return true;
}

namespace {

// One section's variables, values in the host's order the header gives.
class Variables {
public:
    Variables(Bytes body, std::string_view section, bool bigEndian)
        : body_(body), section_(section), bigEndian_(bigEndian)
    {}

    // The data of a variable of at least size bytes; false with error naming
    // it when it is absent or shorter.
    bool Data(const char* name, size_t size, Bytes& data, std::string& error) const
    {
        const std::optional<Bytes> found = FindVariable(body_, name);
        if (found && found->size() >= size) {
            data = *found;
            return true;
        }
        error = "the Mednafen state's " + std::string(section_) + " section " +
                (found ? "holds " + std::to_string(found->size()) + " bytes of \"" + name + "\"; it should hold " +
                             std::to_string(size)
                       : "has no variable \"" + std::string(name) + "\"");
        return false;
    }

    // A value of size bytes (1, 2, 4 or 8).
    bool Value(const char* name, size_t size, uint64_t& value, std::string& error) const
    {
        Bytes data;
        if (!Data(name, size, data, error))
            return false;
        value = Decode(data.first(size));
        return true;
    }

    // As Value, fallback when the variable is absent or shorter.
    uint64_t ValueOr(const char* name, size_t size, uint64_t fallback) const
    {
        const std::optional<Bytes> found = FindVariable(body_, name);
        return found && found->size() >= size ? Decode(found->first(size)) : fallback;
    }

    // Up to 8 bytes as one value.
    uint64_t Decode(Bytes data) const
    {
        uint64_t value = 0;
        for (size_t i = 0; i < data.size(); ++i)
            value |= uint64_t{data[bigEndian_ ? data.size() - 1 - i : i]} << (8 * i);
        return value;
    }

private:
    Bytes body_;
    std::string_view section_;
    bool bigEndian_;
};

// M68K: the registers, SR put together from its high byte and the flags.
bool ReadM68k(const Variables& vars, m68k::Registers& m, std::string& error)
{
    Bytes da;
    uint64_t pc = 0, srhb = 0, otherSp = 0;
    if (!vars.Data("DA", 64, da, error) || !vars.Value("PC", 4, pc, error) || !vars.Value("SRHB", 1, srhb, error) ||
        !vars.Value("SP_Inactive", 4, otherSp, error))
        return false;
    for (size_t i = 0; i < 16; ++i)
        (i < 8 ? m.D[i] : m.A[i - 8]) = static_cast<uint32_t>(vars.Decode(da.subspan(4 * i, 4)));
    uint16_t sr = static_cast<uint16_t>(srhb << 8);
    constexpr std::pair<const char*, uint16_t> flags[] = {
        {"Flag_X", 0x10}, {"Flag_N", 0x08}, {"Flag_Z", 0x04}, {"Flag_V", 0x02}, {"Flag_C", 0x01}};
    for (const auto& [name, bit] : flags) {
        uint64_t on = 0;
        if (!vars.Value(name, 1, on, error))
            return false;
        if (on)
            sr = static_cast<uint16_t>(sr | bit);
    }
    m.Pc = static_cast<uint32_t>(pc) & 0xFFFFFF;
    m.Sr = sr;
    TakeStacks(m, static_cast<uint32_t>(otherSp));
    // XPending bit 8: stopped by STOP.
    m.Stopped = vars.ValueOr("XPending", 4, 0) & 0x100;
    return true;
}

// MAIN: both RAMs and the Z80's bus as the 68000 left it.
bool ReadMain(const Variables& vars, machine::Moment& out, std::string& error)
{
    Bytes ram, zram;
    uint64_t busreq = 0, reset = 0, bank = 0;
    if (!vars.Data("work_ram", out.Ram.size(), ram, error) || !vars.Data("zram", out.Z80Ram.size(), zram, error) ||
        !vars.Value("zbusreq", 1, busreq, error) || !vars.Value("zreset", 1, reset, error) ||
        !vars.Value("zbank", 4, bank, error))
        return false;
    std::copy_n(ram.begin(), out.Ram.size(), out.Ram.begin());
    std::copy_n(zram.begin(), out.Z80Ram.size(), out.Z80Ram.begin());
    out.Z80.BusRequested = busreq & 1;
    out.Z80.ResetReleased = reset & 1;
    out.Z80.Bank = static_cast<uint32_t>(bank) & 0xFF8000;
    out.Z80Interrupt = vars.ValueOr("zirq", 1, 0) & 1;
    const auto owed = static_cast<int32_t>(static_cast<uint32_t>(vars.ValueOr("z80_cycle_counter", 4, 0)));
    out.Z80ClockAhead = owed < 0 ? Z80Lead(-int64_t{owed}, 0) : 0;
    return true;
}

// Z80: the registers, when all are there and hold what a Z80 can.
void ReadZ80(const Variables& vars, machine::Moment& out)
{
    z80::Registers r;
    std::string unused;
    uint16_t* pairs[] = {&r.af, &r.bc, &r.de, &r.hl, &r.af_, &r.bc_, &r.de_, &r.hl_, &r.ix, &r.iy, &r.sp, &r.pc};
    const char* names[] = {"AF", "BC", "DE", "HL", "AF_", "BC_", "DE_", "HL_", "IX", "IY", "SP", "PC"};
    uint64_t value = 0;
    for (size_t i = 0; i < std::size(pairs); ++i) {
        if (!vars.Value(names[i], 2, value, unused))
            return;
        *pairs[i] = static_cast<uint16_t>(value);
    }
    uint64_t i = 0, rr = 0, iff1 = 0, iff2 = 0, im = 0;
    if (!vars.Value("I", 1, i, unused) || !vars.Value("R", 1, rr, unused) || !vars.Value("IFF1", 1, iff1, unused) ||
        !vars.Value("IFF2", 1, iff2, unused) || !vars.Value("IM", 1, im, unused) || iff1 > 1 || iff2 > 1 || im > 2)
        return;
    r.i = static_cast<uint8_t>(i);
    r.r = static_cast<uint8_t>(rr);
    r.iff1 = iff1;
    r.iff2 = iff2;
    r.im = static_cast<uint8_t>(im);
    // Its PC stands on the HALT; here a halted Z80's is past it.
    r.halted = vars.ValueOr("halted", 4, 0) != 0;
    if (r.halted)
        ++r.pc;
    const uint64_t now = vars.ValueOr("z80_tstates", 8, 0);
    r.ei = now != 0 && vars.ValueOr("interrupts_enabled_at", 8, 0) == now;
    out.Z80Registers = r;
    out.Z80Kept = true;
}

// VDP: the command latch, the flags and counter, and where the frame stood.
bool ReadVdp(const Variables& vars, machine::Moment& out, std::string& error)
{
    Bytes reg;
    uint64_t addr = 0, code = 0, pending = 0, status = 0, hint = 0, vint = 0, counter = 0, line = 0;
    if (!vars.Data("reg", 24, reg, error) || !vars.Value("addr", 2, addr, error) ||
        !vars.Value("code", 1, code, error) || !vars.Value("pending", 1, pending, error) ||
        !vars.Value("status", 2, status, error) || !vars.Value("hint_pending", 1, hint, error) ||
        !vars.Value("vint_pending", 1, vint, error) || !vars.Value("counter", 2, counter, error) ||
        !vars.Value("scanline", 4, line, error))
        return false;
    machine::VdpInternals& v = out.Vdp;
    v.CommandKnown = true;
    v.Address = static_cast<uint32_t>(addr);
    v.Code = static_cast<uint8_t>(code & 0x3F);
    v.Pending = pending != 0;
    v.TakeStatus(static_cast<uint16_t>(status));
    v.HIntPending = hint != 0;
    v.VIntPending = vint != 0;
    v.FillPending = vars.ValueOr("dma_fill", 1, 0) != 0;
    // The counter has stepped for the line already; the replay steps it at
    // the line's start: one step back (a reload back to 0).
    if (counter <= 0xFF) {
        v.HIntCounter = counter == reg[10] && v.HIntPending ? 0 : static_cast<int>(counter) + 1;
        out.HIntCounterKept = true;
    }
    const auto at = static_cast<int32_t>(static_cast<uint32_t>(line));
    const int active = machine::ActiveLines(reg[1] & 8);
    out.StartLine = at >= 0 && at < active ? at : machine::Moment::BlankStart;
    if (at == active && v.VIntPending)
        StandAtVInt(out, reg[12]);
    return true;
}

}  // namespace

CpuPartResult ReadMednafenCpuPart(Bytes bytes, machine::Moment& out, std::string& error)
{
    constexpr std::string_view what = "the Mednafen state";
    Header header;
    size_t from = 0;
    if (!SectionsStart(bytes, what, header, from, error))
        return CpuPartResult::Invalid;
    if (header.Version < M68kSectionVersion) {
        error = "a Mednafen state of version " + Hex(header.Version, 8) +
                " keeps its 68000 in an older core's form, which is not read (version " + Hex(M68kSectionVersion, 8) +
                " and later are)";
        return CpuPartResult::Invalid;
    }
    const auto section = [&](std::string_view name, bool* missing = nullptr) {
        return FindSection(bytes, from, header.Total, name, what, error, missing);
    };
    const std::optional<Bytes> m68k = section("M68K"), main = m68k ? section("MAIN") : std::nullopt;
    const std::optional<Bytes> vdp = main ? section("VDP") : std::nullopt;
    if (!vdp)
        return CpuPartResult::Invalid;
    bool noZ80 = false;
    const std::optional<Bytes> z80 = section("Z80", &noZ80);
    if (!z80 && !noZ80)
        return CpuPartResult::Invalid;
    ClearCpuPart(out);
    if (!ReadM68k({*m68k, "M68K", header.BigEndian}, out.M68k, error) ||
        !ReadMain({*main, "MAIN", header.BigEndian}, out, error) ||
        !ReadVdp({*vdp, "VDP", header.BigEndian}, out, error))
        return CpuPartResult::Invalid;
    if (z80)
        ReadZ80({*z80, "Z80", header.BigEndian}, out);
    if (!CheckM68k(out.M68k, error))
        return CpuPartResult::Invalid;
    return CpuPartResult::Ok;
}

}  // namespace formats
