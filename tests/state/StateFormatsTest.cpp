#include "state/StateFormats.h"

#include "FormatWriters.h"
#include "TestSupport.h"
#include "state/GenecystLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// What every loader must give for the scene: the memories as the chip holds them.
std::unique_ptr<ChipMemories> ExpectedMemories(const Scene& scene)
{
    auto chip = std::make_unique<ChipMemories>();
    chip->Registers = scene.Registers;
    chip->Cram = scene.Colours;
    chip->Vsram = scene.Vsram;
    std::copy(scene.Vram.begin(), scene.Vram.end(), chip->Vram.begin());
    return chip;
}

void ExpectSameMemories(const ChipMemories& actual, const ChipMemories& expected, const std::string& name)
{
    EXPECT_EQ(actual.Registers, expected.Registers) << name << ": registers";
    EXPECT_EQ(actual.Cram, expected.Cram) << name << ": CRAM";
    EXPECT_EQ(actual.Vsram, expected.Vsram) << name << ": VSRAM";
    EXPECT_TRUE(actual.Vram == expected.Vram) << name << ": VRAM";
}

struct Load {
    bool Ok = false;
    std::string Error;
    std::unique_ptr<LoadedState> State = std::make_unique<LoadedState>();
};

Load LoadBytes(const Bytes& bytes)
{
    Load load;
    load.State->Chip.Vram.fill(0x5A);  // loading must overwrite every entry
    load.Ok = LoadStateBytes(bytes, *load.State, load.Error);
    return load;
}

struct FormatCase {
    const char* Name;
    std::function<Bytes(const Scene&)> Write;
    StateFormat Format;
    const char* FormatName;
    const char* Version;
    const char* DetailsPart;
};

Bytes GenesisPlusGx(const Scene& scene) { return WriteGenesisPlusGx(scene); }

