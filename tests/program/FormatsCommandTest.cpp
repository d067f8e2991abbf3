// The save-state formats as the commands read them: the same scene through
// every format gives the same frame and the same plane-area buffer.
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// One file to write for a format: its name, its bytes, and the text that --info's "format" field
// must start with.
struct Written {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Format;  // as --info names it
};

// Encodes one scene in nine ways; the Genesis Plus GX bytes are built once and used both bare and
// inside a RetroArch rzip wrapper.
std::vector<Written> EveryFormat(const Scene& scene)
{
    const std::vector<uint8_t> gpgx = WriteGenesisPlusGx(scene);
    return {
        {"state.gs0", WriteGenecyst(scene), "Genecyst"},
        {"state.gs7", WriteGensGs7(scene), "Gens/GS"},
        {"state.gpgx", gpgx, "Genesis Plus GX"},
        {"state.rzip", WriteRetroArch(gpgx, RetroArchWrap::Rzip), "RetroArch (Genesis Plus GX)"},
        {"state.blastem", WriteBlastEm(scene), "BlastEm"},
        {"state.pico", WritePicoDrive(scene), "PicoDrive"},
        {"state.pico.gz", Gzip(WritePicoDrive(scene)), "PicoDrive"},
        {"retroarch.picodrive.state", WriteRetroArch(WritePicoDrive(scene, {.PadTo = 679178}), RetroArchWrap::Rzip),
         "RetroArch (PicoDrive)"},
        {"game.0123456789abcdef0123456789abcdef.mc0", WriteMednafen(scene), "Mednafen"},
    };
}

// Every format must give a byte-identical frame from --screen and an identical Buffer.vtr from the
// plane-area run, and --info must name the format.
TEST(FormatsCommand, EveryFormatGivesTheSameFrameAndBuffer)
{
    TempDir dir;
    const Scene scene = FormatScene();
    std::vector<uint8_t> frame, buffer;
    for (const Written& w : EveryFormat(scene)) {
        ASSERT_TRUE(WriteBytes(w.Bytes, dir / w.Name));
        const platform::ProcessResult screen = RunVistrel({"--screen", "frame.png", w.Name}, dir.Path);
        ASSERT_EQ(screen.ExitStatus, 0) << w.Name << ": " << screen.Errors;
        EXPECT_EQ(screen.Errors, "") << w.Name;
        // The plane-area run writes Buffer.vtr into the working folder, where the frame is too.
        const platform::ProcessResult run = RunVistrel({"--no-window", w.Name}, dir.Path);
        ASSERT_EQ(run.ExitStatus, 0) << w.Name << ": " << run.Output;
        // The first format's outputs become the reference; every later format is compared with
        // them.
        if (frame.empty()) {
            frame = ReadAll(dir / "frame.png");
            buffer = ReadAll(dir / "Buffer.vtr");
        }
        EXPECT_EQ(ReadAll(dir / "frame.png"), frame) << w.Name;
        EXPECT_EQ(ReadAll(dir / "Buffer.vtr"), buffer) << w.Name;
        const platform::ProcessResult info = RunVistrel({"--info", "--json", w.Name}, dir.Path);
        ASSERT_EQ(info.ExitStatus, 0) << w.Name;
        const std::string format = nlohmann::json::parse(info.Output)["format"];
        // A prefix match, so a format name may be followed by more text, such as a version, after
        // the expected part.
        EXPECT_EQ(format.rfind(w.Format, 0), 0u) << w.Name << ": " << format;
    }

    // Raw VRAM, CRAM, VSRAM and register dumps of the same scene must draw the same frame as the
    // states did.
    const RawDumpFiles raw = WriteRawDumps(scene);
    ASSERT_TRUE(WriteBytes(raw.Vram, dir / "vram.bin") && WriteBytes(raw.Cram, dir / "cram.bin") &&
                WriteBytes(raw.Vsram, dir / "vsram.bin") && WriteBytes(raw.Registers, dir / "regs.bin"));
    const platform::ProcessResult dumps = RunVistrel({"--screen", "frame.png", "--vram", "vram.bin", "--cram",
                                                      "cram.bin", "--vsram", "vsram.bin", "--regs", "regs.bin"},
                                                     dir.Path);
    ASSERT_EQ(dumps.ExitStatus, 0) << dumps.Errors;
    EXPECT_EQ(ReadAll(dir / "frame.png"), frame);

    // The rip kit's raw files must not replace the dumps they are read from.
    const platform::ProcessResult kit = RunVistrel(
        {"--export", ".", "--only", "raw", "--vram", "vram.bin", "--cram", "cram.bin", "--vsram", "vsram.bin"},
        dir.Path);
    // Exporting raw output into the folder holding the dumps is refused with exit 1, and cram.bin
    // keeps its bytes.
    EXPECT_EQ(kit.ExitStatus, 1);
    EXPECT_NE(kit.Errors.find("would overwrite the save state"), std::string::npos) << kit.Errors;
    EXPECT_EQ(ReadAll(dir / "cram.bin"), raw.Cram);
}

