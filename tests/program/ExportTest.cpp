// --export and --info as a user runs them: the files, the folders of many
// states, Tiled's own renderer, and every way the writing can fail.
#include "../export/RipScene.h"
#include "TestSupport.h"
#include "image/Png.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Lists every file and folder under folder recursively, as paths relative to it (e.g.
// "game.gs0/info.json"), in a set so comparisons ignore order.
std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(fs::relative(entry.path(), folder).string());
    return names;
}

// Decodes a PNG to RGBA; a failure is recorded with the path and the decoder's message, and the
// test goes on with whatever image holds.
picture::RgbaImage ReadRgba(const std::string& path)
{
    picture::RgbaImage image;
    std::string error;
    EXPECT_TRUE(picture::DecodeRgbaPng(ReadAll(path), image, error)) << path << ": " << error;
    return image;
}

// Equal pixel for pixel; the colour of a fully transparent pixel does not count.
void ExpectSamePicture(const picture::RgbaImage& a, const picture::RgbaImage& b, const std::string& what)
{
    // The sizes must match first, since the loop below indexes b by a's pixel count.
    ASSERT_EQ(a.Width, b.Width) << what;
    ASSERT_EQ(a.Height, b.Height) << what;
    int differ = 0;
    // Four bytes per pixel, with alpha at offset 3.
    for (size_t i = 0; i < a.Pixels.size(); i += 4) {
        // A pixel is skipped only when both alphas are zero; a pixel that is transparent in one
        // picture and not the other counts as a difference.
        const bool clear = a.Pixels[i + 3] == 0 && b.Pixels[i + 3] == 0;
        if (!clear && !std::equal(&a.Pixels[i], &a.Pixels[i] + 4, &b.Pixels[i]))
            ++differ;
    }
    // Differing pixels are counted, so a mismatch yields one failure rather than one per pixel.
    EXPECT_EQ(differ, 0) << what;
}

// Each test starts in a fresh temporary folder holding game.gs0 written from RipScene(); if that
// write fails, the test stops in SetUp.
class Export : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteSaveState(RipScene(), dir / "game.gs0")); }
    TempDir dir;
};

