// The one door to a state: a file of any format or the raw dumps, into the
// chip model with the facts of the file.
#include "state/OpenState.h"

#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Builds the chip state a scene stands for. The scene's VRAM is copied into a 64 KiB array on the
// heap, and vdp::MakeState takes that array whole, together with the scene's registers, colours
// and VSRAM.
vdp::VdpState StateOfScene(const Scene& scene)
{
    auto vram = std::make_unique<std::array<uint8_t, 65536>>();
    std::copy(scene.Vram.begin(), scene.Vram.end(), vram->begin());
    return vdp::MakeState(scene.Registers, *vram, scene.Colours, scene.Vsram);
}

// Compares the four memories of an opened chip with the scene's own state. VRAM goes through ==
// inside EXPECT_TRUE, so a mismatch does not print both 64 KiB arrays.
void ExpectChip(const vdp::VdpState& actual, const Scene& scene)
{
    const vdp::VdpState expected = StateOfScene(scene);
    EXPECT_EQ(actual.Regs.Raw, expected.Regs.Raw);
    EXPECT_EQ(actual.Cram, expected.Cram);
    EXPECT_EQ(actual.Vsram, expected.Vsram);
    EXPECT_TRUE(actual.Vram == expected.Vram);
}

TEST(OpenState, AFileGivesTheChipAndEveryFactOfIt)
{
    TempDir dir;
    const Scene scene = FormatScene();
    // The 5 and 0 are the bytes at 0x50 and 0x51, as Byte50 and Byte51 below and the format
    // table's details show. With them the file reads as the Gens form of Genecyst.
    const std::vector<uint8_t> bytes = WriteGenecyst(scene, GenecystForm::Current, 5, 0);
    ASSERT_TRUE(WriteBytes(bytes, dir / "game.gs0"));
    formats::OpenedState opened;
    std::string error;
    // These are the default options ({}). VsramOrderDetected comes out true below, as it does with
    // VsramOrder::Auto in the next test.
    ASSERT_TRUE(formats::OpenState(formats::StateSource::File(dir / "game.gs0"), {}, opened, error)) << error;
    ExpectChip(*opened.Chip, scene);
    const formats::StateFacts& facts = opened.Facts;
    EXPECT_EQ(facts.Path, dir / "game.gs0");
    EXPECT_EQ(facts.FileSize, bytes.size());
    EXPECT_EQ(facts.Format, "Genecyst (Gens)");
    EXPECT_EQ(facts.Version, "version byte 5");
    EXPECT_NE(facts.Details.find("signature GST 40 E0"), std::string::npos) << facts.Details;
    EXPECT_TRUE(facts.Complete && facts.RegistersWhole && facts.CramWhole && facts.VsramWhole && facts.VramWhole);
    // rfind at position 0 is a starts-with test: the signature may go on past "GST 40 E0".
    EXPECT_EQ(facts.Signature.rfind("GST 40 E0", 0), 0u) << facts.Signature;
    EXPECT_EQ(facts.Byte50, 5);
    EXPECT_EQ(facts.Byte51, 0);
    EXPECT_EQ(facts.VsramOrder, "low");
    EXPECT_TRUE(facts.VsramOrderDetected);
    EXPECT_TRUE(facts.Warnings.empty());

    // The same bytes from memory: the same chip and facts.
    formats::OpenedState fromMemory;
    // No file is read here, so the path is handed in for the facts. The chip and the details must
    // still match those read from the file.
    ASSERT_TRUE(formats::OpenStateBytes(bytes, facts.Path, {}, fromMemory, error)) << error;
    EXPECT_TRUE(fromMemory.Chip->Vram == opened.Chip->Vram);
    EXPECT_EQ(fromMemory.Facts.Details, facts.Details);
}