const FormatCase FormatCases[] = {
    {"GenecystGens", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Current, 5, 0); },
     StateFormat::Genecyst, "Genecyst (Gens)", "version byte 5",
     "signature GST 40 E0 at bytes 3-4; byte 0x50 = 0x05, byte 0x51 = 0x00"},
    {"GenecystOriginal", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Original, 0, 0); },
     StateFormat::Genecyst, "Genecyst (original layout)", "version byte 0", "E0 40 at bytes 6-7"},
    {"GenecystDgen", [](const Scene& s) { return WriteGenecyst(s, GenecystForm::Current, 5, 9); },
     StateFormat::Genecyst, "Genecyst (DGen)", "version byte 5", "byte 0x51 = 0x09"},
    {"GensGs7", WriteGensGs7, StateFormat::GensGs7, "Gens/GS 7", "version byte 7", "byte 0x50 = 0x07"},
    {"GenesisPlusGx", GenesisPlusGx, StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.5", ""},
    {"GenesisPlusGxBigEndianHost", [](const Scene& s) { return WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.5", true); },
     StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.5", "big-endian host"},
    {"GenesisPlusGxLaterVersion", [](const Scene& s) { return WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000); },
     StateFormat::GenesisPlusGx, "Genesis Plus GX", "GENPLUS-GX 1.7.6", ""},
    {"RetroArchRastate", [](const Scene& s) { return WriteRetroArch(GenesisPlusGx(s), RetroArchWrap::Rastate); },
     StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.5", "RASTATE 1"},
    {"RetroArchRzipOfRastate",
     [](const Scene& s) { return WriteRetroArch(WriteGenesisPlusGx(s, "GENPLUS-GX 1.7.6", false, 0x200000),
                                                RetroArchWrap::RzipOfRastate); },
     StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.6", "RASTATE 1, RZIP compressed"},
    {"RetroArchRzipSmallChunks",
     [](const Scene& s) { return WriteRetroArch(GenesisPlusGx(s), RetroArchWrap::Rzip, 4096); },
     StateFormat::RetroArch, "RetroArch (Genesis Plus GX)", "GENPLUS-GX 1.7.5", "RZIP compressed"},
    {"RetroArchBlastEm", [](const Scene& s) { return WriteRetroArch(WriteBlastEm(s), RetroArchWrap::Rastate); },
     StateFormat::RetroArch, "RetroArch (BlastEm)", "VDP section version 5", "RASTATE 1"},
    {"BlastEm", [](const Scene& s) { return WriteBlastEm(s); }, StateFormat::BlastEm, "BlastEm",
     "VDP section version 5", "ident bytes 0x01 0x07"},
    {"BlastEmVersion1", [](const Scene& s) { return WriteBlastEm(s, 1); }, StateFormat::BlastEm, "BlastEm",
     "VDP section version 1", ""},
    {"BlastEmVersion0", [](const Scene& s) { return WriteBlastEm(s, 0); }, StateFormat::BlastEm, "BlastEm",
     "VDP section version 0", ""},
};

class EveryFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(EveryFormat, DecodesTheSceneToTheSameImageAndNamesItsFormat)
{
    const FormatCase& format = GetParam();
    const Scene scene = FormatScene();
    const Bytes bytes = format.Write(scene);
    const Load load = LoadBytes(bytes);
    ASSERT_TRUE(load.Ok) << load.Error;
    ExpectSameMemories(load.State->Chip, *ExpectedMemories(scene), format.Name);
    const LoadedState& state = *load.State;
    EXPECT_EQ(state.Info.Format, format.Format);
    EXPECT_EQ(state.Info.FormatName, format.FormatName);
    EXPECT_EQ(state.Info.Version, format.Version);
    EXPECT_NE(state.Info.Details.find(format.DetailsPart), std::string::npos) << state.Info.Details;
    EXPECT_EQ(state.FileSize, bytes.size());
    EXPECT_TRUE(state.Complete);
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat, testing::ValuesIn(FormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return info.param.Name; });

TEST(RawDumps, DecodeTheSceneAndFillMissingRegistersWithTheDefaults)
{
    const Scene scene = FormatScene();
    const RawDumpFiles files = WriteRawDumps(scene);
    auto state = std::make_unique<LoadedState>();
    std::string error;
    const std::span<const uint8_t> registers(files.Registers);
    ASSERT_TRUE(LoadRawDumps(files.Vram, files.Cram, files.Vsram, &registers, *state, error)) << error;
    ExpectSameMemories(state->Chip, *ExpectedMemories(scene), "raw dumps");
    EXPECT_EQ(state->Info.Format, StateFormat::RawDumps);
    EXPECT_EQ(state->Info.FormatName, "raw dumps");

    // Longer exports: VSRAM of 64 words and 32 registers use their first 40 and 24.
    Bytes vsram = files.Vsram, longRegisters = files.Registers;
    vsram.resize(128, 0xEE);
    longRegisters.resize(32, 0xEE);
    const std::span<const uint8_t> longSpan(longRegisters);
    ASSERT_TRUE(LoadRawDumps(files.Vram, files.Cram, vsram, &longSpan, *state, error)) << error;
    ExpectSameMemories(state->Chip, *ExpectedMemories(scene), "longer dumps");

    ASSERT_TRUE(LoadRawDumps(files.Vram, files.Cram, files.Vsram, nullptr, *state, error)) << error;
    const auto defaults = DefaultRawDumpRegisters();
    for (size_t i = 0; i < 24; ++i)
        EXPECT_EQ(state->Chip.Registers[i], defaults[i]) << "register " << i;
    EXPECT_EQ(defaults[1], 0x44);   // display on, mode 5
    EXPECT_EQ(defaults[16], 0x01);  // 64 x 32 planes
}

TEST(RawDumps, RefuseDumpsOfTheWrongSize)
{
    const RawDumpFiles files = WriteRawDumps(FormatScene());
    const Bytes shortVram(files.Vram.begin(), files.Vram.end() - 2), oddCram(130, 0), shortVsram(78, 0),
        badRegisters(23, 0);
    const std::span<const uint8_t> bad(badRegisters);
    struct Case {
        std::span<const uint8_t> Vram, Cram, Vsram;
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
        auto state = std::make_unique<LoadedState>();
        std::string error;
        EXPECT_FALSE(LoadRawDumps(c.Vram, c.Cram, c.Vsram, c.Registers, *state, error));
        EXPECT_EQ(error, c.Message);
    }
}

// The bytes of the Genecyst layout's regions, 0 past the end of the file.
std::unique_ptr<ChipMemories> AtFixedOffsets(const Bytes& bytes)
{
    const auto at = [&](size_t offset) { return offset < bytes.size() ? bytes[offset] : uint8_t{0}; };
    auto chip = std::make_unique<ChipMemories>();
    for (size_t i = 0; i < chip->Registers.size(); ++i)
        chip->Registers[i] = at(RegistersOffset + i);
    for (size_t i = 0; i < chip->Cram.size(); ++i)
        chip->Cram[i] = static_cast<uint16_t>(at(CramOffset + 2 * i + 1) << 8 | at(CramOffset + 2 * i));
    for (size_t i = 0; i < chip->Vsram.size(); ++i)
        chip->Vsram[i] = static_cast<uint16_t>(at(VsramOffset + 2 * i + 1) << 8 | at(VsramOffset + 2 * i));
    for (size_t i = 0; i < chip->Vram.size(); ++i)
        chip->Vram[i] = at(VramOffset + i);
    return chip;
}

// Files no format claims are read at the Genecyst layout's fixed offsets.
TEST(Unrecognised, ReadsTheGenecystLayoutAtFixedOffsets)
{
    Bytes junk(150000);
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes unsignedGst = BuildSaveState(FormatScene());  // "GST" without either signature
    for (const Bytes* source : std::initializer_list<const Bytes*>{&junk, &unsignedGst})
        for (size_t length : {size_t{0}, size_t{260}, size_t{482}, size_t{74872 + 100}, size_t{140408},
                              source->size()}) {
            const Bytes bytes(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(length));
            const Load load = LoadBytes(bytes);
            ASSERT_TRUE(load.Ok) << load.Error;
            ExpectSameMemories(load.State->Chip, *AtFixedOffsets(bytes), "length " + std::to_string(length));
            EXPECT_EQ(load.State->Info.Format, StateFormat::Unrecognised);
            EXPECT_EQ(load.State->Complete, length >= 140408) << length;
            EXPECT_EQ(load.State->Regions.Vram, length >= 140408);
            EXPECT_EQ(load.State->Regions.Registers, length >= 274);
            EXPECT_EQ(load.State->Regions.Vsram, length >= 482);
        }
}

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

Bytes WithBytes(Bytes bytes, size_t at, std::initializer_list<uint8_t> values)
{
    for (uint8_t value : values)
        bytes.at(at++) = value;
    return bytes;
}

Bytes Rastate(std::initializer_list<std::pair<const char*, Bytes>> blocks, uint8_t version = 1)
{
    Bytes out = {'R', 'A', 'S', 'T', 'A', 'T', 'E', version};
    for (const auto& [tag, payload] : blocks)
        AppendRastateBlock(out, tag, payload);
    return out;
}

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
    {"GenesisPlusGxCramMisplaced", [] { return WithBytes(GenesisPlusGx(SharedScene()), GenesisPlusGxCramAt + 6, {0x34, 0x12}); },
     "Genesis Plus GX state holds CRAM words wider than 9 bits at byte 140325: its VDP block is not where a Mega "
     "Drive state keeps it (a Master System or Game Gear state?)"},
    {"RastateCutInMemory", [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rastate), 5000); },
     "RetroArch state cut short at byte 5000 (142629 bytes needed for block \"MEM \")"},
    {"RastateCutInHeader", [] { return Cut(Rastate({{"ACHV", {1, 2, 3}}}), 12); },
     "RetroArch state cut short at byte 12 (16 bytes needed for a block header)"},
    {"RastateCutAfterABlock", [] { return Cut(Rastate({{"ACHV", {1, 2, 3}}, {"MEM ", {4}}}), 20); },
     "RetroArch state cut short at byte 20 (its blocks end before a MEM or END block)"},
    {"RastateWithoutMemory", [] { return Rastate({{"ACHV", {1, 2, 3}}, {"END ", {}}}); },
     "RetroArch state has no MEM block"},
    {"RastateVersion2", [] { return Rastate({{"MEM ", GenesisPlusGx(SharedScene())}}, 2); },
     "RetroArch state is RASTATE version 2; this tool reads version 1"},
    {"RastateOfAnotherCore", [] { return Rastate({{"ACHV", {9}}, {"MEM ", Bytes{'P', 'i', 'c', 'o', 0, 1, 2}}}); },
     "the core state inside the RetroArch state is of a core this tool cannot read (it starts \"Pico...\")"},
    {"RastateOfCutCore", [] { return Rastate({{"MEM ", Cut(GenesisPlusGx(SharedScene()), 70000)}}); },
     "Genesis Plus GX core state inside the RetroArch state cut short at byte 70000 (140613 bytes needed for its VDP "
     "block)"},
    {"RzipCut", [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip, 4096), 3000); },
     "RetroArch state cut short at byte 3000 (..."},
    {"RzipHeaderCut", [] { return Cut(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 19); },
     "RetroArch state cut short at byte 19 (20 bytes needed for its RZIP header)"},
    {"RzipCorruptChunk", [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 30, {0xFF, 0xFF, 0xFF}); },
     "RetroArch state: compressed chunk 1 (at byte 24) does not inflate to its 131072 bytes"},
    {"RzipClaimsTooMuch", [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 16, {1}); },
     "RetroArch state claims chunks of 131072 bytes and 4295109909 bytes in all; a state is at most 67108864"},
    {"RzipClaimsMoreChunksThanItHas", [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 15, {0x01}); },
     "RetroArch state cut short at byte ... bytes needed for compressed chunk 3)"},
    {"RzipClaimsMoreThanItsLastChunkHolds", [] { return WithBytes(WriteRetroArch(GenesisPlusGx(SharedScene()), RetroArchWrap::Rzip), 14, {0x03}); },
     "RetroArch state: compressed chunk 2 (at byte ...) does not inflate to its 77077 bytes"},
    {"BlastEmCut", [] { return Cut(WriteBlastEm(SharedScene()), 40000); },
     "BlastEm state cut short at byte 40000 (..."},
    {"BlastEmWithoutVdp", [] { return BlastEmSections({{1, Bytes(10, 0)}, {4, Bytes(3, 0)}}); },
     "BlastEm state has no VDP section"},
    {"BlastEmVdpSectionTooSmall", [] { return BlastEmSections({{3, WithBytes(Bytes(1000, 0), 0, {5, 64})}}); },
     "BlastEm state VDP section (at byte 14) cut short at byte 1000 (66138 bytes needed for its registers)"},
    {"BlastEmSmallVram", [] { return BlastEmSections({{3, Bytes{5, 16}}}); },
     "BlastEm state VDP section (at byte 14) holds 16 KiB of VRAM; a Mega Drive VDP has 64"},
};

