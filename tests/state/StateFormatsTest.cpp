/*
 * Feeds each emulator format the loader knows, bare, wrapped by RetroArch or gzipped, through
 * formats::LoadStateBytes. Each must give the scene's VDP memories, the sprite cache where the
 * format keeps one, and the right format name, version, details and moment in the frame. A table
 * of broken files and a list of known kinds that are not states check that each is refused with
 * its exact message, with Matches letting "..." stand for text that varies. Raw dumps, files no
 * format claims, VSRAM byte-order detection and ReadStateFile have tests of their own. LoadBytes
 * fills VRAM with 0x5A first, so an entry a loader leaves unwritten shows wherever the expected
 * byte differs.
 */
#include "state/StateFormats.h"

#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "TestSupport.h"
#include "state/GenecystLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// What every loader must give for the scene: the memories as the chip holds them.
std::unique_ptr<formats::ChipMemories> ExpectedMemories(const Scene& scene)
{
    // Fills ChipMemories from the scene, copying VRAM entry by entry into the chip's array. Every
    // successful load is compared with this.
    auto chip = std::make_unique<formats::ChipMemories>();
    chip->Registers = scene.Registers;
    chip->Cram = scene.Colours;
    chip->Vsram = scene.Vsram;
    std::copy(scene.Vram.begin(), scene.Vram.end(), chip->Vram.begin());
    return chip;
}

// The name heads each failure, so a parameterised case shows which format and which memory failed.
// VRAM is compared with == so that a mismatch prints no array.
void ExpectSameMemories(const formats::ChipMemories& actual, const formats::ChipMemories& expected,
                        const std::string& name)
{
    EXPECT_EQ(actual.Registers, expected.Registers) << name << ": registers";
    EXPECT_EQ(actual.Cram, expected.Cram) << name << ": CRAM";
    EXPECT_EQ(actual.Vsram, expected.Vsram) << name << ": VSRAM";
    EXPECT_TRUE(actual.Vram == expected.Vram) << name << ": VRAM";
}

// Holds the result of one load: Ok and Error as LoadStateBytes left them, and the state on the
// heap. The state is made when the Load is built, so LoadBytes can fill it and return the whole by
// move.
struct Load {
    bool Ok = false;
    std::string Error;
    std::unique_ptr<formats::LoadedState> State = std::make_unique<formats::LoadedState>();
};

Load LoadBytes(const Bytes& bytes)
{
    Load load;
    load.State->Chip.Vram.fill(0x5A);  // loading must overwrite every entry
    // On refusal LoadStateBytes returns false and writes Error. The broken-file tests look only at
    // that message.
    load.Ok = formats::LoadStateBytes(bytes, *load.State, load.Error);
    return load;
}

// Whether text holds expected ("..." standing for any text); whole: from its
// first character to its last.
bool Matches(const std::string& text, const std::string& expected, bool whole)
{
    // Splits expected at each "...": "a...b" gives {"a", "b"}. A trailing "..." leaves an empty
    // last piece, which matches any tail.
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        const size_t gap = expected.find("...", from);
        pieces.push_back(expected.substr(from, gap == std::string::npos ? std::string::npos : gap - from));
        if (gap == std::string::npos)
            break;
        from = gap + 3;
    }
    // In a whole match the first piece must open the text. Otherwise it may stand anywhere, so an
    // empty expected matches any text; that is how table rows with "" for details pass.
    size_t at = whole ? 0 : text.find(pieces.front());
    if (at == std::string::npos || (whole && !text.starts_with(pieces.front())))
        return false;
    at += pieces.front().size();
    // Each later piece is searched from where the last one ended, so the pieces must appear in
    // order without overlapping.
    for (size_t i = 1; i < pieces.size(); ++i) {
        at = text.find(pieces[i], at);
        if (at == std::string::npos)
            return false;
        at += pieces[i].size();
    }
    // A whole match with no "..." needs the text to equal expected. With one, the text must also
    // end with the last piece. For example, "cut short at byte ... (16 bytes needed)" matches "cut
    // short at byte 12 (16 bytes needed)".
    return !whole || (pieces.size() == 1 ? text == expected : text.ends_with(pieces.back()) && at <= text.size());
}

// One row of the format table. Name names the test, and Write makes the file from a scene. Format,
// FormatName and Version must equal the loaded info, while DetailsPart need only appear somewhere
// in its details.
struct FormatCase {
    const char* Name;
    std::function<Bytes(const Scene&)> Write;
    formats::StateFormat Format;
    const char* FormatName;
    const char* Version;
    const char* DetailsPart;
};

// Default arguments are not part of a function's type, so WriteGenesisPlusGx cannot itself serve
// as a function of one scene. This wrapper gives the table and the nested writers that form.
Bytes GenesisPlusGx(const Scene& scene) { return WriteGenesisPlusGx(scene); }

