// --rom runs for CI and for other emulators: --expect checks the frames
// against PNGs, --save-state writes the console after the last frame.
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "image/Png.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

uint32_t Long(const std::vector<uint8_t>& rom, size_t at)
{
    return static_cast<uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

// A folder with game.bin (frame_steps, whose colour 1 steps each frame) and
// game.gs0, its state at the reset vector.
struct Game {
    TempDir Dir;
    Game()
    {
        const std::vector<uint8_t> rom = ReadAll(std::string(TEST_ROM_DIR) + "/frame_steps.bin");
        EXPECT_FALSE(rom.empty());
        WriteBytes(rom, Dir / "game.bin");
        std::vector<uint8_t> state = WriteGenecyst(Scene{});
        PutGenecystCpu(state, Long(rom, 4), Long(rom, 0));
        WriteBytes(state, Dir / "game.gs0");
        fs::create_directory(Dir / "expected");
        fs::create_directory(Dir / "out");
    }
    platform::ProcessResult Run(std::vector<std::string> args, const std::string& state = "game.gs0") const
    {
        args.insert(args.begin(), {"--rom", "game.bin"});
        args.push_back(state);
        return RunVistrel(args, Dir.Path.string());
    }
    std::vector<std::string> Files(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir / folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// The PNG with pixel (x, y) shown in another colour of its palette.
void Repaint(const fs::path& path, int x, int y)
{
    picture::IndexedImage image;
    std::string error;
    ASSERT_TRUE(picture::DecodeIndexedPng(ReadAll(path), image, error)) << error;
    uint8_t& pixel = image.Pixels[static_cast<size_t>(y * image.Width + x)];
    const picture::PaletteColour was = image.Palette[pixel];
    for (size_t i = 0; i < image.Palette.size(); ++i)
        if (image.Palette[i].R != was.R || image.Palette[i].G != was.G || image.Palette[i].B != was.B) {
            pixel = static_cast<uint8_t>(i);
            break;
        }
    std::vector<uint8_t> png;
    ASSERT_TRUE(picture::EncodePng(image, png, error)) << error;
    WriteBytes(png, path);
}

}  // namespace

TEST(CiCommand, ExpectPassesMatchingFramesAndDrawsEachDifferenceBesideTheFolder)
{
    Game game;
    ASSERT_EQ(game.Run({"--screen", "expected/f.png", "--frames", "3"}).ExitStatus, 0);
    const std::vector<std::string> check = {"--screen", "out/f.png", "--frames", "3", "--expect", "expected/"};
    platform::ProcessResult run = game.Run(check);
    EXPECT_EQ(run.ExitStatus, 0) << run.Errors;
    EXPECT_EQ(run.Output, "0 of 3 frames compared differ from expected/\n");
    EXPECT_FALSE(fs::exists(game.Dir / "expected-diff"));

    Repaint(game.Dir / "expected/f-002.png", 7, 100);
    fs::remove(game.Dir / "expected/f-003.png");  // a frame without a PNG is not compared
    run = game.Run(check);
    EXPECT_EQ(run.ExitStatus, 1) << run.Errors;
    EXPECT_NE(run.Output.find("frame 2 differs from expected/f-002.png: 1 pixel off, the first at (7, 100): "),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("difference: expected-diff/f-002.png\n1 of 2 frames compared differs from expected/\n"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(game.Files("expected-diff"), std::vector<std::string>{"f-002.png"});
    EXPECT_EQ(game.Files("expected"), (std::vector<std::string>{"f-001.png", "f-002.png"}));
    EXPECT_EQ(game.Files("out"), (std::vector<std::string>{"f-001.png", "f-002.png", "f-003.png"}));
    // The difference: that pixel red, the rest dimmed.
    picture::RgbaImage diff;
    std::string error;
    ASSERT_TRUE(picture::DecodeRgbaPng(ReadAll(game.Dir / "expected-diff/f-002.png"), diff, error)) << error;
    const auto at = [&diff](int x, int y) { return &diff.Pixels[4 * static_cast<size_t>(y * diff.Width + x)]; };
    EXPECT_EQ((std::vector<uint8_t>(at(7, 100), at(7, 100) + 3)), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_NE(at(6, 100)[1], 0);
}

TEST(CiCommand, ExpectSaysWhenTheFolderHoldsNoneOfTheFramesAndGuardsWhatItReads)
{
    Game game;
    platform::ProcessResult run = game.Run({"--screen", "out/f.png", "--frames", "2", "--expect", "expected"});
    EXPECT_EQ(run.ExitStatus, 2) << run.Errors;  // the frames written all the same
    EXPECT_EQ(game.Files("out"), (std::vector<std::string>{"f-001.png", "f-002.png"}));
    EXPECT_NE(run.Output.find("no frame of this run has a PNG in expected"), std::string::npos) << run.Output;

    ASSERT_EQ(game.Run({"--screen", "expected/f.png", "--frames", "2"}).ExitStatus, 0);
    const std::vector<uint8_t> kept = ReadAll(game.Dir / "expected/f-001.png");
    const struct {
        std::vector<std::string> Args;
        std::string Error;
    } refused[] = {
        {{"--screen", "expected/f.png", "--frames", "2", "--expect", "expected"},
         "expected/f-001.png: would overwrite the expected frame expected/f-001.png"},
        {{"--gif", "out/f.gif", "--frames", "2", "--expect", "expected"}, "--expect compares the frames"},
    };
    for (const auto& c : refused) {
        run = game.Run(c.Args);
        EXPECT_EQ(run.ExitStatus, 1);
        EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << run.Errors;
    }
    EXPECT_EQ(ReadAll(game.Dir / "expected/f-001.png"), kept);
    EXPECT_FALSE(fs::exists(game.Dir / "out/f.gif"));
    // An expected file that is no PNG is a failure naming it, not a difference.
    WriteText(game.Dir / "expected/f-002.png", "not a picture");
    run = game.Run({"--screen", "out/f.png", "--frames", "2", "--expect", "expected"});
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Errors.rfind("vistrel: expected/f-002.png: ", 0), 0u) << run.Errors;
    EXPECT_FALSE(fs::exists(game.Dir / "expected-diff"));
}

// A state written after frame 2 replays frame 3 as the run that goes on.
TEST(CiCommand, SaveStateWritesTheConsoleThatRunsOnAsTheRunDid)
{
    Game game;
    ASSERT_EQ(game.Run({"--screen", "out/whole.png", "--frames", "3"}).ExitStatus, 0);
    for (const char* format : {"gpgx", "genecyst"}) {
        SCOPED_TRACE(format);
        platform::ProcessResult run = game.Run(
            {"--screen", "out/a.png", "--frames", "2", "--save-state", "s.state", "--save-state-format", format});
        ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
        EXPECT_EQ(ReadAll(game.Dir / "s.state").size(), std::string(format) == "gpgx" ? 0xFD000u : 0x22478u);
        run = game.Run({"--screen", "out/b.png"}, "s.state");
        ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
        EXPECT_EQ(ReadAll(game.Dir / "out/b.png"), ReadAll(game.Dir / "out/whole-003.png"));
    }
    // Never over the run's inputs or its other outputs.
    for (const char* target : {"game.gs0", "game.bin", "out/c.png"}) {
        const platform::ProcessResult run = game.Run({"--screen", "out/c.png", "--save-state", target});
        EXPECT_EQ(run.ExitStatus, 1) << target;
        EXPECT_NE(run.Errors.find("would overwrite"), std::string::npos) << run.Errors;
    }
    EXPECT_FALSE(fs::exists(game.Dir / "out/c.png"));
    EXPECT_EQ(game.Run({"--screen", "out/c.png", "--save-state-format", "snes"}).ExitStatus, 2);
}