class BrokenFile : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, IsRefusedWithAMessage)
{
    const BrokenCase& broken = GetParam();
    const Load load = LoadBytes(broken.Write());
    EXPECT_FALSE(load.Ok);
    // Each "..." in the expected message stands for any text.
    const std::string expected = broken.Message;
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        const size_t gap = expected.find("...", from);
        pieces.push_back(expected.substr(from, gap == std::string::npos ? std::string::npos : gap - from));
        if (gap == std::string::npos)
            break;
        from = gap + 3;
    }
    if (pieces.size() == 1) {
        EXPECT_EQ(load.Error, expected);
        return;
    }
    EXPECT_TRUE(load.Error.starts_with(pieces.front()) && load.Error.ends_with(pieces.back())) << load.Error;
    size_t at = pieces.front().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = load.Error.find(pieces[i], at);
        ASSERT_NE(at, std::string::npos) << load.Error;
        at += pieces[i].size();
    }
    EXPECT_LE(at + pieces.back().size(), load.Error.size()) << load.Error;
}

INSTANTIATE_TEST_SUITE_P(Formats, BrokenFile, testing::ValuesIn(BrokenCases),
                         [](const testing::TestParamInfo<BrokenCase>& info) { return info.param.Name; });

// VSRAM words as stored: first byte, second byte (read low byte first).
std::vector<uint16_t> Vsram(std::initializer_list<std::pair<int, int>> words)
{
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
        VsramOrder Expected;
    };
    const Case cases[] = {
        {"small values low byte first", Vsram({{0x20, 0x01}, {0x08, 0x00}, {0xFF, 0x07}}), VsramOrder::Low},
        {"small values high byte first", Vsram({{0x01, 0x20}, {0x00, 0x08}, {0x07, 0xFF}}), VsramOrder::High},
        {"sign-extended, low byte first", Vsram({{0x8F, 0xFF}, {0xF0, 0xFF}, {0x10, 0xFF}}), VsramOrder::Low},
        {"sign-extended, high byte first", Vsram({{0xFF, 0x8F}, {0xFF, 0xF0}, {0xFF, 0x10}}), VsramOrder::High},
        // Two entries with garbage upper bits either way; the third decides.
        {"garbage upper bits", Vsram({{0x12, 0xA4}, {0xA4, 0x12}, {0x00, 0x30}}), VsramOrder::High},
        {"all zero: a tie", Vsram({}), VsramOrder::Low},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectVsramOrder(c.Words), c.Expected) << c.Name;
}