// Each row's version comes from the innermost state. A RetroArch wrapper reports the Genesis Plus
// GX string, the BlastEm VDP section version, or the PicoDrive magic and version of the core
// inside. Gzip rows give the inflated size in their details.
const FormatCase FormatCases[] = {
    {"GenecystGens", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Current, 5, 0); },
     formats::StateFormat::Genecyst, "Genecyst (Gens)", "version byte 5",
     "signature GST 40 E0 at bytes 3-4; byte 0x50 = 0x05, byte 0x51 = 0x00"},
    {"GenecystOriginal", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Original, 0, 0); },
     formats::StateFormat::Genecyst, "Genecyst (original layout)", "version byte 0", "E0 40 at bytes 6-7"},
    {"GenecystDgen", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Current, 5, 9); },
     formats::StateFormat::Genecyst, "Genecyst (DGen)", "version byte 5", "byte 0x51 = 0x09"},
    {"GensGs7", WriteGensGs7, formats::StateFormat::GensGs7, "Gens/GS 7", "version byte 7", "byte 0x50 = 0x07"},
    {"GenesisPlusGx", GenesisPlusGx, formats::StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.5", ""},
    {"GenesisPlusGxBigEndianHost", [](const Scene& s) { return WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.5", true); },
     formats::StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.5", "big-endian host"},
    {"GenesisPlusGxLaterVersion",
     [](const Scene& s) { return WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000); },
     formats::StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.6", ""},
    {"RetroArchRastate", [](const Scene& s) { return WriteRetroArch(GenesisPlusGx(s), RetroArchWrap::Rastate); },
     formats::StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.5", "RASTATE 1"},
    {"RetroArchRzipOfRastate",
     [](const Scene& s) {
         // A later Genesis Plus GX version inside RASTATE inside RZIP. Its version string is what
         // the outer RetroArch info must report.
         return WriteRetroArch(WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000),
                               RetroArchWrap::RzipOfRastate);
     },
     formats::StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.6", "RASTATE 1, RZIP compressed"},
    {"RetroArchRzipSmallChunks",
     [](const Scene& s) { return WriteRetroArch(GenesisPlusGx(s), RetroArchWrap::Rzip, 4096); },
     formats::StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.5", "RZIP compressed"},
    {"RetroArchBlastEm", [](const Scene& s) { return WriteRetroArch(WriteBlastEm(s), RetroArchWrap::Rastate); },
     formats::StateFormat::RetroArch, "RetroArch (BlastEm)", "VDP section version 5", "RASTATE 1"},
    {"BlastEm", [](const Scene& s) { return WriteBlastEm(s); }, formats::StateFormat::BlastEm, "BlastEm",
     "VDP section version 5", "ident bytes 0x01 0x07"},
    {"BlastEmVersion1", [](const Scene& s) { return WriteBlastEm(s, 1); }, formats::StateFormat::BlastEm, "BlastEm",
     "VDP section version 1", ""},
    {"BlastEmVersion0", [](const Scene& s) { return WriteBlastEm(s, 0); }, formats::StateFormat::BlastEm, "BlastEm",
     "VDP section version 0", ""},
    {"PicoDrive", [](const Scene& s) { return WritePicoDrive(s); }, formats::StateFormat::PicoDrive, "PicoDrive",
     "PicoSEXT 0x0191", ""},
    {"PicoDriveOlderMagic", [](const Scene& s) { return WritePicoDrive(s, {.Magic = "PicoSMCD"}); },
     formats::StateFormat::PicoDrive, "PicoDrive", "PicoSMCD 0x0191", ""},
    {"PicoDriveBigEndianHost", [](const Scene& s) { return WritePicoDrive(s, {.BigEndianHost = true}); },
     formats::StateFormat::PicoDrive, "PicoDrive", "PicoSEXT 0x0191", "written by a big-endian host"},
    {"PicoDriveGzip", [](const Scene& s) { return Gzip(WritePicoDrive(s)); }, formats::StateFormat::PicoDrive,
     "PicoDrive", "PicoSEXT 0x0191", "gzip compressed, 140690 bytes inflated"},
    // The libretro core's buffer: the stream, then whatever the caller left.
    {"RetroArchPicoDrive",
     [](const Scene& s) {
         // The PicoDrive stream, padded to 679178 bytes with 0xC5, goes inside the MEM block. The
         // loader must read the stream's chunks and pass over the padding.
         return WriteRetroArch(WritePicoDrive(s, {.PadTo = 679178, .Padding = 0xC5}), RetroArchWrap::RzipOfRastate);
     },
     formats::StateFormat::RetroArch, "RetroArch (PicoDrive)", "PicoSEXT 0x0191", "RASTATE 1, RZIP compressed, "},
    {"RetroArchPicoDriveSmallChunks",
     [](const Scene& s) { return WriteRetroArch(WritePicoDrive(s, {.PadTo = 679178}), RetroArchWrap::Rzip, 4096); },
     formats::StateFormat::RetroArch, "RetroArch (PicoDrive)", "PicoSEXT 0x0191", "RZIP compressed"},
    {"Mednafen", [](const Scene& s) { return WriteMednafen(s); }, formats::StateFormat::Mednafen, "Mednafen",
     "version 0x00102900", "gzip compressed, ...a preview of the frame shown, 320 x 224 pixels of RGB"},
    {"MednafenUncompressed", [](const Scene& s) { return WriteMednafenStream(s, {.PreviewWidth = 256}); },
     formats::StateFormat::Mednafen, "Mednafen", "version 0x00102900",
     "a preview of the frame shown, 256 x 224 pixels of RGB"},
    {"MednafenOlderHeader",
     [](const Scene& s) { return WriteMednafen(s, {.Magic = "MEDNAFENSVESTATE", .Version = 0x0932}); },
     formats::StateFormat::Mednafen, "Mednafen", "version 0x00000932", ""},
    {"MednafenBigEndianHostNoPreview",
     [](const Scene& s) { return WriteMednafen(s, {.BigEndianHost = true, .PreviewWidth = 0, .PreviewHeight = 0}); },
     formats::StateFormat::Mednafen, "Mednafen", "version 0x00102900",
     "no preview picture; written by a big-endian host"},
    {"GzipOfGenecyst", [](const Scene& s) { return Gzip(WriteGenecyst(s, GenecystForm::Current, 5, 0)); },
     formats::StateFormat::Genecyst, "Genecyst (Gens)", "version byte 5",
     "gzip compressed, 140408 bytes inflated; signature"},
    {"GzipOfRetroArch", [](const Scene& s) { return Gzip(WriteRetroArch(GenesisPlusGx(s), RetroArchWrap::Rastate)); },
     formats::StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.5", "gzip compressed, "},
};

class EveryFormat : public testing::TestWithParam<FormatCase> {};

// A cache that differs from the table in VRAM in every entry's Y, size and link.
std::vector<uint8_t> MovedTableCache()
{
    // The cache is 0x400 bytes, of which the first 80 entries of 8 bytes are set. Entry n holds n
    // & 1, 0x80 + n, n % 16 and (n + 1) % 80, so entry 3 is 01 83 03 04 and entry 79 links back to
    // 0.
    std::vector<uint8_t> cache(0x400, 0);
    for (size_t n = 0; n < 80; ++n) {
        cache[8 * n] = static_cast<uint8_t>(n & 1);
        cache[8 * n + 1] = static_cast<uint8_t>(0x80 + n);
        cache[8 * n + 2] = static_cast<uint8_t>(n % 16);
        cache[8 * n + 3] = static_cast<uint8_t>((n + 1) % 80);
    }
    return cache;
}

// These are the formats whose loader fills the sprite cache. The Genecyst and Gens/GS 7 rows, the
// only others in the table, must leave HasSpriteCache false.
bool KeepsSpriteCache(formats::StateFormat format)
{
    return format == formats::StateFormat::GenesisPlusGx || format == formats::StateFormat::BlastEm ||
           format == formats::StateFormat::PicoDrive || format == formats::StateFormat::Mednafen ||
           format == formats::StateFormat::RetroArch;
}

TEST_P(EveryFormat, DecodesTheSceneToTheSameImageAndNamesItsFormat)
{
    const FormatCase& format = GetParam();
    Scene scene = FormatScene();
    // Because this cache differs from the VRAM table, a loader that rebuilt the cache from VRAM,
    // instead of taking the file's, fails the comparison below.
    scene.SpriteCache = MovedTableCache();
    const Bytes bytes = format.Write(scene);
    const Load load = LoadBytes(bytes);
    ASSERT_TRUE(load.Ok) << load.Error;
    ExpectSameMemories(load.State->Chip, *ExpectedMemories(scene), format.Name);
    // The chip's sprite cache where the format keeps it, in our layout.
    const bool keeps = KeepsSpriteCache(format.Format);
    EXPECT_EQ(load.State->Chip.HasSpriteCache, keeps);
    if (keeps) {
        // Only the cache's 0x400 bytes are compared, from the start of the loaded cache.
        EXPECT_TRUE(
            std::equal(scene.SpriteCache.begin(), scene.SpriteCache.end(), load.State->Chip.SpriteCache.begin()))
            << format.Name << ": sprite cache";
    }
    const formats::LoadedState& state = *load.State;
    EXPECT_EQ(state.Info.Format, format.Format);
    EXPECT_EQ(state.Info.FormatName, format.FormatName);
    EXPECT_EQ(state.Info.Version, format.Version);
    // This is a fragment match, since the details hold more than the row names.
    EXPECT_TRUE(Matches(state.Info.Details, format.DetailsPart, false)) << state.Info.Details;
    // FileSize is the length of the bytes handed in, compressed or wrapped, not that of the state
    // inside.
    EXPECT_EQ(state.FileSize, bytes.size());
    EXPECT_TRUE(state.Complete);
}

// Each instance is named after its row's Name, which holds only letters and digits, as gtest's
// test names require.
INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, testing::ValuesIn(FormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.Name; });

TEST(RawDumps, DecodeTheSceneAndFillMissingRegistersWithTheDefaults)
{
    const Scene scene = FormatScene();
    const RawDumpFiles files = WriteRawDumps(scene);
    auto state = std::make_unique<formats::LoadedState>();
    std::string error;
    // The register dump is passed by pointer to a span; nullptr means there is none.
    const std::span<const uint8_t> registers(files.Registers);
    ASSERT_TRUE(formats::LoadRawDumps(files.Vram, files.Cram, files.Vsram, &registers, *state, error)) << error;
    ExpectSameMemories(state->Chip, *ExpectedMemories(scene), "raw dumps");
    EXPECT_EQ(state->Info.Format, formats::StateFormat::RawDumps);
    EXPECT_EQ(state->Info.FormatName, "raw dumps");

    // Longer exports: VSRAM of 64 words and 32 registers use their first 40 and 24.
    Bytes vsram = files.Vsram, longRegisters = files.Registers;
    // Filling past the real bytes with 0xEE means a loader that read beyond the first 80 and 24
    // bytes would no longer match the scene.
    vsram.resize(128, 0xEE);
    longRegisters.resize(32, 0xEE);
    const std::span<const uint8_t> longSpan(longRegisters);
    // The same state is loaded into again, so every memory must be overwritten by the new dumps.
    ASSERT_TRUE(formats::LoadRawDumps(files.Vram, files.Cram, vsram, &longSpan, *state, error)) << error;
    ExpectSameMemories(state->Chip, *ExpectedMemories(scene), "longer dumps");

    // With no register dump, all 24 registers must take the defaults.
    ASSERT_TRUE(formats::LoadRawDumps(files.Vram, files.Cram, files.Vsram, nullptr, *state, error)) << error;
    const auto defaults = formats::DefaultRawDumpRegisters();
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(state->Chip.Registers[i], defaults[i]) << "register " << i;
    EXPECT_EQ(defaults[1], 0x44);   // display on, mode 5
    EXPECT_EQ(defaults[16], 0x01);  // 64 x 32 planes
}

TEST(RawDumps, RefuseDumpsOfTheWrongSize)
{
    const RawDumpFiles files = WriteRawDumps(FormatScene());
    // Each dump is off in size: VRAM two bytes short, CRAM 130, VSRAM 78 and registers 23. The
    // messages name the sizes each dump may have.
    const Bytes shortVram(files.Vram.begin(), files.Vram.end() - 2), oddCram(130, 0), shortVsram(78, 0),
        badRegisters(23, 0);
    const std::span<const uint8_t> bad(badRegisters);
    struct Case {
        std::span<const uint8_t> Vram, Cram, Vsram;
        // The register dump is null in the first three cases, so only the last case tests a
        // register dump's size.
        const std::span<const uint8_t>* Registers;
        const char* Message;
    };
    const Case cases[] = {
        {shortVram, files.Cram, files.Vsram, nullptr, "VRAM dump holds 65534 bytes; it should hold 65536"},
        {files.Vram, oddCram, files.Vsram, nullptr, "CRAM dump holds 130 bytes; it should hold 128"},
        {files.Vram, files.Cram, shortVsram, nullptr, "VSRAM dump holds 78 bytes; it should hold 80 or 128"},
        {files.Vram, files.Cram, files.Vsram, &bad, "register dump holds 23 bytes; it should hold 24 or 32"},
    };
    for (const Case& c : cases) {
        auto state = std::make_unique<formats::LoadedState>();
        std::string error;
        EXPECT_FALSE(formats::LoadRawDumps(c.Vram, c.Cram, c.Vsram, c.Registers, *state, error));
        EXPECT_EQ(error, c.Message);
    }
}

// The bytes of the Genecyst layout's regions, 0 past the end of the file.
std::unique_ptr<formats::ChipMemories> AtFixedOffsets(const Bytes& bytes)
{
    // Bytes past the file's end read as 0. CRAM and VSRAM words are taken low byte first, so bytes
    // 34 12 at a word's offset give 0x1234.
    const auto at = [&](size_t offset) { return offset < bytes.size() ? bytes[offset] : uint8_t{0}; };
    auto chip = std::make_unique<formats::ChipMemories>();
    for (size_t i = 0; i < chip->Registers.size(); ++i)
        chip->Registers[i] = at(formats::RegistersOffset + i);
    for (size_t i = 0; i < chip->Cram.size(); ++i)
        chip->Cram[i] =
            static_cast<uint16_t>(at(formats::CramOffset + 2 * i + 1) << 8 | at(formats::CramOffset + 2 * i));
    for (size_t i = 0; i < chip->Vsram.size(); ++i)
        chip->Vsram[i] =
            static_cast<uint16_t>(at(formats::VsramOffset + 2 * i + 1) << 8 | at(formats::VsramOffset + 2 * i));
    for (size_t i = 0; i < chip->Vram.size(); ++i)
        chip->Vram[i] = at(formats::VramOffset + i);
    return chip;
}

// Files no format claims, long enough for the Genecyst layout, are read at its
// fixed offsets; shorter ones are refused (the plane-area run alone reads
// them, through LoadSaveState).
TEST(Unrecognised, ReadsTheGenecystLayoutAtFixedOffsets)
{
    // The bytes i * 7 + 3 (mod 256) carry no signature any format claims, so the loader has only
    // the fixed layout to go by.
    Bytes junk(150000);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes unsignedGst = BuildSaveState(FormatScene());  // "GST" without either signature
    for (const Bytes* source : std::initializer_list<const Bytes*>{&junk, &unsignedGst})
        for (size_t length : {size_t{0}, size_t{260}, size_t{482}, size_t{74872 + 100}, size_t{140407}, size_t{140408},
                              source->size()}) {
            const Bytes bytes(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(length));
            const Load load = LoadBytes(bytes);
            // Every shorter file, even one of 0 bytes, gets the same message with its own length.
            if (length < 140408) {
                EXPECT_FALSE(load.Ok) << length;
                EXPECT_EQ(load.Error, "not a save state this tool reads: no signature it knows, and at " +
                                          std::to_string(length) +
                                          " bytes too short for the Genecyst layout (its VRAM ends at byte 140408)");
                continue;
            }
            ASSERT_TRUE(load.Ok) << load.Error;
            // The expected memories are the file's own bytes at the fixed offsets, whatever they
            // are; for junk, they are its pattern.
            ExpectSameMemories(load.State->Chip, *AtFixedOffsets(bytes), "length " + std::to_string(length));
            EXPECT_EQ(load.State->Info.Format, formats::StateFormat::Unrecognised);
            // The state counts as complete even at exactly 140408 bytes, where VRAM ends at the
            // file's last byte.
            EXPECT_TRUE(load.State->Complete) << length;
        }
}

// One broken file. Write builds it only when its test runs, and Message is matched whole.
struct BrokenCase {
    const char* Name;
    std::function<Bytes()> Write;
    const char* Message;  // the whole message; "..." stands for any text
};

Bytes Cut(Bytes bytes, size_t length)
{
    bytes.resize(length);
    return bytes;
}

// Overwrites consecutive bytes from at in a copy. at() throws std::out_of_range past the end, so
// an offset beyond the file stops the case instead of writing outside it.
Bytes WithBytes(Bytes bytes, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t value : values)
        bytes.at(at++) = value;
    return bytes;
}

// Writes "RASTATE" and a version byte, then each block through AppendRastateBlock. Version 1 is
// the one the loader reads.
Bytes Rastate(std::initializer_list<std::pair<const char*, Bytes>> blocks, uint8_t version = 1)
{
    Bytes out = {'R', 'A', 'S', 'T', 'A', 'T', 'E', version};
    for (const auto& [tag, payload] : blocks)
        AppendRastateBlock(out, tag, payload);
    return out;
}

// Writes "BLSTSZ" and ident bytes 1 and 7. Each section then gets a big-endian 16-bit id, two zero
// bytes and a big-endian length holding only the low 16 bits of the payload's size, followed by
// the payload. A single section after the 8-byte start puts its payload at byte 14, where the VDP
// messages below place it.
Bytes BlastEmSections(std::initializer_list<std::pair<uint16_t, Bytes>> sections)
{
    Bytes out = {'B', 'L', 'S', 'T', 'S', 'Z', 1, 7};
    for (const auto& [id, payload] : sections) {
        out.insert(out.end(), {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0, 0,
                               static_cast<uint8_t>(payload.size() >> 8), static_cast<uint8_t>(payload.size())});
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

// The scene is built on the first call and shared by the broken cases and the later tests, so the
// table's lambdas do not each build one.
const Scene& SharedScene()
{
    static const Scene scene = FormatScene();
    return scene;
}

const BrokenCase BrokenCases[] = {
    {"GenecystCut", [] { return Cut(WriteGenecyst(SharedScene()), 100000); },
     "Genecyst state cut short at byte 100000 (140408 bytes needed for its VRAM)"},
    {"GenecystHeaderOnly", [] { return Cut(WriteGenecyst(SharedScene()), 5); },
     "Genecyst state cut short at byte 5 (140408 bytes needed for its VRAM)"},
    {"GensGs7WithoutItsBlock", [] { return Cut(WriteGensGs7(SharedScene()), 140408); },
     "Gens/GS 7 state cut short at byte 140408 (213838 bytes needed for its version 7 block)"},
    {"GenesisPlusGxCut", [] { return Cut(GenesisPlusGx(SharedScene()), 100000); },
     "Genesis Plus GX state cut short at byte 100000 (140613 bytes needed for its VDP block)"},
    {"GenesisPlusGxVersionCut", [] { return Cut(GenesisPlusGx(SharedScene()), 12); },
     "Genesis Plus GX state cut short at byte 12 (16 bytes needed for its version string)"},
    {"GenesisPlusGxOldVersion", [] { return WriteGenesisPlusGx(SharedScene(), "GENPLUS-GX 1.6.1"); },
     "Genesis Plus GX state is version 1.6.1; only 1.7.5 and later have the layout this tool reads"},
    {"GenesisPlusGxNoVersion", [] { return WriteGenesisPlusGx(SharedScene(), "GENPLUS-GX-build"); },
     "Genesis Plus GX state has no version number after GENPLUS-GX"},
    {"GenesisPlusGxCramMisplaced",
     [] {
         // Offset 6 is CRAM word 3. Bytes 34 12, read low byte first as in this little-endian-host
         // state, make 0x1234, wider than CRAM's 9 bits.
         return WithBytes(GenesisPlusGx(SharedScene()), GenesisPlusGxCramAt + 6, {0x34, 0x12});
     },
     "Genesis Plus GX state holds CRAM words wider than 9 bits at byte 140325: its VDP block is not where a Mega "
     "Drive state keeps it (a Master System or Game Gear state?)"},
    {"RastateCutInMemory",
     [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rastate), 5000); },
     "RetroArch state cut short at byte 5000 (142629 bytes needed for block \"MEM \")"},
    {"RastateCutInHeader",
     [] {
         // The RASTATE header is 8 bytes and a block header another 8, so the ACHV block's header
         // ends at byte 16, past the cut at 12.
         return Cut(Rastate({{"ACHV", {1, 2, 3}}}), 12);
     },
     "RetroArch state cut short at byte 12 (16 bytes needed for a block header)"},
    {"RastateCutAfterABlock",
     [] {
         // The cut at 20 falls past the ACHV block's header, so no MEM or END block can be read.
         return Cut(Rastate({{"ACHV", {1, 2, 3}}, {"MEM ", {4}}}), 20);
     },
     "RetroArch state cut short at byte 20 (its blocks end before a MEM or END block)"},
    {"RastateWithoutMemory",
     [] {
         // The blocks end properly with END, but none of them is MEM.
         return Rastate({{"ACHV", {1, 2, 3}}, {"END ", {}}});
     },
     "RetroArch state has no MEM block"},
    {"RastateVersion2",
     [] {
         // A good core state, refused only because of the version byte 2.
         return Rastate({{"MEM ", GenesisPlusGx(SharedScene())}}, 2);
     },
     "RetroArch state is RASTATE version 2; this tool reads version 1"},
    {"RastateOfAnotherCore",
     [] {
         // A MEM block that no core the loader knows can read. In the expected message, "..."
         // stands for however the rest of its start is shown.
         return Rastate({{"ACHV", {9}}, {"MEM ", Bytes{'P', 'i', 'c', 'o', 0, 1, 2}}});
     },
     "the core state inside the RetroArch state is of a core this tool cannot read (it starts \"Pico...\")"},
    {"RastateOfCutCore",
     [] {
         // The cut is inside the core state, and the message counts bytes from the core state's
         // start, not the file's.
         return Rastate({{"MEM ", Cut(GenesisPlusGx(SharedScene()), 70000)}});
     },
     "Genesis Plus GX core state inside the RetroArch state cut short at byte 70000 (140613 bytes needed for its VDP "
     "block)"},
    {"RzipCut", [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip, 4096), 3000); },
     "RetroArch state cut short at byte 3000 (..."},
    {"RzipHeaderCut", [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 19); },
     "RetroArch state cut short at byte 19 (20 bytes needed for its RZIP header)"},
    {"RzipCorruptChunk",
     [] {
         // Bytes 30-32 lie inside chunk 1, which the message places at byte 24, so that chunk no
         // longer inflates. In the next rows the state inside is 142613 bytes
         // (RastateCutInMemory's 142629 less 16 header bytes). Setting byte 16 to 1 adds 2^32,
         // claiming 4295109909 bytes. Setting byte 14 to 3, from 2, adds 65536, claiming 208149
         // bytes: 131072 in chunk 1 and 77077 in chunk 2.
         return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 30, {0xFF, 0xFF, 0xFF});
     },
     "RetroArch state: compressed chunk 1 (at byte 24) does not inflate to its 131072 bytes"},
    {"RzipClaimsTooMuch",
     [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 16, {1}); },
     "RetroArch state claims chunks of 131072 bytes and 4295109909 bytes in all; a state is at most 67108864"},
    {"RzipClaimsMoreChunksThanItHas",
     [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 15, {0x01}); },
     "RetroArch state cut short at byte ... bytes needed for compressed chunk 3)"},
    {"RzipClaimsMoreThanItsLastChunkHolds",
     [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 14, {0x03}); },
     "RetroArch state: compressed chunk 2 (at byte ...) does not inflate to its 77077 bytes"},
    {"BlastEmCut", [] { return Cut(WriteBlastEm(SharedScene()), 40000); },
     "BlastEm state cut short at byte 40000 (..."},
    {"BlastEmWithoutVdp",
     [] {
         // These are sections with ids 1 and 4 but none with id 3, the VDP's id in the rows below.
         return BlastEmSections({{1, Bytes(10, 0)}, {4, Bytes(3, 0)}});
     },
     "BlastEm state has no VDP section"},
    {"BlastEmVdpSectionTooSmall",
     [] {
         // A VDP section of 1000 bytes starting 5, 64: version 5 and, as the next row's message
         // shows, the VRAM size in KiB. The section is far short of the 66138 bytes its registers
         // need.
         return BlastEmSections({{3, WithBytes(Bytes(1000, 0), 0, {5, 64})}});
     },
     "BlastEm state VDP section (at byte 14) cut short at byte 1000 (66138 bytes needed for its registers)"},
    {"BlastEmSmallVram",
     [] {
         // The second byte, 16, is read as the VRAM size in KiB.
         return BlastEmSections({{3, Bytes{5, 16}}});
     },
     "BlastEm state VDP section (at byte 14) holds 16 KiB of VRAM; a Mega Drive VDP has 64"},
    {"PicoDriveHeaderCut", [] { return Cut(WritePicoDrive(SharedScene()), 10); },
     "PicoDrive state cut short at byte 10 (12 bytes needed for its header)"},
    {"PicoDriveCutInVram", [] { return Cut(WritePicoDrive(SharedScene()), 100000); },
     "PicoDrive state cut short at byte 100000 (... bytes needed for chunk 3)"},
    {"PicoDriveCutInAChunkHeader", [] { return Cut(WritePicoDrive(SharedScene()), 14); },
     "PicoDrive state cut short at byte 14 (17 bytes needed for a chunk header)"},
    {"PicoDriveNegativeLength",
     [] {
         // After the 12-byte file header, a chunk header is an id byte and a 4-byte length, 5
         // bytes in all, so 17 bytes are needed in the row before. Setting bytes 13-16 to 0xFF
         // makes the first chunk's length -1.
         return WithBytes(WritePicoDrive(SharedScene()), 13, {0xFF, 0xFF, 0xFF, 0xFF});
     },
     "PicoDrive state has a chunk (id 1, at byte 12) of length -1; chunks hold 0 to 524288 bytes"},
    {"PicoDriveWithoutVram",
     [] { return Bytes{'P', 'i', 'c', 'o', 'S', 'E', 'X', 'T', 0x91, 1, 0, 0, 1, 2, 0, 0, 0, 7, 7, 0, 0, 0, 0, 0}; },
     "PicoDrive state has no VRAM chunk (id 3): not a Mega Drive state"},
    {"PicoDriveShortCram",
     [] {
         // Walks the chunks from byte 12. Each has an id and then a length, of which the low three
         // bytes are read here, with the data starting at +5.
         Bytes pico = WritePicoDrive(SharedScene());
         for (size_t at = 12; at < pico.size();) {  // shorten the CRAM chunk to 100 bytes, its id left
             const size_t length = pico[at + 1] | pico[at + 2] << 8 | pico[at + 3] << 16;
             // At the CRAM chunk (id 5) only the length's low byte is rewritten. That gives 100
             // because the old length, 128, fits in that byte. The bytes past the first 100 are
             // then erased.
             if (pico[at] == 5) {
                 pico[at + 1] = 100;
                 pico.erase(pico.begin() + static_cast<std::ptrdiff_t>(at + 5 + 100),
                            pico.begin() + static_cast<std::ptrdiff_t>(at + 5 + length));
                 break;
             }
             at += 5 + length;
         }
         return pico;
     },
     "PicoDrive state CRAM chunk holds 100 bytes; it should hold 128"},
    {"RetroArchPicoDriveCut",
     [] {
         // The offsets count from the start of the PicoDrive stream inside MEM.
         return Rastate({{"MEM ", Cut(WritePicoDrive(SharedScene()), 70000)}});
     },
     "PicoDrive core state inside the RetroArch state cut short at byte 70000 (74524 bytes needed for chunk 4)"},
    {"MednafenCut", [] { return Gzip(Cut(WriteMednafenStream(SharedScene()), 200000)); },
     "Mednafen state cut short at byte 200000 (... bytes needed for the total length its header gives)"},
    {"MednafenHeaderCut", [] { return Cut(WriteMednafenStream(SharedScene()), 31); },
     "Mednafen state cut short at byte 31 (32 bytes needed for its header)"},
    {"MednafenTooOld", [] { return WriteMednafen(SharedScene(), {.Version = 0x8FF}); },
     "Mednafen state is version 0x000008FF; Mednafen reads 0x00000900 and later"},
    {"MednafenPreviewPastTheEnd",
     [] {
         // With bytes 24-27 of the 32-byte header all 0xFF, the header claims a preview picture
         // larger than the stream holds.
         return WithBytes(WriteMednafenStream(SharedScene()), 24, {0xFF, 0xFF, 0xFF, 0xFF});
     },
     "Mednafen state cut short at byte ... (... bytes needed for its preview picture)"},
    {"MednafenWithoutVram",
     [] {
         // The VDP variables are taken by index: 6 is "vram" and 7 is "cram", as the messages name
         // them. Renaming vram leaves the section without it.
         auto vars = MednafenVdpVariables(SharedScene(), false);
         vars[6].first = "vrom";
         return MednafenStream({}, vars);
     },
     "Mednafen state VDP section has no variable \"vram\""},
    {"MednafenShortCram",
     [] {
         auto vars = MednafenVdpVariables(SharedScene(), false);
         // cram is cut to 64 bytes of the 128 required.
         vars[7].second.resize(64);
         return Gzip(MednafenStream({}, vars));
     },
     "Mednafen state VDP section holds 64 bytes of \"cram\"; it should hold 128"},
    {"MednafenOfAnotherSystem",
     [] {
         // The first run of "VDP" and a zero byte is the VDP section's name. Changing it to "PDP"
         // removes the section while leaving the rest of the stream as it was.
         Bytes stream = WriteMednafenStream(SharedScene());
         for (size_t at = 0; at + 4 <= stream.size(); ++at)
             if (std::equal(stream.begin() + static_cast<std::ptrdiff_t>(at),
                            stream.begin() + static_cast<std::ptrdiff_t>(at) + 4, std::string_view("VDP\0").begin())) {
                 stream[at] = 'P';  // "PDP": no VDP section left
                 break;
             }
         return stream;
     },
     "Mednafen state has no VDP section"},
    {"GzipCut", [] { return Cut(WriteMednafen(SharedScene()), 3000); },
     "gzip file cut short at byte 3000 (its compressed data goes on)"},
    {"GzipBadChecksum",
     [] {
         // A gzip member ends with a 4-byte CRC-32 and a 4-byte size, so byte size - 6 lies inside
         // the CRC, and zlib reports an incorrect data check.
         Bytes g = WriteMednafen(SharedScene());
         g[g.size() - 6] ^= 1;
         return g;
     },
     "gzip file broken near byte ...: incorrect data check"},
    {"GzipOfText",
     [] {
         // The newline shows as '.' in the start that the message quotes.
         return Gzip(Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
     },
     "a gzip file whose content is not a save state this tool reads (it starts \"hello.\", 6 bytes)"},
    {"GzipOfGzip", [] { return Gzip(Gzip(WritePicoDrive(SharedScene()))); },
     "a gzip file whose content is not a save state this tool reads (it starts ...)"},
    {"GzipOfAnUnsignedLayout", [] { return Gzip(BuildSaveState(SharedScene())); },
     "a gzip file whose content is not a save state this tool reads (it starts \"GST...\", 140408 bytes)"},
    {"GzipPastTheLimit", [] { return Gzip(Bytes((size_t{64} << 20) + 1, 0)); },
     "gzip file inflates to more than 64 MiB, more than any save state"},
};

class BrokenFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, IsRefusedWithAMessage)
{
    const BrokenCase& broken = GetParam();
    // Each case's bytes are built here, through its Write.
    const Load load = LoadBytes(broken.Write());
    EXPECT_FALSE(load.Ok);
    // This is a whole match: text outside the "..." parts must be exact.
    EXPECT_TRUE(Matches(load.Error, broken.Message, true)) << load.Error;
}

INSTANTIATE_TEST_SUITE_P(Formats, BrokenFile, testing::ValuesIn(BrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.Name; });

// Kinds known but not read: each refused with what it is, never drawn as noise.
TEST(KnownKinds, AreRefusedWithWhatTheyAre)
{
    // A 512 KiB image with "SEGA MEGA DRIVE " at 0x100, the byte the expected message names.
    Bytes rom(0x80000, 0x4E);
    std::fill_n(rom.begin(), 0x200, 0xFF);
    std::copy_n("SEGA MEGA DRIVE ", 16, rom.begin() + 0x100);
    // Pads each signature to 200000 bytes, past the 140408 of the Genecyst layout. A file not
    // recognised by its kind would then be read at fixed offsets rather than refused.
    const auto padded = [](std::string head) {
        Bytes bytes(head.begin(), head.end());
        bytes.resize(200000, 0x20);
        return bytes;
    };
    // "\xFD" and "7zXZ" are split because a hex escape takes every hex digit after it, and 7 is
    // one. The gzip of a MAME state must give the same message as the bare one.
    const std::pair<Bytes, const char*> cases[] = {
        {WriteMame(SharedScene()),
         "a MAME save state: its items carry no names, so the video chip's memories cannot be found in it"},
        {padded("PK\x03\x04\x14"), "a zip archive: take the save state out of it first"},
        {padded(std::string("PK\x05\x06", 4)), "an empty zip archive"},
        {padded("7z\xBC\xAF\x27\x1C"), "a 7-Zip archive: take the save state out of it first"},
        {padded("\xFD"
                "7zXZ"),
         "an xz-compressed file: inflate it first"},
        {padded("\x89PNG\r\n\x1A\n"), "a PNG picture, not a save state"},
        {padded("#!s9xsnp:0011"), "a Snes9x save state (Super Nintendo), not a Mega Drive one"},
        {rom, "a Mega Drive cartridge ROM (\"SEGA\" at byte 0x100), not a save state"},
        {Gzip(WriteMame(SharedScene())),
         "a MAME save state: its items carry no names, so the video chip's memories cannot be found in it"},
    };
    for (const auto& [bytes, message] : cases) {
        const Load load = LoadBytes(bytes);
        EXPECT_FALSE(load.Ok) << message;
        EXPECT_EQ(load.Error, message);
    }
}