// A state cut down to 100000 bytes must fail with the offset where it ends and leave no output
// behind.
TEST(FormatsCommand, ABrokenStateOfAKnownFormatIsAnErrorNeverNoise)
{
    TempDir dir;
    std::vector<uint8_t> cut = WriteGenesisPlusGx(FormatScene());
    cut.resize(100000);
    ASSERT_TRUE(WriteBytes(cut, dir / "cut.gpgx"));
    const platform::ProcessResult screen = RunVistrel({"--screen", "frame.png", "cut.gpgx"}, dir.Path);
    EXPECT_EQ(screen.ExitStatus, 1);
    // rfind at 0 checks that the error starts with the file name and the cut position.
    EXPECT_EQ(screen.Errors.rfind("vistrel: cut.gpgx: Genesis Plus GX state cut short at byte 100000", 0), 0u)
        << screen.Errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "frame.png"));

    const platform::ProcessResult run = RunVistrel({"--no-window", "cut.gpgx"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 1);
    // The plane-area run reports the same cause through its status lines on standard output.
    const std::string expected =
        " #Status: Loading file data\n #Status: Error, could not open the file:\n   > cut.gpgx\n"
        "   > Genesis Plus GX state cut short at byte 100000";
    EXPECT_NE(run.Output.find(expected), std::string::npos) << run.Output;
    EXPECT_FALSE(std::filesystem::exists(dir / "Buffer.vtr"));
}

// A file of a kind known but not read, or an unsigned file too short for the
// Genecyst layout, is an error for every chip command, with nothing written;
// the plane-area run reads such a file at the fixed offsets as it always has.
TEST(FormatsCommand, AFileThatIsNoStateThisToolReadsIsAClearNo)
{
    TempDir dir;
    const Scene scene = FormatScene();
    // Bytes that begin with a zip local header signature, padded with zeros to 150000.
    std::vector<uint8_t> zip = {'P', 'K', 3, 4, 20, 0};
    zip.resize(150000, 0);
    Scene cut = scene;
    // A Genecyst-layout state cut to 70000 bytes, shorter than the layout needs.
    cut.TruncateTo = 70000;
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        std::string Reason;
        bool PlaneAreaReads;  // the plane-area run reads it at the fixed offsets
    };
    const Case cases[] = {
        {"game.sta", WriteMame(scene),
         "a MAME save state: its items carry no names, so the video chip's memories cannot be found in it", true},
        {"states.zip", zip, "a zip archive: take the save state out of it first", true},
        {"notes.gz", Gzip({'n', 'o', 't', 'e', 's'}),
         "a gzip file whose content is not a save state this tool reads (it starts \"notes\", 5 bytes)", false},
        {"cut.gs0", BuildSaveState(cut),
         "not a save state this tool reads: no signature it knows, and at 70000 bytes too short for the Genecyst "
         "layout (its VRAM ends at byte 140408)",
         true},
    };
    // For each file, each of the five chip commands must exit with 1, print exactly the one reason
    // line, and print nothing to standard output.
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(c.Bytes, dir / c.Name));
        const std::string expected = "vistrel: " + std::string(c.Name) + ": " + c.Reason + "\n";
        for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
                 {"--screen", "frame.png"}, {"--export", "kit"}, {"--info"}, {"--info", "--json"}, {"--explore"}}) {
            std::vector<std::string> args = command;
            args.push_back(c.Name);
            const platform::ProcessResult run = RunVistrel(args, dir.Path);
            EXPECT_EQ(run.ExitStatus, 1) << c.Name << " " << command[0];
            EXPECT_EQ(run.Errors, expected) << command[0];
            EXPECT_EQ(run.Output, "") << c.Name << " " << command[0];
        }
        // Nothing written: no frame, and kit either missing or empty.
        EXPECT_FALSE(std::filesystem::exists(dir / "frame.png")) << c.Name;
        EXPECT_TRUE(!std::filesystem::exists(dir / "kit") || std::filesystem::is_empty(dir / "kit")) << c.Name;
        // The plane-area run still reads every case except the gzip one, which it rejects with
        // exit 1.
        const platform::ProcessResult run = RunVistrel({"--no-window", c.Name}, dir.Path);
        EXPECT_EQ(run.ExitStatus, c.PlaneAreaReads ? 0 : 1) << c.Name << ": " << run.Output;
        EXPECT_EQ(std::filesystem::exists(dir / "Buffer.vtr"), c.PlaneAreaReads) << c.Name;
        // Removed so that the next case's existence check starts clean.
        std::filesystem::remove(dir / "Buffer.vtr");
    }
}