TEST(VsramOrder, ApplyPutsTheLowByteFirstAndCountsOnlyWholeWords)
{
    auto state = std::make_unique<LoadedState>();
    const std::vector<uint16_t> stored = Vsram({{0x01, 0x20}, {0xFF, 0x8F}});
    std::copy(stored.begin(), stored.end(), state->Chip.Vsram.begin());
    EXPECT_EQ(ApplyVsramOrder(*state, VsramOrder::Low), VsramOrder::Low);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), state->Chip.Vsram.begin()));
    EXPECT_EQ(ApplyVsramOrder(*state, VsramOrder::Auto), VsramOrder::High);
    EXPECT_EQ(state->Chip.Vsram[0], 0x0120);
    EXPECT_EQ(state->Chip.Vsram[1], 0xFF8F);
    EXPECT_EQ(ApplyVsramOrder(*state, VsramOrder::Auto), VsramOrder::Low);
    EXPECT_EQ(ApplyVsramOrder(*state, VsramOrder::High), VsramOrder::High);
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), state->Chip.Vsram.begin()));

    // A file cut after the first word: the words past its end are not counted.
    const std::vector<uint16_t> cut = Vsram({{0x05, 0x00}, {0x01, 0x20}, {0x01, 0x20}});
    std::copy(cut.begin(), cut.end(), state->Chip.Vsram.begin());
    state->VsramWordsRead = 1;
    EXPECT_EQ(ApplyVsramOrder(*state, VsramOrder::Auto), VsramOrder::Low);
}

TEST(ReadStateFile, ReadsARegularFileAndRefusesOthers)
{
    TempDir dir;
    const Bytes bytes = WriteGensGs7(SharedScene());
    ASSERT_TRUE(WriteBytes(bytes, dir / "state.gs0"));
    std::vector<uint8_t> read;
    std::string error;
    ASSERT_TRUE(ReadStateFile(dir / "state.gs0", read, error)) << error;
    EXPECT_EQ(read, bytes);

    EXPECT_FALSE(ReadStateFile(dir / "state.gs0", read, error, bytes.size() - 1));
    EXPECT_EQ(error, "larger than " + std::to_string(bytes.size() - 1) + " bytes, more than any save state");
    EXPECT_FALSE(ReadStateFile(dir.Path.string(), read, error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_FALSE(ReadStateFile(dir / "missing", read, error));
    EXPECT_EQ(error, "No such file or directory");
    ASSERT_TRUE(ReadStateFile(dir / "state.gs0", read, error, bytes.size()));
}

}  // namespace