TEST(OpenState, VsramByteOrderOfTheGenecystLayout)
{
    Scene scene = FormatScene();
    // The words run from 0x100 upward in steps of 3, and each has a non-zero high byte. A swapped
    // reading (0x0100 read as 0x0001) is therefore told apart from the right one.
    for (size_t i = 0; i < scene.Vsram.size(); ++i)
        scene.Vsram[i] = static_cast<uint16_t>(0x100 + i * 3);
    // Each word is swapped before the low-byte-first writer stores it, which puts the scene's
    // VSRAM into the file high byte first; that file is the one named "high" below.
    Scene swapped = scene;
    for (uint16_t& v : swapped.Vsram)
        v = static_cast<uint16_t>(v >> 8 | v << 8);
    const std::vector<uint8_t> high = WriteGenecyst(swapped);
    struct Case {
        formats::VsramOrder Order;
        const char* Reported;
        bool Detected, Right, Warned;
    };
    // Auto must find high by itself. Forcing High reads the words right but is not counted as
    // detected. Forcing Low gives the swapped words and a warning.
    const Case cases[] = {
        {formats::VsramOrder::Auto, "high", true, true, false},
        {formats::VsramOrder::High, "high", false, true, false},
        {formats::VsramOrder::Low, "low", false, false, true},  // read the wrong way round: said so
    };
    for (const Case& c : cases) {
        formats::OpenedState opened;
        std::string error;
        ASSERT_TRUE(formats::OpenStateBytes(high, "high.gs0", {c.Order}, opened, error)) << error;
        EXPECT_EQ(opened.Facts.VsramOrder, c.Reported);
        EXPECT_EQ(opened.Facts.VsramOrderDetected, c.Detected);
        EXPECT_EQ(opened.Chip->Vsram == StateOfScene(scene).Vsram, c.Right) << c.Reported;
        // The emptiness test guards Warnings[0]. A warning counts only if the first one speaks of
        // a byte swap.
        const bool warned =
            !opened.Facts.Warnings.empty() && opened.Facts.Warnings[0].find("byte-swapped") != std::string::npos;
        EXPECT_EQ(warned, c.Warned) << c.Reported;
    }
    // Other formats fix the byte order: the option does not apply.
    formats::OpenedState opened;
    std::string error;
    // High is forced on a Genesis Plus GX state, yet VSRAM still equals the scene's and no
    // detection is reported.
    ASSERT_TRUE(formats::OpenStateBytes(WriteGenesisPlusGx(scene), "gpgx", {formats::VsramOrder::High}, opened, error))
        << error;
    EXPECT_EQ(opened.Chip->Vsram, StateOfScene(scene).Vsram);
    EXPECT_FALSE(opened.Facts.VsramOrderDetected);
}

TEST(OpenState, RawDumpsThroughTheSameCall)
{
    TempDir dir;
    const Scene scene = FormatScene();
    const RawDumpFiles dumps = WriteRawDumps(scene);
    ASSERT_TRUE(WriteBytes(dumps.Vram, dir / "v") && WriteBytes(dumps.Cram, dir / "c") &&
                WriteBytes(dumps.Vsram, dir / "s") && WriteBytes(dumps.Registers, dir / "r"));
    formats::OpenedState opened;
    std::string error;
    // The four paths go in the order VRAM, CRAM, VSRAM, registers. The facts take the first of
    // them as the state's path.
    ASSERT_TRUE(formats::OpenState(formats::StateSource::RawDumps({dir / "v", dir / "c", dir / "s", dir / "r"}), {},
                                   opened, error))
        << error;
    ExpectChip(*opened.Chip, scene);
    EXPECT_EQ(opened.Facts.Path, dir / "v");
    EXPECT_EQ(opened.Facts.Format, "raw dumps");
    EXPECT_EQ(opened.Facts.Details, "registers from their dump");
    // The size is the four dumps together: 65536 + 128 + 80 + 24 = 65764 bytes.
    EXPECT_EQ(opened.Facts.FileSize, 65536u + 128 + 80 + 24);
    EXPECT_EQ(opened.Facts.Signature, "none");
    // -1 marks that the dumps have no byte 0x50 to report.
    EXPECT_EQ(opened.Facts.Byte50, -1);

    // An empty register path means there is no register dump. The call still succeeds, and the
    // registers are the defaults. The same opened object is reused, so the registers read just
    // before are overwritten.
    ASSERT_TRUE(
        formats::OpenState(formats::StateSource::RawDumps({dir / "v", dir / "c", dir / "s", ""}), {}, opened, error));
    EXPECT_EQ(opened.Chip->Regs.Raw, formats::DefaultRawDumpRegisters());
}

TEST(OpenState, FailuresNameTheReason)
{
    TempDir dir;
    const std::vector<uint8_t> gpgx = WriteGenesisPlusGx(FormatScene());
    // This is the first 9000 bytes of a Genesis Plus GX state, so its refusal names byte 9000.
    ASSERT_TRUE(WriteBytes(std::vector<uint8_t>(gpgx.begin(), gpgx.begin() + 9000), dir / "cut.gpgx"));
    ASSERT_TRUE(WriteBytes(WriteRawDumps(FormatScene()).Vram, dir / "v"));
    struct Case {
        formats::StateSource Source;
        std::string Error;  // its start
    };
    // Each case gives only the start of its message. A missing file gives the system's own text. A
    // directory passed as a file accepts any message, since every string starts with "". A missing
    // CRAM dump is named by its path, while a missing VRAM dump is not.
    const Case cases[] = {
        {formats::StateSource::File(dir / "missing.gs0"), "No such file or directory"},
        {formats::StateSource::File(dir.Path.string()), ""},
        {formats::StateSource::File(dir / "cut.gpgx"), "Genesis Plus GX state cut short at byte 9000"},
        {formats::StateSource::RawDumps({dir / "missing", dir / "c", dir / "s", ""}), "No such file or directory"},
        {formats::StateSource::RawDumps({dir / "v", dir / "c", dir / "s", ""}),
         dir / "c" + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        formats::OpenedState opened;
        std::string error;
        EXPECT_FALSE(formats::OpenState(c.Source, {}, opened, error)) << c.Source.Path;
        // This is checked apart, because an empty error would also start with the empty expected
        // text of the directory case.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << error;
    }
}

// No Genecyst-layout state ends before its VRAM: an unsigned file that does
// is no state the chip commands read (the plane-area run reads it as ever).
TEST(OpenState, AnUnsignedFileCutBeforeTheEndOfVramIsRefused)
{
    std::vector<uint8_t> bytes = BuildSaveState(FormatScene());  // no signature: read at the fixed offsets
    bytes.resize(450);                                           // inside VSRAM
    formats::OpenedState opened;
    std::string error;
    // The message gives the file's length and the byte where the Genecyst layout's VRAM ends,
    // 140408, which is the least an unsigned file must hold.
    EXPECT_FALSE(formats::OpenStateBytes(bytes, "cut", {}, opened, error));
    EXPECT_EQ(error, "not a save state this tool reads: no signature it knows, and at 450 bytes too short for the "
                     "Genecyst layout (its VRAM ends at byte 140408)");
}

}  // namespace