// --info names each format with its version, the moment of the frame it was
// taken at, and the preview picture a Mednafen state holds.
TEST(FormatsCommand, InfoTellsTheVersionAndMomentOfEachFormat)
{
    // --info's JSON gives a "moment" and "details" for each format, and its text form prints the
    // same moment.
    TempDir dir;
    const Scene scene = FormatScene();
    struct Case {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Details;
        const char* Moment;
    };
    const Case cases[] = {
        {"game.mc0", WriteMednafen(scene),
         "gzip compressed, ... bytes inflated; a preview of the frame shown, 320 x 224 pixels of RGB; keeps the "
         "68000, the Z80, both RAMs and the Z80's bus",
         "line 224 with the V-interrupt pending"},
        {"game.pico", WritePicoDrive(scene, {.ScanLine = 240}), "", "scan line 240 (its MISC chunk)"},
        {"game.gs0", WriteGenecyst(scene), "signature GST 40 E0 at bytes 3-4; ...",
         "start of V-blank (line 224, the V-interrupt not yet taken)"},
        {"game.gpgx", WriteGenesisPlusGx(scene), "", "end of active line 223 (V-blank and its V-interrupt next)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(c.Bytes, dir / c.Name));
        const platform::ProcessResult json = RunVistrel({"--info", "--json", c.Name}, dir.Path);
        ASSERT_EQ(json.ExitStatus, 0) << json.Errors;
        const nlohmann::json info = nlohmann::json::parse(json.Output);
        EXPECT_EQ(info["moment"], c.Moment) << c.Name;
        const std::string details = info["details"], wanted = c.Details;
        // "..." in an expected details text stands for any middle part; e.g. the Mednafen line
        // matches whatever inflated size is printed, so long as the head and tail agree.
        const size_t gap = wanted.find("...");
        EXPECT_TRUE(gap == std::string::npos
                        ? details == wanted
                        : details.starts_with(wanted.substr(0, gap)) && details.ends_with(wanted.substr(gap + 3)))
            << details;
        const platform::ProcessResult text = RunVistrel({"--info", c.Name}, dir.Path);
        // The text report puts the moment on a line of its own: "  taken at: " followed by the
        // moment.
        EXPECT_NE(text.Output.find("  taken at: " + std::string(c.Moment) + "\n"), std::string::npos) << text.Output;
    }
}

// VSRAM stored low byte first or high byte first: "auto" must detect which, an explicit order is
// reported as given, and both files must draw the same picture.
TEST(FormatsCommand, VsramOrderAutoLowHigh)
{
    TempDir dir;
    Scene scene = FormatScene();
    for (size_t i = 0; i < scene.Vsram.size(); ++i)
        scene.Vsram[i] = static_cast<uint16_t>(0x100 + i * 3);  // 11-bit values either way round only read low
    ASSERT_TRUE(WriteSaveState(scene, dir / "low.gs0"));
    Scene swapped = scene;  // the same values stored high byte first
    for (uint16_t& v : swapped.Vsram)
        v = static_cast<uint16_t>((v >> 8) | (v << 8));
    ASSERT_TRUE(WriteSaveState(swapped, dir / "high.gs0"));

    struct Case {
        std::string File, Order, Reported;
    };
    const Case cases[] = {{"low.gs0", "auto", "low"},
                          {"high.gs0", "auto", "high"},
                          {"high.gs0", "low", "low"},
                          {"low.gs0", "high", "high"}};
    for (const Case& c : cases) {
        const platform::ProcessResult info =
            RunVistrel({"--info", "--json", "--vsram-order", c.Order, c.File}, dir.Path);
        ASSERT_EQ(info.ExitStatus, 0) << info.Errors;
        const nlohmann::json json = nlohmann::json::parse(info.Output);
        EXPECT_EQ(json["vsram_order"], c.Reported) << c.File << " " << c.Order;
        // vsram_order_detected is true only when the order was left to "auto".
        EXPECT_EQ(json["vsram_order_detected"], c.Order == "auto");
    }
    ASSERT_EQ(RunVistrel({"--screen", "a.png", "low.gs0"}, dir.Path).ExitStatus, 0);
    ASSERT_EQ(RunVistrel({"--screen", "b.png", "high.gs0"}, dir.Path).ExitStatus, 0);
    // Both files use the default order here, so detection must undo the swap.
    EXPECT_EQ(ReadAll(dir / "a.png"), ReadAll(dir / "b.png"));
}

TEST(FormatsCommand, RawDumpAndOrderMistakesAreUsageErrors)
{
    TempDir dir;
    // Usage mistakes that exit with 2: only two dumps, dumps together with a state, --vram given
    // twice, an unknown order, and dumps with no command.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--screen", "a.png", "--vram", "v", "--cram", "c"},
             {"--screen", "a.png", "--vram", "v", "--cram", "c", "--vsram", "s", "state.gs0"},
             {"--screen", "a.png", "--vram", "v", "--vram", "w", "--cram", "c", "--vsram", "s"},
             {"--screen", "a.png", "--vsram-order", "sideways", "state.gs0"},
             {"--vram", "v", "--cram", "c", "--vsram", "s"}}) {
        const platform::ProcessResult run = RunVistrel(args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << args[2];
    }
    // A line that reads correctly but names dumps that do not exist is a run error, exit 1, naming
    // the first dump, v.
    const platform::ProcessResult missing =
        RunVistrel({"--screen", "a.png", "--vram", "v", "--cram", "c", "--vsram", "s"}, dir.Path);
    EXPECT_EQ(missing.ExitStatus, 1);
    EXPECT_EQ(missing.Errors, "vistrel: v: No such file or directory\n");
}

}  // namespace