// Where in the frame each emulator took its state.
TEST(Moment, EachFormatNamesWhereInTheFrameItsStateWasTaken)
{
    const Scene& scene = SharedScene();
    const std::pair<Bytes, const char*> cases[] = {
        {WriteGenecyst(scene), "start of V-blank (line 224, the V-interrupt not yet taken)"},
        {BuildSaveState(scene), "start of V-blank (line 224, the V-interrupt not yet taken)"},
        {WriteGenesisPlusGx(scene), "end of active line 223 (V-blank and its V-interrupt next)"},
        {WriteBlastEm(scene), "start of V-blank (line 224), at a 68000 instruction boundary"},
        {WriteMednafen(scene), "line 224 with the V-interrupt pending"},
        {WriteMednafen(scene, {.BigEndianHost = true}), "line 224 with the V-interrupt pending"},
        {WritePicoDrive(scene, {.ScanLine = 235}), "scan line 235 (its MISC chunk)"},
        {WritePicoDrive(scene, {.BigEndianHost = true, .ScanLine = 261}), "scan line 261 (its MISC chunk)"},
        {WriteRetroArch(WritePicoDrive(scene), RetroArchWrap::Rastate), "scan line 224 (its MISC chunk)"},
    };
    // PicoDrive reports the line held in its MISC chunk: 235 and 261 as written, and 224 inside
    // RetroArch, where no line is given. The unsigned BuildSaveState file reports the same moment
    // as a signed Genecyst one.
    for (const auto& [bytes, moment] : cases) {
        const Load load = LoadBytes(bytes);
        ASSERT_TRUE(load.Ok) << load.Error;
        EXPECT_EQ(load.State->Info.Moment, moment) << load.State->Info.FormatName;
    }
}