// One state writes the 24 files straight into out/kit, creating both folder levels, and prints
// nothing to either stream.
TEST_F(Export, OneStateWritesTheWholeKitIntoDir)
{
    const platform::ProcessResult run = RunVistrel({"--export", "out/kit", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.Output, "");
    ASSERT_EQ(run.ExitStatus, 0);
    const std::set<std::string> expected = {
        "screen.png",       "plane-a.png", "plane-a-low.png", "plane-a-high.png", "plane-b.png", "plane-b-low.png",
        "plane-b-high.png", "window.png",  "sprites.png",     "sprites.json",     "tiles.png",   "plane-a.tmx",
        "plane-b.tmx",      "window.tmx",  "tileset.tsx",     "tileset.png",      "palette.gpl", "palette.pal",
        "palette.act",      "palette.png", "cram.bin",        "vsram.bin",        "vram.bin",    "info.json"};
    EXPECT_EQ(Listing(dir.Path / "out/kit"), expected);
    // screen.png is what --screen writes; info.json what --info --json prints.
    ASSERT_EQ(RunVistrel({"--screen", "screen.png", "game.gs0"}, dir.Path).ExitStatus, 0);
    // The kit's screen.png must be byte-equal to what a separate --screen run writes.
    EXPECT_EQ(ReadAll(dir / "out/kit/screen.png"), ReadAll(dir / "screen.png"));
    const platform::ProcessResult info = RunVistrel({"--info", "--json", "game.gs0"}, dir.Path);
    ASSERT_EQ(info.ExitStatus, 0);
    const std::vector<uint8_t> written = ReadAll(dir / "out/kit/info.json");
    // Both sides are parsed, so the printed and written JSON may differ in spacing but not in
    // content.
    EXPECT_EQ(nlohmann::json::parse(info.Output), nlohmann::json::parse(written.begin(), written.end()));
    // vram.bin is the scene's VRAM bytes as they are.
    EXPECT_EQ(ReadAll(dir / "out/kit/vram.bin"), std::vector<uint8_t>(RipScene().Vram));
}

TEST_F(Export, OnlyPicksOutputs)
{
    // --only names groups: "palette" gives the four palette files and "raw" gives the three chip
    // dumps.
    ASSERT_EQ(RunVistrel({"--export", "out", "--only", "palette,raw", "game.gs0"}, dir.Path).ExitStatus, 0);
    EXPECT_EQ(Listing(dir.Path / "out"), (std::set<std::string>{"palette.gpl", "palette.pal", "palette.act",
                                                                "palette.png", "cram.bin", "vsram.bin", "vram.bin"}));
}

// Tiled's tmxrasterizer renders each .tmx map, and the result must match the plane picture
// exported beside it, both with and without interlace; the test is skipped when the tool is not on
// PATH.
TEST_F(Export, TiledRendersEachMapAsThePlanePicture)
{
    if (platform::FindOnPath("tmxrasterizer").empty())
        GTEST_SKIP() << "tmxrasterizer (Debian tiled) is not installed";
    for (const bool interlace : {false, true}) {
        Scene scene = RipScene(interlace);
        // A plane B of 128 x 32 cells as well.
        scene.SetPlaneSize(1024, 256);
        ASSERT_TRUE(WriteSaveState(scene, dir / "game.gs0"));
        const std::string out = interlace ? "interlaced" : "normal";
        ASSERT_EQ(RunVistrel({"--export", out, "--only", "planes,window,maps", "game.gs0"}, dir.Path).ExitStatus, 0);
        for (const std::string map : {"plane-a", "plane-b", "window"}) {
            const std::string render = dir / (out + "/" + map + "-tiled.png");
            platform::ProcessOptions options;
            // The rasterizer runs without a display: the display variables are removed, Qt is set
            // to offscreen, and its runtime folder is the temporary one.
            options.ReplaceEnvironment = true;
            options.Environment = EnvironmentWithout(
                {"DISPLAY", "WAYLAND_DISPLAY"}, {"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + dir.Path.string()});
            const platform::ProcessResult run = platform::RunProcess(
                {"tmxrasterizer", "--ignore-visibility", dir / (out + "/" + map + ".tmx"), render}, options);
            ASSERT_EQ(run.ExitStatus, 0) << map;
            ExpectSamePicture(ReadRgba(render), ReadRgba(dir / (out + "/" + map + ".png")), out + " " + map);
        }
    }
}

// Several states each get a folder named after the file, with "-2" added on a clash; a missing
// state is named but does not stop the rest.
TEST_F(Export, ManyStatesGetAFolderEachAndAFailureDoesNotStopTheOthers)
{
    fs::create_directories(dir.Path / "other");
    fs::copy_file(dir / "game.gs0", dir / "other/game.gs0");
    fs::copy_file(dir / "game.gs0", dir / "b.gs0");
    fs::create_directories(dir.Path / "out");
    // A plain file occupies out/b.gs0, so b.gs0's report has to go to b.gs0-2.
    WriteText(dir / "out/b.gs0", "a file where b.gs0's folder would go");
    const platform::ProcessResult run =
        RunVistrel({"--export", "out", "--only", "info", "game.gs0", "gone.gs0", "other/game.gs0", "b.gs0"}, dir.Path);
    // Exit status 1 for the missing state, although the three other states were exported.
    EXPECT_EQ(run.ExitStatus, 1);
    // The state that is not there (any more) is named; no progress bar off a terminal.
    EXPECT_EQ(run.Errors, "vistrel: gone.gs0: No such file or directory\n");
    // game.gs0 and other/game.gs0 share a file name, so the second gets game.gs0-2; out/b.gs0
    // remains the file put there beforehand.
    EXPECT_EQ(Listing(dir.Path / "out"),
              (std::set<std::string>{"game.gs0", "game.gs0/info.json", "game.gs0-2", "game.gs0-2/info.json", "b.gs0",
                                     "b.gs0-2", "b.gs0-2/info.json"}));
}

TEST_F(Export, NoOutputReplacesAStateAndDirMustBeAFolder)
{
    fs::create_directories(dir.Path / "kit");
    // A state stored under the very name the raw output would write.
    fs::copy_file(dir / "game.gs0", dir / "kit/vram.bin");
    const std::vector<uint8_t> state = ReadAll(dir / "kit/vram.bin");
    // Several states: kit/game.gs0/ and kit/vram.bin-2/ (kit/vram.bin is no folder) clash with none.
    platform::ProcessResult run =
        RunVistrel({"--export", "kit", "--only", "raw", "game.gs0", "kit/vram.bin"}, dir.Path);
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_TRUE(fs::exists(dir.Path / "kit/vram.bin-2/vram.bin"));
    EXPECT_EQ(ReadAll(dir / "kit/vram.bin"), state);
    // With one state the kit goes straight into kit, where its vram.bin would replace the state;
    // the run is refused with exit 1 and the file stays byte for byte.
    run = RunVistrel({"--export", "kit", "kit/vram.bin"}, dir.Path);
    EXPECT_EQ(run.Errors, "vistrel: kit/vram.bin would overwrite the save state kit/vram.bin\n");
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(ReadAll(dir / "kit/vram.bin"), state);
    // The kit folder named here is the state file itself.
    run = RunVistrel({"--export", "game.gs0", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.Errors, "vistrel: game.gs0: exists and is not a folder\n");
    EXPECT_EQ(run.ExitStatus, 1);
}

// Three ways for writing to fail: a folder that cannot be written to, a disk that reports itself
// full, and a file-size limit; each must end with exit 1 and leave the folder as it was or with
// whole files.
TEST_F(Export, WriteFailuresAreReportedAndLoseNothing)
{
    struct Case {
        const char* Name;
        std::vector<std::string> Prefix;  // runs the program under these
        std::vector<std::string> Env;
        std::string Dir;
        std::string Error;
    };
    const std::string state = dir / "game.gs0";
    // The full-disk case preloads a library that fails writes after the count set by
    // VISTREL_FAIL_FD_WRITES_AFTER; the ASan options disable its link-order check and leak
    // detection for that preload. prlimit caps each file at 30000 bytes, giving "File too large".
    const Case cases[] = {
        {"unwritable folder", {}, {}, "/proc/self", ": /proc/self/"},
        {"full disk",
         {},
         {"LD_PRELOAD=" VISTREL_FAIL_WRITES, "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
          "VISTREL_FAIL_FD_WRITES_AFTER=3"},
         dir / "kit",
         "No space left on device\n"},
        {"file-size limit", {"prlimit", "--fsize=30000"}, {}, dir / "kit", ": File too large\n"},
    };
    for (const Case& c : cases) {
        // What was there before stays whole: the old file or a whole new one, and no temporary file.
        fs::remove_all(dir.Path / "kit");
        fs::create_directories(dir.Path / "kit");
        WriteText(dir / "kit/palette.act", "old");
        WriteText(dir / "kit/notes.txt", "mine");
        std::vector<std::string> argv = c.Prefix;
        argv.insert(argv.end(), {VISTREL_BINARY, "--export", c.Dir, state});
        platform::ProcessOptions options;
        options.ReplaceEnvironment = true;
        options.Environment = EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}, c.Env);
        options.CaptureErrors = true;
        const platform::ProcessResult run = platform::RunProcess(argv, options);
        EXPECT_EQ(run.ExitStatus, 1) << c.Name;
        // rfind at 0 checks that the error line begins with "vistrel: <state path>: ".
        EXPECT_EQ(run.Errors.rfind("vistrel: " + state + ": ", 0), 0u) << c.Name << ": " << run.Errors;
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << c.Name << ": " << run.Errors;
        const std::vector<uint8_t> act = ReadAll(dir / "kit/palette.act");
        // palette.act is either the old three bytes or a complete new file of 772 bytes, never a
        // partial one.
        EXPECT_TRUE(act == (std::vector<uint8_t>{'o', 'l', 'd'}) || act.size() == 772u) << c.Name;
        EXPECT_EQ(ReadAll(dir / "kit/notes.txt"), (std::vector<uint8_t>{'m', 'i', 'n', 'e'}));
        // A name starting with '.' counts as a leftover temporary file.
        for (const std::string& name : Listing(dir.Path / "kit"))
            EXPECT_NE(name[0], '.') << c.Name << ": a temporary file stayed: " << name;
    }
}

TEST_F(Export, InfoReportsEachStateAndCommandLineMistakes)
{
    // The same state named twice gets a text report for each.
    const platform::ProcessResult text = RunVistrel({"--info", "game.gs0", "game.gs0"}, dir.Path);
    EXPECT_EQ(text.ExitStatus, 0);
    EXPECT_NE(text.Output.find("plane: 64 x 32 cells; window: 32 x 32 cells\n"), std::string::npos) << text.Output;
    EXPECT_NE(text.Output.find("signature: GST"), std::string::npos);
    const platform::ProcessResult json =
        RunVistrel({"--info", "--json", "game.gs0", "missing.gs0", "game.gs0"}, dir.Path);
    EXPECT_EQ(json.ExitStatus, 1);
    EXPECT_EQ(json.Errors, "vistrel: missing.gs0: No such file or directory\n");
    const nlohmann::json reports = nlohmann::json::parse(json.Output);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0]["file_size"], BuildSaveState(RipScene()).size());
    // Each line is a command-line mistake: exit status 2, and no out folder may be created.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--export", "out"},
                                               {"--export", "out", "--only", "bogus", "game.gs0"},
                                               {"--export", "out", "--key", "12", "game.gs0"},
                                               {"--info", "--only", "raw", "game.gs0"},
                                               {"--json", "game.gs0"},
                                               {"--info", "--screen", "x.png", "game.gs0"}}) {
        const platform::ProcessResult run = RunVistrel(args, dir.Path);
        // args[1] tells the failing line apart in the message.
        EXPECT_EQ(run.ExitStatus, 2) << args[1];
        EXPECT_FALSE(fs::exists(dir.Path / "out"));
    }
}

}  // namespace
