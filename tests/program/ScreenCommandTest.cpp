// --screen as a user runs it: the PNG it leaves, and its errors.
#include "FormatWriters.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "image/Png.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"
#include "vdp/Screen.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

Scene ScreenScene()
{
    Scene s = DemoScene();
    s.Registers[1] = 0x44;
    s.Registers[12] = 0x89;  // H40, shadow/highlight
    s.Registers[7] = 0x05;
    return s;
}

// The command must succeed silently, and its PNG must match a frame and palette that the library
// renders in-process from the same state file, so the test checks the command line against the
// renderer, not against fixed pixels.
TEST(ScreenCommand, WritesThePaletteImageOfTheFrame)
{
    TempDir dir;
    const Scene scene = ScreenScene();
    ASSERT_TRUE(WriteSaveState(scene, dir / "game.gs0"));
    const platform::ProcessResult run = RunVistrel({"--screen", "out.png", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Errors, "");
    // The screen command must leave no Buffer.vtr in the working directory it ran in.
    EXPECT_FALSE(std::filesystem::exists(dir / "Buffer.vtr"));

    picture::IndexedImage png;
    std::string error;
    // RunVistrel runs with dir.Path as its working directory, so the relative output name out.png
    // lands in dir.
    ASSERT_TRUE(picture::DecodeIndexedPng(ReadAll(dir / "out.png"), png, error)) << error;
    formats::OpenedState opened;
    // Empty options are passed, so the reference frame is drawn with the default colour table that
    // a plain --screen run also uses.
    ASSERT_TRUE(formats::OpenState(formats::StateSource::File(dir / "game.gs0"), {}, opened, error)) << error;
    const vdp::VdpState& state = *opened.Chip;
    vdp::Frame frame;
    vdp::RenderFrame(state, frame);
    EXPECT_EQ(png.Width, 320);
    EXPECT_EQ(png.Height, 224);
    EXPECT_EQ(png.Pixels, frame.Pixels);
    // 192 is three times the 64 colours that the palette file lists; every entry is compared, and
    // each must be fully opaque.
    ASSERT_EQ(png.Palette.size(), 192u);
    const auto palette = vdp::FramePalette(state);
    for (size_t i = 0; i < 192; ++i) {
        EXPECT_EQ(png.Palette[i].R, palette[i].R) << i;
        EXPECT_EQ(png.Palette[i].G, palette[i].G) << i;
        EXPECT_EQ(png.Palette[i].B, palette[i].B) << i;
        EXPECT_EQ(png.Palette[i].A, 255) << i;
    }
}

// No Genecyst-layout state ends before its VRAM: a short unsigned file is no
// state, and no picture is made of it.
TEST(ScreenCommand, ShortUnsignedFileIsRefusedWithNoPicture)
{
    TempDir dir;
    Scene scene = ScreenScene();
    // 100000 bytes is below the 140408 that the message names, so the file has no known signature
    // and is too short for the layout to be tried.
    scene.TruncateTo = 100000;
    ASSERT_TRUE(WriteSaveState(scene, dir / "short.gs0"));
    const platform::ProcessResult run = RunVistrel({"--screen", "out.png", "short.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Errors, "vistrel: short.gs0: not a save state this tool reads: no signature it knows, and at 100000 "
                          "bytes too short for the Genecyst layout (its VRAM ends at byte 140408)\n");
    // A refused input must not leave even an empty or partial picture behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

TEST(ScreenCommand, FailuresLeaveNoFileAndExitOne)
{
    TempDir dir;
    ASSERT_TRUE(WriteSaveState(ScreenScene(), dir / "game.gs0"));
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::vector<std::string> Args;
        std::string Errors;
    };
    // The cases cover a missing input, a directory as input, an output in a missing directory, a
    // directory as output, an output naming the input, and a device that reports no space on
    // write.
    const Case cases[] = {
        {{"--screen", "out.png", "missing.gs0"}, "vistrel: missing.gs0: No such file or directory\n"},
        {{"--screen", "out.png", "folder"}, "vistrel: folder: not a regular file\n"},
        {{"--screen", "no/such/out.png", "game.gs0"}, "vistrel: no/such/out.png: No such file or directory\n"},
        {{"--screen", "folder", "game.gs0"}, "vistrel: folder: Is a directory\n"},
        {{"--screen", "game.gs0", "game.gs0"}, "vistrel: game.gs0: would overwrite the save state game.gs0\n"},
        {{"--screen", "/dev/full", "game.gs0"}, "vistrel: /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const platform::ProcessResult run = RunVistrel(c.Args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 1) << c.Args[1];
        // A case with empty expected text checks only the exit status and the missing picture.
        if (!c.Errors.empty()) {
            EXPECT_EQ(run.Errors, c.Errors);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
    // The input must still hold exactly what was written, even after the case that named it as the
    // output.
    EXPECT_EQ(ReadAll(dir / "game.gs0"), BuildSaveState(ScreenScene()));
    struct stat info {};
    // This needs /dev/full to exist; if it is still a character device afterwards, the output was
    // written into it in place rather than swapped for a new file.
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device named as the output is written to, never replaced";
    // Any name beginning with a dot in the working directory counts as a leftover temporary file
    // from a failed write.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
}

// Missing operands, a second input, a repeated --screen and an unknown option all exit with 2
// rather than 1, and stderr must begin with the usage text; rfind at position 0 is a prefix test.
TEST(ScreenCommand, UsageMistakesExitTwo)
{
    TempDir dir;
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--screen"},
                                               {"--screen", "out.png"},
                                               {"--screen", "a.png", "x.gs0", "y.gs0"},
                                               {"--screen", "a.png", "--screen", "b.png", "x.gs0"},
                                               {"--screen", "a.png", "--bogus", "x.gs0"}}) {
        const platform::ProcessResult run = RunVistrel(args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << args.size();
        EXPECT_EQ(run.Errors.rfind("usage: vistrel", 0), 0u);
    }
}

// The tables as published, written out here so that a slip in either copy shows.
struct ColourCase {
    const char* Arg;
    vdp::ColourRamp Ramp;
};
// Each argument is paired with the 15 levels it must produce; the last one has a space after its
// first comma, so a custom list with such a space must still be accepted.
const ColourCase ColourCases[] = {
    {"linear", {0, 18, 36, 55, 73, 91, 109, 128, 146, 164, 182, 200, 219, 237, 255}},
    {"measured", {0, 29, 52, 70, 87, 101, 116, 130, 144, 158, 172, 187, 206, 228, 255}},
    {"blastem", {0, 27, 49, 71, 87, 103, 119, 130, 146, 157, 174, 190, 206, 228, 255}},
    {"gpgx", {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238}},
    {"1, 2,3,4,5,6,7,8,9,10,11,12,13,14,200", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 200}},
};

// A frame whose CRAM holds every level, shadowed and highlighted too.
Scene AllLevelsScene()
{
    // Colour i gets the components i%8, (i/8)%8 and 7-i%8, so every level 0 to 7 appears in each
    // channel; for example, i = 10 gives (2, 1, 5).
    Scene s = ScreenScene();
    for (size_t i = 0; i < 64; ++i)
        s.Colours[i] =
            Scene::Colour(static_cast<int>(i % 8), static_cast<int>((i / 8) % 8), static_cast<int>(7 - i % 8));
    return s;
}

TEST(ScreenCommand, EachColourTableColoursTheScreenAndThePaletteFiles)
{
    TempDir dir;
    ASSERT_TRUE(WriteSaveState(AllLevelsScene(), dir / "game.gs0"));
    std::string error;
    formats::OpenedState opened;
    ASSERT_TRUE(formats::OpenState(formats::StateSource::File(dir / "game.gs0"), {}, opened, error)) << error;
    vdp::Frame frame;
    // One reference frame serves all tables, because a colour table changes only the palette and
    // never the pixel indices.
    vdp::RenderFrame(*opened.Chip, frame);
    for (const ColourCase& c : ColourCases) {
        const platform::ProcessResult screen =
            RunVistrel({"--screen", "out.png", "--colours", c.Arg, "game.gs0"}, dir.Path);
        ASSERT_EQ(screen.ExitStatus, 0) << c.Arg << screen.Errors;
        picture::IndexedImage png;
        ASSERT_TRUE(picture::DecodeIndexedPng(ReadAll(dir / "out.png"), png, error)) << error;
        EXPECT_EQ(png.Pixels, frame.Pixels) << c.Arg << ": the indices stay";
        // The expected palette is rendered with the case's ramp; without it, every non-default
        // table would fail.
        const auto palette = vdp::FramePalette(*opened.Chip, c.Ramp);
        ASSERT_EQ(png.Palette.size(), 192u);
        for (size_t i = 0; i < 192; ++i)
            EXPECT_TRUE(png.Palette[i].R == palette[i].R && png.Palette[i].G == palette[i].G &&
                        png.Palette[i].B == palette[i].B)
                << c.Arg << ": colour " << i;

        const platform::ProcessResult kit =
            RunVistrel({"--export", "kit", "--only", "palette", "--colours", c.Arg, "game.gs0"}, dir.Path);
        ASSERT_EQ(kit.ExitStatus, 0) << c.Arg << kit.Errors;
        // The palette file is read from kit in the working directory; its four header lines are
        // skipped, and each colour line must start with "R G B" and a tab.
        std::ifstream gpl(dir / "kit/palette.gpl");
        std::string line;
        for (int header = 0; header < 4; ++header)
            std::getline(gpl, line);
        // Only the first 64 palette entries are checked here, and the loop stops early if the file
        // has fewer lines.
        for (size_t i = 0; i < 64 && std::getline(gpl, line); ++i) {
            const std::string triple = std::to_string(palette[i].R) + " " + std::to_string(palette[i].G) + " " +
                                       std::to_string(palette[i].B) + "\t";
            EXPECT_EQ(line.rfind(triple, 0), 0u) << c.Arg << ": " << line;
        }
    }
}

TEST(ScreenCommand, ColourListsThatAreNoTableAreUsageMistakes)
{
    TempDir dir;
    ASSERT_TRUE(WriteSaveState(ScreenScene(), dir / "game.gs0"));
    // This holds 14 of the measured levels with a trailing comma, so each case below breaks the
    // rules in one way.
    const std::string rising = "0,29,52,70,87,101,116,130,144,158,172,187,206,228,";
    // The rejected values include a table name with a capital letter, a name the tool lacks, too
    // few numbers and an empty field; a repeated 228 at the end shows that the levels must
    // strictly rise.
    for (const std::string& value : {std::string("Measured"), std::string("ares"), std::string("0,1,2"),
                                     rising,                           // 14 numbers and a comma
                                     rising + "255,255",               // 16 numbers
                                     rising + "256",                   // past 255
                                     rising + "228",                   // not rising at the end
                                     "50" + rising.substr(1) + "255",  // 50 > 29: falls at step 1
                                     rising + "-1", rising + "0x1F", rising + "25a", "0,,52" + rising.substr(4)}) {
        const platform::ProcessResult run =
            RunVistrel({"--screen", "out.png", "--colours", value, "game.gs0"}, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << value;
        // find is used rather than equality, so other text may surround the message, but it must
        // quote the value exactly as given.
        EXPECT_NE(run.Errors.find("vistrel: --colours takes linear, measured, blastem, gpgx or 15 rising numbers 0-255 "
                                  "split by commas, not \"" +
                                  value + "\""),
                  std::string::npos)
            << run.Errors;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png")) << value;
    }
}

// A game that moved the sprite table (reg 5) without rewriting it: the chip
// draws Y, size and link from its cache. Sprite 0 stands at y 60 in VRAM and
// at y 20 in the cache.
TEST(ScreenCommand, TheFrameFollowsTheSpriteCacheAndInfoNamesTheEntriesThatDiffer)
{
    TempDir dir;
    Scene scene = ExplorerScene();
    scene.SpriteCache = SceneSpriteCache(scene);
    // The first cache entry's word is 128 + 20, that is y 20 with the offset of 128, while VRAM
    // keeps y 60.
    const uint8_t cached[4] = {0x00, 128 + 20, 0x05, 0x00};
    std::copy(cached, cached + 4, scene.SpriteCache.begin());
    // This state is written in the Genesis Plus GX format, which keeps the sprite cache; the gs0
    // files do not.
    const std::vector<uint8_t> gpgx = WriteGenesisPlusGx(scene);
    std::ofstream(dir / "moved.gpgx", std::ios::binary)
        .write(reinterpret_cast<const char*>(gpgx.data()), static_cast<std::streamsize>(gpgx.size()));
    Scene drawn = scene;
    // drawn.gs0 rewrites only the Y word at 0xF000 to the cached value, so it shows in VRAM what
    // the cache makes the chip draw.
    drawn.SetWord(0xF000, 128 + 20);
    ASSERT_TRUE(WriteSaveState(drawn, dir / "drawn.gs0"));
    ASSERT_TRUE(WriteSaveState(scene, dir / "vram.gs0"));
    // Each picture is named after its input with .png appended, so the three outputs can be
    // compared byte for byte.
    for (const char* name : {"moved.gpgx", "drawn.gs0", "vram.gs0"})
        ASSERT_EQ(RunVistrel({"--screen", std::string(name) + ".png", name}, dir.Path).ExitStatus, 0) << name;
    EXPECT_EQ(ReadAll(dir / "moved.gpgx.png"), ReadAll(dir / "drawn.gs0.png"));
    EXPECT_NE(ReadAll(dir / "moved.gpgx.png"), ReadAll(dir / "vram.gs0.png"));

    const platform::ProcessResult text = RunVistrel({"--info", "moved.gpgx", "vram.gs0"}, dir.Path);
    EXPECT_NE(text.Output.find("  sprite cache: kept; Y, size or link differ from VRAM (the frame shows the cache's) "
                               "in entry 0\n"),
              std::string::npos)
        << text.Output;
    EXPECT_NE(text.Output.find("  sprite cache: not kept by the format"), std::string::npos) << text.Output;
    // The JSON holds one object per input, in argument order; differs_from_vram lists entry
    // numbers and is an empty array when the format keeps no cache.
    const nlohmann::json json =
        nlohmann::json::parse(RunVistrel({"--info", "--json", "moved.gpgx", "vram.gs0"}, dir.Path).Output);
    EXPECT_EQ(json[0]["sprite_cache"], nlohmann::json({{"kept", true}, {"differs_from_vram", {0}}}));
    EXPECT_EQ(json[1]["sprite_cache"],
              nlohmann::json({{"kept", false}, {"differs_from_vram", nlohmann::json::array()}}));
}

}  // namespace