// VSRAM words as stored: first byte, second byte (read low byte first).
std::vector<uint16_t> Vsram(std::initializer_list<std::pair<int, int>> words)
{
    // Each pair becomes one word with the first byte low, so {0x20, 0x01} gives 0x0120. The rest
    // of the 40 entries are zero.
    std::vector<uint16_t> vsram;
    for (const auto& [first, second] : words)
        vsram.push_back(static_cast<uint16_t>(second << 8 | first));
    vsram.resize(40);
    return vsram;
}

TEST(VsramOrder, PicksTheReadingWhoseEntriesFitElevenBits)
{
    struct Case {
        const char* Name;
        std::vector<uint16_t> Words;
        formats::VsramOrder Expected;
    };
    // Read low first, {0x20, 0x01} is 0x0120, but read high first it is 0x2001. The sign-extended
    // {0x8F, 0xFF} reads 0xFF8F low first. In the garbage row the first two words fail either way,
    // and {0x00, 0x30} fits only when read high first, as 0x0030. With all zeros both readings fit
    // equally, and Low is chosen.
    const Case cases[] = {
        {"small values low byte first", Vsram({{0x20, 0x01}, {0x08, 0x00}, {0xFF, 0x07}}), formats::VsramOrder::Low},
        {"small values high byte first", Vsram({{0x01, 0x20}, {0x00, 0x08}, {0x07, 0xFF}}), formats::VsramOrder::High},
        {"sign-extended, low byte first", Vsram({{0x8F, 0xFF}, {0xF0, 0xFF}, {0x10, 0xFF}}), formats::VsramOrder::Low},
        {"sign-extended, high byte first", Vsram({{0xFF, 0x8F}, {0xFF, 0xF0}, {0xFF, 0x10}}),
         formats::VsramOrder::High},
        // Two entries with garbage upper bits either way; the third decides.
        {"garbage upper bits", Vsram({{0x12, 0xA4}, {0xA4, 0x12}, {0x00, 0x30}}), formats::VsramOrder::High},
        {"all zero: a tie", Vsram({}), formats::VsramOrder::Low},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::DetectVsramOrder(c.Words), c.Expected) << c.Name;
}

