// --rom as a user runs it: the frames after a state's moment as PNGs and a
// GIF, the --info summary, and the mistakes and failures.
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "image/Png.h"
#include "machine/Replay.h"
#include "state/EmulatorMoments.h"
#include "vdp/Colour.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> TestRom(const std::string& name)
{
    // The test ROMs sit in TEST_ROM_DIR as NAME.bin. The Game constructor checks that the bytes
    // are not empty.
    return ReadAll(std::string(TEST_ROM_DIR) + "/" + name + ".bin");
}

uint32_t Long(const std::vector<uint8_t>& rom, size_t at)
{
    // Reads a big-endian 32-bit value. For example, bytes 00 FF 00 10 give 0x00FF0010.
    return static_cast<uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

// A blank chip and a 68000 at the ROM's reset vector: the ROM sets all up.
std::vector<uint8_t> StateAtReset(const std::vector<uint8_t>& rom, uint32_t pcOffset = 0)
{
    std::vector<uint8_t> state = WriteGenecyst(Scene{});
    PutGenecystCpu(state, Long(rom, 4) + pcOffset, Long(rom, 0));
    return state;
}

// A folder with game.bin (a test ROM) and game.gs0 (its state at reset).
struct Game {
    TempDir Dir;
    // Defaults to the frame_steps ROM. The constructor writes both game.bin and game.gs0, so every
    // Run finds them.
    explicit Game(const std::string& rom = "frame_steps")
    {
        const std::vector<uint8_t> bytes = TestRom(rom);
        EXPECT_FALSE(bytes.empty());
        WriteBytes(bytes, Dir / "game.bin");
        WriteBytes(StateAtReset(bytes), Dir / "game.gs0");
    }
    platform::ProcessResult Run(std::vector<std::string> args) const
    {
        // Run puts "--rom game.bin" in front and appends game.gs0, so tests pass only the options
        // under test.
        args.insert(args.begin(), {"--rom", "game.bin"});
        args.push_back("game.gs0");
        return RunVistrel(args, Dir.Path.string());
    }
    picture::IndexedImage Png(const std::string& name) const
    {
        picture::IndexedImage image;
        std::string error;
        // EXPECT rather than ASSERT: a failed decode returns an empty image and the test goes on
        // to report more.
        EXPECT_TRUE(picture::DecodeIndexedPng(ReadAll(Dir / name), image, error)) << name << ": " << error;
        return image;
    }
};

picture::PaletteColour ColourAt(const picture::IndexedImage& image, int x, int y)
{
    // Pixels are row-major palette indices, so (x, y) is at y * Width + x.
    return image.Palette[image.Pixels[static_cast<size_t>(y * image.Width + x)]];
}

bool Same(const picture::PaletteColour& c, uint16_t cram)
{
    // Compares against CramColour with its second argument true, the same form every expected
    // colour here uses.
    const vdp::Rgb rgb = vdp::CramColour(cram, true);
    return c.R == rgb.R && c.G == rgb.G && c.B == rgb.B;
}

TEST(RomCommand, ScreenWritesTheNextFrameInTheStillFramesForm)
{
    Game game;
    const platform::ProcessResult run = game.Run({"--screen", "out.png"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(run.Errors, "");
    const picture::IndexedImage first = game.Png("out.png");
    EXPECT_EQ(first.Width, 320);
    EXPECT_EQ(first.Height, 224);
    // The first frame is the one --frames numbers 001.
    ASSERT_EQ(game.Run({"--screen", "out.png", "--frames", "2"}).ExitStatus, 0);
    // The first of several frames must be byte for byte the single frame that the plain form
    // writes.
    EXPECT_EQ(ReadAll(game.Dir / "out.png"), ReadAll(game.Dir / "out-001.png"));
    // The ROM sets the chip up during frame 1; frame 2 changes no colour
    // within it: CRAM index + 64 x shade over 192 colours.
    const picture::IndexedImage png = game.Png("out-002.png");
    ASSERT_EQ(png.Palette.size(), 192u);
    // Pixel 0 uses palette entry 1 and pixel 4 uses entry 2, and entry 2 is the colour of CRAM
    // word 0x000E.
    EXPECT_EQ(png.Pixels[0], 1);
    EXPECT_EQ(png.Pixels[4], 2);
    EXPECT_TRUE(Same(png.Palette[2], 0x000E));
}

TEST(RomCommand, FramesWriteNumberedFilesThatFollowTheGame)
{
    Game game;
    const platform::ProcessResult run = game.Run({"--screen", "out.png", "--frames", "3"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    // With --frames, only numbered names are written, never the plain out.png.
    EXPECT_FALSE(std::filesystem::exists(game.Dir / "out.png"));
    // Each V-interrupt steps colour 1's red level: frames 2 and 3 one step apart.
    const picture::IndexedImage second = game.Png("out-002.png"), third = game.Png("out-003.png");
    // Decoded only to check that frame 1 is a valid PNG.
    game.Png("out-001.png");
    const picture::PaletteColour a = ColourAt(second, 0, 100), b = ColourAt(third, 0, 100);
    EXPECT_NE(a.R, b.R);
    EXPECT_EQ(a.G, b.G);
    // Only the palette differs between the two frames: every pixel keeps its index.
    EXPECT_EQ(second.Pixels, third.Pixels);
    // Three frames asked for, so no fourth file.
    EXPECT_FALSE(std::filesystem::exists(game.Dir / "out-004.png"));
}

TEST(RomCommand, AMidFrameColourChangeGivesOneEntryPerColourShown)
{
    Game game("hint_cram");
    ASSERT_EQ(game.Run({"--screen", "out.png", "--frames", "2"}).ExitStatus, 0);
    const picture::IndexedImage png = game.Png("out-002.png");
    // Fewer entries than 192: the palette holds only the colours actually shown.
    EXPECT_LT(png.Palette.size(), 192u);
    EXPECT_TRUE(Same(ColourAt(png, 0, 98), 0x0E00));  // blue above the H-interrupt's line
    EXPECT_TRUE(Same(ColourAt(png, 0, 99), 0x000E));  // red from it
}

// What ReadGif gathers from a GIF. Delays are in the GIF's hundredths of a second, and LocalTables
// tells whether any frame carries its own colour map.
struct GifRead {
    int Frames = 0;
    int Width = 0, Height = 0;
    std::vector<int> Delays;
    bool LocalTables = false;
};

int ReadFromVector(GifFileType* gif, GifByteType* to, int length)
{
    // UserData points at a pair of the byte vector and the read position. DGifOpen passes it into
    // every read.
    auto* source = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(gif->UserData);
    // Reads at most what is left. At the end it copies and returns 0.
    const size_t n = std::min(static_cast<size_t>(length), source->first->size() - source->second);
    std::memcpy(to, source->first->data() + source->second, n);
    source->second += n;
    return static_cast<int>(n);
}

GifRead ReadGif(const std::vector<uint8_t>& bytes)
{
    GifRead read;
    std::pair<const std::vector<uint8_t>*, size_t> source{&bytes, 0};
    int status = 0;
    GifFileType* gif = DGifOpen(&source, ReadFromVector, &status);
    // If the GIF will not open, all fields stay at zero or empty, so the checks fail instead of
    // crashing.
    if (!gif)
        return read;
    if (DGifSlurp(gif) == GIF_OK) {
        read.Frames = gif->ImageCount;
        read.Width = gif->SWidth;
        read.Height = gif->SHeight;
        for (int f = 0; f < gif->ImageCount; ++f) {
            GraphicsControlBlock control{};
            // Takes each frame's delay from its graphics control extension.
            DGifSavedExtensionToGCB(gif, f, &control);
            read.Delays.push_back(control.DelayTime);
            read.LocalTables = read.LocalTables || gif->SavedImages[f].ImageDesc.ColorMap;
        }
    }
    DGifCloseFile(gif, &status);
    return read;
}

TEST(RomCommand, GifHoldsTheFramesAtTheConsolesFrameRate)
{
    Game game;
    const struct {
        std::vector<std::string> Args;
        std::vector<int> Delays;
    } cases[] = {
        {{"--gif", "out.gif", "--frames", "4"}, {2, 1, 2, 2}},                   // NTSC, 1/60 s
        {{"--gif", "out.gif", "--frames", "3", "--region", "pal"}, {2, 2, 2}},   // PAL, 1/50 s
        {{"--gif", "out.gif", "--screen", "out.png", "--frames", "2"}, {2, 1}},  // both at once
    };
    for (const auto& c : cases) {
        const platform::ProcessResult run = game.Run(c.Args);
        ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
        const GifRead gif = ReadGif(ReadAll(game.Dir / "out.gif"));
        EXPECT_EQ(gif.Frames, static_cast<int>(c.Delays.size()));
        EXPECT_EQ(gif.Width, 320);
        EXPECT_EQ(gif.Height, 224);
        EXPECT_EQ(gif.Delays, c.Delays);
        // Each frame's colours differ from the first's: they carry their own table.
        EXPECT_TRUE(gif.LocalTables);
    }
    // The third case also wrote the numbered PNGs.
    EXPECT_TRUE(std::filesystem::exists(game.Dir / "out-002.png"));
}

TEST(RomCommand, AGifThatCannotBeWrittenWholeLeavesWhatWasThere)
{
    // The GIF goes to its file frame by frame: a write that fails part-way
    // is reported with its reason, and the old file stays whole with no
    // temporary file beside it.
    Game game;
    WriteText(game.Dir / "out.gif", "old");
    const platform::ProcessResult full = game.Run({"--gif", "/dev/full", "--frames", "3"});
    EXPECT_EQ(full.ExitStatus, 1);
    // The full stderr is compared, so the reason must come from the failed write itself.
    EXPECT_EQ(full.Errors, "vistrel: /dev/full: No space left on device\n");
    platform::ProcessOptions options;
    options.Directory = game.Dir.Path;
    // Set so that limited.Errors holds stderr for the exact comparison.
    options.CaptureErrors = true;
    // A 3000-byte size cap is far below what 60 frames need, so the write fails part-way.
    const platform::ProcessResult limited =
        platform::RunProcess({"prlimit", "--fsize=3000", VISTREL_BINARY, "--rom", "game.bin", "--gif", "out.gif",
                              "--frames", "60", "game.gs0"},
                             options);
    EXPECT_EQ(limited.ExitStatus, 1);
    EXPECT_EQ(limited.Errors, "vistrel: out.gif: File too large\n");
    EXPECT_EQ(ReadAll(game.Dir / "out.gif"), std::vector<uint8_t>({'o', 'l', 'd'}));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(game.Dir.Path))
        ++files;
    // Exactly the three starting files, so nothing was left beside the GIF.
    EXPECT_EQ(files, 3u);  // game.bin, game.gs0, out.gif
}

TEST(RomCommand, InfoShowsTheHeaderAndWhatChangedInTheFrame)
{
    Game game("hint_cram");
    const platform::ProcessResult text = game.Run({"--info"});
    ASSERT_EQ(text.ExitStatus, 0) << text.Errors;
    EXPECT_NE(text.Output.find("ROM: game.bin"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("console: \"SEGA MEGA DRIVE\""), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("checksum: 0x0000 (does not hold"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("V-interrupts on lines: 224"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("CRAM writes on lines: "), std::string::npos) << text.Output;

    const platform::ProcessResult json = game.Run({"--info", "--json"});
    ASSERT_EQ(json.ExitStatus, 0) << json.Errors;
    const nlohmann::json info = nlohmann::json::parse(json.Output);
    // The state is the one StateAtReset wrote through WriteGenecyst.
    EXPECT_EQ(info["format"], "Genecyst (Gens)");
    EXPECT_EQ(info["rom"]["regions"], "JUE");
    EXPECT_FALSE(info["rom"]["checksum_holds"].get<bool>());
    EXPECT_EQ(info["replay"]["region"], "ntsc-us");  // "JUE": an overseas NTSC console
    EXPECT_EQ(info["replay"]["vint_lines"], nlohmann::json::array({224}));
    EXPECT_TRUE(info["replay"]["dmas"].empty());
    for (const char* key : {"register_lines", "cram_lines", "vsram_lines", "hscroll_lines", "hint_lines"})
        EXPECT_TRUE(info["replay"][key].is_array()) << key;
    EXPECT_EQ(info["replay"]["lines_per_frame"], 262);
}

// --events, --trace, --lines and --profile beside --info: files of the same
// frame, whose lines agree with the summary's.
TEST(RomCommand, WatchedFilesOfTheFrameAgreeWithInfo)
{
    // The dma_vram ROM is used so that the frame holds DMA events to compare.
    Game game("dma_vram");
    const platform::ProcessResult run = game.Run(
        {"--info", "--json", "--events", "e.json", "--trace", "t.json", "--lines", "l.json", "--profile", "p.json"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    const nlohmann::json info = nlohmann::json::parse(run.Output)["replay"];
    const nlohmann::json events = nlohmann::json::parse(ReadAll(game.Dir / "e.json"));
    ASSERT_EQ(events["frames"].size(), 1u);
    nlohmann::json dmaLines = nlohmann::json::array(), vintLines = nlohmann::json::array();
    // Collects the DMA and V-interrupt lines in the order the events file lists them. The
    // comparisons then need the same order in --info.
    for (const nlohmann::json& e : events["frames"][0]["events"]) {
        if (e["kind"] == "dma")
            dmaLines.push_back(e["line"]);
        if (e["kind"] == "vint")
            vintLines.push_back(e["line"]);
    }
    nlohmann::json infoDmaLines = nlohmann::json::array();
    for (const nlohmann::json& d : info["dmas"])
        infoDmaLines.push_back(d["line"]);
    EXPECT_EQ(dmaLines, infoDmaLines);
    EXPECT_EQ(vintLines, info["vint_lines"]);
    EXPECT_FALSE(nlohmann::json::parse(ReadAll(game.Dir / "t.json"))["traceEvents"].empty());
    // 224 entries: one per visible line of the frame.
    EXPECT_EQ(nlohmann::json::parse(ReadAll(game.Dir / "l.json"))["frames"][0]["lines"].size(), 224u);
    const nlohmann::json profile = nlohmann::json::parse(ReadAll(game.Dir / "p.json"))["frames"][0];
    EXPECT_GT(profile["cycles"].get<int64_t>(), 0);
    // The folded paths add up to the frame's cycles.
    ASSERT_EQ(game.Run({"--info", "--profile-folded", "p.folded"}).ExitStatus, 0);
    const std::vector<uint8_t> folded = ReadAll(game.Dir / "p.folded");
    std::istringstream paths(std::string(folded.begin(), folded.end()));
    int64_t cycles = 0;
    // Each folded line ends with a space and a cycle count. For example, "main;loop 1200" adds
    // 1200.
    for (std::string path; std::getline(paths, path);)
        cycles += std::stoll(path.substr(path.rfind(' ') + 1));
    EXPECT_EQ(cycles, profile["cycles"].get<int64_t>());

    // Mistakes: --symbols alone, a file that cannot be opened, an output over the ROM.
    const struct {
        std::vector<std::string> Args;
        const char* Says;
    } mistakes[] = {
        {{"--info", "--symbols", "game.bin"}, "--symbols names the functions of --profile"},
        {{"--info", "--events", "no/such/dir/e.json"}, "no/such/dir/e.json: "},
        {{"--info", "--trace", "game.bin"}, "would overwrite the ROM"},
        {{"--info", "--profile", "p2.json", "--symbols", "game.gs0"}, "game.gs0: no symbols"},
    };
    for (const auto& m : mistakes) {
        const platform::ProcessResult failed = game.Run(m.Args);
        EXPECT_EQ(failed.ExitStatus, 1) << m.Says;
        EXPECT_NE(failed.Errors.find(m.Says), std::string::npos) << failed.Errors;
    }
    // The profile is not written when its symbols file fails.
    EXPECT_FALSE(std::filesystem::exists(game.Dir / "p2.json"));
}

TEST(RomCommand, InfoTellsWhetherTheChecksumHolds)
{
    Game game;
    std::vector<uint8_t> rom = ReadAll(game.Dir / "game.bin");
    uint16_t sum = 0;
    // Sums big-endian 16-bit words from 0x200 onward, wrapping at 16 bits. A trailing odd byte is
    // left out by the i + 1 < size test.
    for (size_t i = 0x200; i + 1 < rom.size(); i += 2)
        sum = static_cast<uint16_t>(sum + (rom[i] << 8 | rom[i + 1]));
    // Stores the sum big-endian at 0x18E and 0x18F, where --info must find it holding.
    rom[0x18E] = static_cast<uint8_t>(sum >> 8);
    rom[0x18F] = static_cast<uint8_t>(sum);
    WriteBytes(rom, game.Dir / "game.bin");
    const platform::ProcessResult json = game.Run({"--info", "--json"});
    ASSERT_EQ(json.ExitStatus, 0) << json.Errors;
    const nlohmann::json info = nlohmann::json::parse(json.Output);
    EXPECT_TRUE(info["rom"]["checksum_holds"].get<bool>());
    EXPECT_EQ(info["rom"]["checksum"], sum);
}

TEST(RomCommand, FailuresNameTheFileAndWhy)
{
    Game game;
    const std::vector<uint8_t> rom = ReadAll(game.Dir / "game.bin");
    WriteBytes({}, game.Dir / "empty.bin");
    // 8 MiB plus 2 bytes: just over the limit.
    WriteBytes(std::vector<uint8_t>((size_t{8} << 20) + 2, 0), game.Dir / "big.bin");
    std::vector<uint8_t> unsigned_rom = rom;
    // Replacing "SEGA" at 0x100 gives only a warning, and the run still exits with 0.
    std::memcpy(unsigned_rom.data() + 0x100, "SOGA", 4);
    WriteBytes(unsigned_rom, game.Dir / "unsigned.bin");
    WriteBytes(WriteGenecyst(Scene{}), game.Dir / "nocpu.gs0");
    WriteBytes(StateAtReset(rom, 1), game.Dir / "odd.gs0");
    std::vector<uint8_t> outside = WriteGenecyst(Scene{});
    // PC 0x300000 lies past the end of the test ROM, with the stack pointer at 0xFFFE00.
    PutGenecystCpu(outside, 0x300000, 0xFFFE00);
    WriteBytes(outside, game.Dir / "outside.gs0");
    WriteBytes(WriteMednafen(Scene{}), game.Dir / "game.mc0");
    WriteBytes(WritePicoDrive(Scene{}), game.Dir / "pico.mds");
    // Raw dumps carry no 68000 state, so --rom refuses them like nocpu.gs0.
    const RawDumpFiles dumps = WriteRawDumps(DemoScene());
    WriteBytes(dumps.Vram, game.Dir / "vram.bin");
    WriteBytes(dumps.Cram, game.Dir / "cram.bin");
    WriteBytes(dumps.Vsram, game.Dir / "vsram.bin");
    const struct {
        std::vector<std::string> Args;
        int Status;
        std::string Errors;  // the start of stderr
    } cases[] = {
        {{"--rom", "game.bin", "--screen", "o.png", "nocpu.gs0"},
         1,
         "vistrel: nocpu.gs0: this state holds no 68000 state, which --rom needs\n"},
        {{"--rom", "game.bin", "--screen", "o.png", "--vram", "vram.bin", "--cram", "cram.bin", "--vsram", "vsram.bin"},
         1,
         "vistrel: vram.bin: this state holds no 68000 state, which --rom needs\n"},
        {{"--rom", "game.bin", "--info", "odd.gs0"}, 1, "vistrel: odd.gs0: its 68000 state cannot be replayed: PC 0x"},
        {{"--rom", "game.bin", "--screen", "o.png", "game.mc0"},
         1,
         "vistrel: game.mc0: its 68000 state cannot be replayed: the Mednafen state's M68K section has no variable "
         "\"SRHB\"\n"},
        {{"--rom", "game.bin", "--screen", "o.png", "pico.mds"},
         1,
         "vistrel: pico.mds: its 68000 state cannot be replayed: "},
        {{"--rom", "game.bin", "--screen", "o.png", "outside.gs0"},
         1,
         "vistrel: outside.gs0: its 68000 state cannot be replayed: PC 0x300000 is past the end of the ROM game.bin ("},
        {{"--rom", "empty.bin", "--screen", "o.png", "game.gs0"}, 1, "vistrel: empty.bin: the ROM is empty\n"},
        {{"--rom", "big.bin", "--screen", "o.png", "game.gs0"}, 1, "vistrel: big.bin: larger than 8 MiB"},
        {{"--rom", "missing.bin", "--screen", "o.png", "game.gs0"}, 1, "vistrel: missing.bin: No such file"},
        {{"--rom", "game.bin", "--screen", "game.bin", "game.gs0"}, 1, "vistrel: game.bin: would overwrite the ROM"},
        {{"--rom", "game.bin", "--gif", "game.gs0", "game.gs0"},
         1,
         "vistrel: game.gs0: would overwrite the save state"},
        {{"--rom", "unsigned.bin", "--screen", "o.png", "game.gs0"},
         0,
         "vistrel: unsigned.bin: warning: no \"SEGA\" at 0x100"},
        {{"--screen", "o.png", "--frames", "3", "game.gs0"}, 2, "usage: vistrel --screen"},
        {{"--gif", "o.gif", "game.gs0"}, 2, "usage: vistrel --rom GAME.bin --gif"},
        {{"--rom", "game.bin", "--export", "kit", "--region", "mars", "game.gs0"},
         2,
         "usage: vistrel --export DIR --rom"},
        {{"--rom", "game.bin", "--info", "--frames", "2", "game.gs0"}, 2, "usage: vistrel --info"},
        {{"--rom", "game.bin", "--screen", "o.png", "--frames", "0", "game.gs0"}, 2, "usage: vistrel --screen"},
        {{"--rom", "game.bin", "--screen", "o.png", "--region", "mars", "game.gs0"}, 2, "usage: vistrel --screen"},
    };
    for (const auto& c : cases) {
        const platform::ProcessResult run = RunVistrel(c.Args, game.Dir.Path.string());
        std::string line;
        for (const std::string& a : c.Args)
            line += a + " ";
        EXPECT_EQ(run.ExitStatus, c.Status) << line << run.Errors;
        // Only the start of stderr is compared, since several messages go on with details.
        EXPECT_EQ(run.Errors.substr(0, c.Errors.size()), c.Errors) << line;
        if (c.Status == 0) {
            // The warning case must print that one warning line and nothing more.
            EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 1) << line << run.Errors;
        }
    }
    // Nothing was written over the inputs, and the ROM is as it was.
    EXPECT_EQ(ReadAll(game.Dir / "game.bin"), rom);
    // The --gif case that names game.gs0 as its output wrote nothing, not even o.gif.
    EXPECT_FALSE(std::filesystem::exists(game.Dir / "o.gif"));
}

// The files in a folder, by name.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so that comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RomCommand, TwoOutputsOfOneRunNamingOneFileAreRefusedBeforeAnyIsWritten)
{
    Game game;
    std::filesystem::create_directory(game.Dir / "sub");
    WriteText(game.Dir / "old.png", "old");
    ASSERT_EQ(link((game.Dir / "old.png").c_str(), (game.Dir / "linked.gif").c_str()), 0);
    const struct {
        std::vector<std::string> Args;
        std::string Errors;
    } cases[] = {
        {{"--screen", "same.png", "--gif", "same.png"},
         "vistrel: same.png: would overwrite same.png, written by the same run\n"},
        {{"--screen", "x.png", "--frames", "2", "--gif", "x-001.png"},
         "vistrel: x-001.png: would overwrite x-001.png, written by the same run\n"},
        {{"--screen", "sub/../y.png", "--gif", "./y.png"},
         "vistrel: ./y.png: would overwrite sub/../y.png, written by the same run\n"},
        {{"--screen", "old.png", "--gif", "linked.gif"},  // one file under two names
         "vistrel: linked.gif: would overwrite old.png, written by the same run\n"},
    };
    for (const auto& c : cases) {
        const platform::ProcessResult run = game.Run(c.Args);
        EXPECT_EQ(run.ExitStatus, 1) << c.Errors;
        EXPECT_EQ(run.Errors, c.Errors);
    }
    // Only the starting files remain, so no refused run wrote anything.
    EXPECT_EQ(FilesIn(game.Dir.Path),
              (std::vector<std::string>{"game.bin", "game.gs0", "linked.gif", "old.png", "sub"}));
    EXPECT_EQ(ReadAll(game.Dir / "old.png"), std::vector<uint8_t>({'o', 'l', 'd'}));
    // Apart, both are written.
    ASSERT_EQ(game.Run({"--screen", "x.png", "--frames", "2", "--gif", "x.gif"}).ExitStatus, 0);
    EXPECT_TRUE(std::filesystem::exists(game.Dir / "x-002.png"));
    EXPECT_TRUE(std::filesystem::exists(game.Dir / "x.gif"));
}

TEST(RomCommand, AUsageMistakeShowsTheUsageOfTheRomRuns)
{
    Game game;
    const platform::ProcessResult screen = game.Run({"--screen", "o.png", "--frames", "0"});
    EXPECT_EQ(screen.ExitStatus, 2);
    EXPECT_EQ(screen.Errors.rfind("usage: vistrel --screen FILE.png --rom GAME.bin [--gif FILE.gif] [--frames N]", 0),
              0u)
        << screen.Errors;
    const platform::ProcessResult info = game.Run({"--info", "--key", "000000"});
    EXPECT_EQ(info.ExitStatus, 2);
    EXPECT_EQ(info.Errors.rfind("usage: vistrel --info --rom GAME.bin [--json] [--region REGION]", 0), 0u)
        << info.Errors;
    // Besides the usage, the run says why --key does not fit.
    EXPECT_NE(info.Errors.find("vistrel: --key goes with --export, not --info\n"), std::string::npos);
}

TEST(RomCommand, InfoJsonOfStatesThatAllFailIsAnEmptyArray)
{
    Game game;
    WriteText(game.Dir / "bad.gs0", "not a state");
    // Both with and without --rom, two failing states give an empty JSON array and one error line
    // each.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--info", "--json", "missing.gs0", "bad.gs0"},
                                                 {"--rom", "game.bin", "--info", "--json", "missing.gs0", "bad.gs0"}}) {
        const platform::ProcessResult run = RunVistrel(args, game.Dir.Path.string());
        EXPECT_EQ(run.ExitStatus, 1) << args[0];
        EXPECT_EQ(run.Output, "[]\n") << args[0];
        EXPECT_EQ(std::count(run.Errors.begin(), run.Errors.end(), '\n'), 2) << run.Errors;
    }
    // One state that fails: no report at all; one of two: an array of one.
    EXPECT_EQ(RunVistrel({"--info", "--json", "bad.gs0"}, game.Dir.Path.string()).Output, "");
    const platform::ProcessResult one = RunVistrel({"--info", "--json", "bad.gs0", "game.gs0"}, game.Dir.Path.string());
    EXPECT_EQ(nlohmann::json::parse(one.Output).size(), 1u);
}

// SIGINT or SIGTERM in the middle of a long GIF: the process dies of the
// signal, and neither the GIF nor its temporary file is left.
TEST(RomCommand, AnEndingSignalDuringAGifLeavesNoTemporaryFile)
{
    for (int signal : {SIGTERM, SIGINT}) {
        Game game;
        // 100000 frames keeps the run going long enough to be signalled mid-GIF.
        const std::vector<std::string> args = {VISTREL_BINARY, "--rom",    "game.bin", "--gif",
                                               "long.gif",     "--frames", "100000",   "game.gs0"};
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // A glibc extension that sets the child's working folder before it runs.
        posix_spawn_file_actions_addchdir_np(&actions, game.Dir.Path.c_str());
        pid_t child = -1;
        const int spawned = posix_spawn(&child, VISTREL_BINARY, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        // Wait for the temporary file to be there, then end the run.
        bool writing = false;
        // Polls every 5 ms, up to 2000 times (about 10 s), for a name starting ".long.gif.", which
        // is the temporary file beside long.gif.
        for (int i = 0; i < 2000 && !writing; ++i) {
            for (const std::string& name : FilesIn(game.Dir.Path))
                writing = writing || name.rfind(".long.gif.", 0) == 0;
            if (!writing)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(writing);
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The process must die of the signal itself, not exit with a status.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
        }
        // Only the inputs remain: neither long.gif nor its temporary file.
        EXPECT_EQ(FilesIn(game.Dir.Path), (std::vector<std::string>{"game.bin", "game.gs0"})) << signal;
    }
}

}  // namespace

// --export with --rom: the kit of the chip after the frames, and where its
// patterns, map entries and colours came from; --info lists the ROM's
// graphics ranges.
TEST(RomCommand, ExportWritesTheKitAndTheOriginsOfWhatTheChipHolds)
{
    Game game("origins");
    const platform::ProcessResult run = game.Run({"--export", "out", "--frames", "2", "--only", "tiles"});
    ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_FALSE(FilesIn(game.Dir / "out").empty());
    const std::vector<uint8_t> bytes = ReadAll(game.Dir / "out/origins.json");
    const nlohmann::json origins = nlohmann::json::parse(bytes.begin(), bytes.end());
    // The first tile record: pattern 2, brought by DMA from ROM bytes 4096 to 4127. That is 32
    // bytes, one 8 x 8 pattern at 4 bits a pixel.
    const nlohmann::json& tile = origins["tiles"][0];
    EXPECT_EQ(tile["tile"], 2);
    EXPECT_EQ(tile["how"], "rom-dma");
    EXPECT_EQ(tile["rom"], nlohmann::json::parse("[[4096, 4127]]"));
    EXPECT_EQ(origins["frames"], 2);
    EXPECT_EQ(tile["packer"], "none");
    for (const char* key : {"shown", "maps", "shown_maps", "palettes", "shown_colours", "z80_ram", "sheet"})
        EXPECT_TRUE(origins[key].is_array()) << key;
    // The sheet of the ranges beside it, as the JSON places them.
    const std::vector<uint8_t> png = ReadAll(game.Dir / "out/tiles-by-origin.png");
    picture::IndexedImage sheet;
    std::string error;
    ASSERT_TRUE(picture::DecodeIndexedPng(png, sheet, error)) << error;
    EXPECT_EQ(sheet.Width, 128);
    EXPECT_EQ(origins["sheet"].size(), 4u);
    // The last of the four sheet ranges sits at the bottom, one 8-pixel pattern row high.
    EXPECT_EQ(origins["sheet"][3]["top"], sheet.Height - 8);

    const platform::ProcessResult info = game.Run({"--info", "--json"});
    ASSERT_EQ(info.ExitStatus, 0) << info.Errors;
    // The loop that moved tile 6 into RAM: the ROM lists its PC fifth at 0x1080.
    const std::vector<uint8_t> rom = ReadAll(game.Dir / "game.bin");
    ASSERT_GE(rom.size(), 0x1094u);
    // The fifth 4-byte entry after 0x1080 is at 0x1080 + 4 * 4 = 0x1090, read big-endian.
    const uint32_t unpackPc = uint32_t{rom[0x1090]} << 24 | rom[0x1091] << 16 | rom[0x1092] << 8 | rom[0x1093];
    nlohmann::json graphics = nlohmann::json::parse(info.Output)["rom_graphics"];
    ASSERT_EQ(graphics.size(), 4u);
    EXPECT_EQ(graphics[3]["unpacked_by"], unpackPc);
    // With symbols, the code that wrote each pattern is named.
    char symbols[64];
    // The symbol file uses the address-type-name form, with the unpack loop at the PC read from
    // the ROM.
    std::snprintf(symbols, sizeof symbols, "%08x T unpack_loop\n00000000 T start\n", unpackPc);
    WriteBytes(std::vector<uint8_t>(symbols, symbols + std::strlen(symbols)), game.Dir / "symbol.txt");
    ASSERT_EQ(game.Run({"--export", "named", "--frames", "2", "--symbols", "symbol.txt", "--only", "tiles"}).ExitStatus,
              0);
    const std::vector<uint8_t> namedBytes = ReadAll(game.Dir / "named/origins.json");
    const nlohmann::json named = nlohmann::json::parse(namedBytes.begin(), namedBytes.end());
    int unpacked = 0;
    for (const nlohmann::json& t : named["tiles"])
        if (t["unpacked_by"] == unpackPc) {
            EXPECT_EQ(t["unpacked_by_symbol"], "unpack_loop");
            ++unpacked;
        }
    EXPECT_GT(unpacked, 0);
    // pc_symbol is a string exactly when pc is a number.
    EXPECT_EQ(named["tiles"][0]["pc_symbol"].is_string(), named["tiles"][0]["pc"].is_number());
    // unpacked_by is the ROM's own word, already checked, so it is removed before comparing with
    // the literal.
    graphics[3].erase("unpacked_by");
    EXPECT_EQ(graphics,
              nlohmann::json::parse(R"([{"rom": [4096, 4127], "patterns": 1, "how": "rom-dma", "unpacked_by": null,
                                         "packer": "none"},
                                        {"rom": [4096, 4127], "patterns": 1, "how": "copy", "unpacked_by": null,
                                         "packer": "none"},
                                        {"rom": [4128, 4159], "patterns": 1, "how": "cpu", "unpacked_by": null,
                                         "packer": "none"},
                                        {"rom": [4192, 4223], "patterns": 1, "how": "ram-dma", "packer": "none"}])"));
    const platform::ProcessResult text = game.Run({"--info"});
    EXPECT_NE(text.Output.find("  0x001000-0x00101F      1 pattern   rom-dma  none\n"), std::string::npos)
        << text.Output;

    // The last frame's raster table beside the kit: as --lines writes it,
    // and as a picture a row a line (the backdrop red from line 99).
    Game raster("hint_cram");
    ASSERT_EQ(raster.Run({"--export", "out", "--frames", "2", "--only", "tiles"}).ExitStatus, 0);
    ASSERT_EQ(raster.Run({"--screen", "f.png", "--frames", "2", "--lines", "l.json"}).ExitStatus, 0);
    nlohmann::json lines = nlohmann::json::parse(ReadAll(raster.Dir / "l.json"));
    // --lines holds both frames, but the kit keeps only the last, so frame 0 is dropped before
    // comparing.
    lines["frames"].erase(0);
    EXPECT_EQ(nlohmann::json::parse(ReadAll(raster.Dir / "out/lines.json")), lines);
    picture::RgbaImage table;
    ASSERT_TRUE(picture::DecodeRgbaPng(ReadAll(raster.Dir / "out/lines.png"), table, error)) << error;
    ASSERT_EQ(table.Height, 224);
    const auto backdrop = [&](int line) {
        // Each row holds Width RGBA pixels, so row n starts at n * Width * 4 bytes. The backdrop
        // is taken from its first pixel.
        const uint8_t* p = &table.Pixels[static_cast<size_t>(line) * table.Width * 4];
        return vdp::Rgb{p[0], p[1], p[2]};
    };
    EXPECT_EQ(backdrop(98), vdp::CramColour(0x0E00, true));
    EXPECT_EQ(backdrop(99), vdp::CramColour(0x000E, true));

    // One state, and the kit may not replace the ROM.
    EXPECT_EQ(game.Run({"--export", "out", "game.gs0"}).ExitStatus, 2);
}

// BlastEm and Mednafen states replay with a running Z80: the handshake ROM's
// V-interrupt waits for its Z80 each frame. --info tells what each state
// keeps, and no warning says the Z80 is missing; a state cut short is refused
// and nothing is written.
TEST(RomCommand, BlastEmAndMednafenStatesReplayWithTheirZ80)
{
    Game game("handshake");
    const std::vector<uint8_t> rom = ReadAll(game.Dir / "game.bin");
    machine::Moment reset;
    reset.M68k.A[7] = reset.M68k.Ssp = Long(rom, 0);
    reset.M68k.Pc = Long(rom, 4);
    reset.M68k.Sr = 0x2700;
    reset.StartLine = 224;
    machine::Replay run(rom, reset);
    // Three frames run before the snapshot, so the states carry a Z80 that is running.
    for (int i = 0; i < 3; ++i)
        run.NextFrame();
    auto moment = std::make_unique<machine::Moment>();
    run.Snapshot(*moment);
    WriteBytes(WriteBlastEmState(*moment), game.Dir / "game.state");
    WriteBytes(Gzip(WriteMednafenState(*moment)), game.Dir / "game.mc0");
    std::vector<uint8_t> cut = WriteBlastEmState(*moment);
    // 100 bytes are cut off. The error must name the cut length and the full length needed, which
    // is cut.size() + 100.
    cut.resize(cut.size() - 100);
    WriteBytes(cut, game.Dir / "cut.state");
    for (const char* state : {"game.state", "game.mc0"}) {
        SCOPED_TRACE(state);
        const platform::ProcessResult info = RunVistrel({"--rom", "game.bin", "--info", state}, game.Dir.Path);
        ASSERT_EQ(info.ExitStatus, 0) << info.Errors;
        EXPECT_EQ(info.Errors, "");
        EXPECT_NE(info.Output.find("keeps the 68000"), std::string::npos) << info.Output;
        EXPECT_NE(info.Output.find("the Z80"), std::string::npos) << info.Output;
        const platform::ProcessResult screen =
            RunVistrel({"--rom", "game.bin", "--screen", "o.png", "--frames", "4", state}, game.Dir.Path);
        EXPECT_EQ(screen.ExitStatus, 0) << screen.Errors;
        EXPECT_EQ(screen.Errors, "");
    }
    const platform::ProcessResult refused =
        RunVistrel({"--rom", "game.bin", "--screen", "cut.png", "cut.state"}, game.Dir.Path);
    EXPECT_EQ(refused.ExitStatus, 1);
    EXPECT_EQ(refused.Errors, "vistrel: cut.state: its 68000 state cannot be replayed: the BlastEm state cut short at "
                              "byte " +
                                  std::to_string(cut.size()) + " (" + std::to_string(cut.size() + 100) +
                                  " bytes needed for section 11)\n");
    // The refused state writes no picture.
    EXPECT_FALSE(std::filesystem::exists(game.Dir / "cut.png"));
}