namespace {

// Genesis Plus GX's 68000 block where its usual build puts it: A7, PC, SR, ISP.
std::vector<uint8_t> GenesisPlusGxWithCpu(uint32_t pc)
{
    std::vector<uint8_t> core = WriteGenesisPlusGx(FormatScene(), "GENPLUS-GX 1.7.5", false, 0x24000);
    // Writes the value low byte first into the given number of bytes: put(cpu + 64, 0x3836, 4)
    // leaves 36 38 00 00.
    const auto put = [&core](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            core[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    // This is the offset at which RealStatesTest.cpp reads the 68000 block in real Genesis Plus GX
    // states.
    const size_t cpu = 0x23414;
    // A7 at +60 and ISP at +74 hold the same stack address. PC at +64 is the value the test
    // expects back, and SR at +68 is 0x2700.
    put(cpu + 60, 0xFFFF00, 4);
    put(cpu + 64, pc, 4);
    put(cpu + 68, 0x2700, 2);
    put(cpu + 74, 0xFFFF00, 4);
    return core;
}

}  // namespace

// The 68000 part comes through the door whatever wraps the state.
TEST(OpenState, TheCpuPartOfABareOrWrappedState)
{
    std::vector<uint8_t> genecyst = WriteGenecyst(FormatScene());
    // PC 0x400 is what the Genecyst cases below expect. A plain WriteGenecyst file keeps no 68000
    // part, as the end of this test shows.
    PutGenecystCpu(genecyst, 0x000400, 0xFFFE00);
    const std::vector<uint8_t> gpgx = GenesisPlusGxWithCpu(0x3836);
    // These are the two states, bare and in each wrapper the loader takes off: gzip, RASTATE, and
    // RZIP in 4096-byte chunks.
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        uint32_t Pc;
    } cases[] = {
        {"Genecyst", genecyst, 0x400},
        {"gzipped Genecyst", Gzip(genecyst), 0x400},
        {"Genesis Plus GX", gpgx, 0x3836},
        {"RASTATE", WriteRetroArch(gpgx, RetroArchWrap::Rastate), 0x3836},
        {"RZIP", WriteRetroArch(gpgx, RetroArchWrap::Rzip, 4096), 0x3836},
        {"gzipped Genesis Plus GX", Gzip(gpgx), 0x3836},
    };
    for (const auto& c : cases) {
        formats::OpenedState opened;
        std::string error;
        // The options' second field asks for the 68000 part, and Moment is filled only then.
        ASSERT_TRUE(formats::OpenStateBytes(c.Bytes, c.Name, {formats::VsramOrder::Auto, true}, opened, error))
            << c.Name << ": " << error;
        // When the state opens but no 68000 part comes with it, CpuError says why.
        ASSERT_NE(opened.Moment, nullptr) << c.Name << ": " << opened.CpuError;
        EXPECT_EQ(opened.Moment->M68k.Pc, c.Pc) << c.Name;
        // The moment carries the same chip that the call returns.
        EXPECT_EQ(opened.Moment->Chip.Vram, opened.Chip->Vram) << c.Name;
        ExpectChip(*opened.Chip, FormatScene());
        // Without asking, no 68000 part is read.
        ASSERT_TRUE(formats::OpenStateBytes(c.Bytes, c.Name, {}, opened, error)) << c.Name;
        EXPECT_EQ(opened.Moment, nullptr) << c.Name;
    }
    // A Genecyst file that ends before its 68000 RAM keeps none.
    formats::OpenedState opened;
    std::string error;
    // Opens with its chip but no moment, and CpuResult gives NoCpuState rather than an error.
    ASSERT_TRUE(formats::OpenStateBytes(WriteGenecyst(FormatScene()), "short", {formats::VsramOrder::Auto, true},
                                        opened, error));
    EXPECT_EQ(opened.Moment, nullptr);
    EXPECT_EQ(opened.CpuResult, formats::CpuPartResult::NoCpuState);
}