TEST(VsramOrder, ApplyPutsTheLowByteFirstAndCountsOnlyWholeWords)
{
    auto state = std::make_unique<formats::LoadedState>();
    // The stored words are 0x2001 and 0x8FFF, which are right when read high first.
    const std::vector<uint16_t> stored = Vsram({{0x01, 0x20}, {0xFF, 0x8F}});
    std::copy(stored.begin(), stored.end(), state->Chip.Vsram.begin());
    // Low leaves the words as they are and is returned as the order used.
    EXPECT_EQ(formats::ApplyVsramOrder(*state, formats::VsramOrder::Low), formats::VsramOrder::Low);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), state->Chip.Vsram.begin()));
    // Auto finds High and swaps each word, so the chip then holds 0x0120 and 0xFF8F.
    EXPECT_EQ(formats::ApplyVsramOrder(*state, formats::VsramOrder::Auto), formats::VsramOrder::High);
    EXPECT_EQ(state->Chip.Vsram[0], 0x0120);
    EXPECT_EQ(state->Chip.Vsram[1], 0xFF8F);
    // The words now read right low first, so Auto reports Low and changes nothing. Forcing High
    // then swaps them back to the stored words.
    EXPECT_EQ(formats::ApplyVsramOrder(*state, formats::VsramOrder::Auto), formats::VsramOrder::Low);
    EXPECT_EQ(formats::ApplyVsramOrder(*state, formats::VsramOrder::High), formats::VsramOrder::High);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), state->Chip.Vsram.begin()));

    // A file cut after the first word: the words past its end are not counted.
    const std::vector<uint16_t> cut = Vsram({{0x05, 0x00}, {0x01, 0x20}, {0x01, 0x20}});
    std::copy(cut.begin(), cut.end(), state->Chip.Vsram.begin());
    // Only 0x0005 is counted. It fits 11 bits either way (as 0x0005 or 0x0500), a tie, which gives
    // Low as in the all-zero row.
    state->VsramWordsRead = 1;
    EXPECT_EQ(formats::ApplyVsramOrder(*state, formats::VsramOrder::Auto), formats::VsramOrder::Low);
}

TEST(ReadStateFile, ReadsARegularFileAndRefusesOthers)
{
    TempDir dir;
    const Bytes bytes = WriteGensGs7(SharedScene());
    ASSERT_TRUE(WriteBytes(bytes, dir / "state.gs0"));
    std::vector<uint8_t> read;
    std::string error;
    ASSERT_TRUE(formats::ReadStateFile(dir / "state.gs0", read, error)) << error;
    EXPECT_EQ(read, bytes);

    // The fourth argument is the largest size allowed. One byte less than the file's size refuses
    // it, while the size itself, below, is accepted.
    EXPECT_FALSE(formats::ReadStateFile(dir / "state.gs0", read, error, bytes.size() - 1));
    EXPECT_EQ(error, "larger than " + std::to_string(bytes.size() - 1) + " bytes, more than any save state");
    // A directory is refused without reading it. A missing path gives the system's own text.
    EXPECT_FALSE(formats::ReadStateFile(dir.Path.string(), read, error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(formats::ReadStateFile(dir / "missing", read, error));
    EXPECT_EQ(error, "No such file or directory");
    ASSERT_TRUE(formats::ReadStateFile(dir / "state.gs0", read, error, bytes.size()));
}

}  // namespace
