// --screen as a user runs it: the PNG it leaves, and its errors.
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "image/Png.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"
#include "vdp/Screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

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

TEST(ScreenCommand, WritesThePaletteImageOfTheFrame)
{
    TempDir dir;
    const Scene scene = ScreenScene();
    ASSERT_TRUE(WriteSaveState(scene, dir / "game.gs0"));
    const ProcessResult run = RunVistrel({"--screen", "out.png", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Errors, "");
    EXPECT_FALSE(std::filesystem::exists(dir / "Buffer.vtr"));

    IndexedImage png;
    std::string error;
    ASSERT_TRUE(DecodeIndexedPng(ReadAll(dir / "out.png"), png, error)) << error;
    OpenedState opened;
    ASSERT_TRUE(OpenState(StateSource::File(dir / "game.gs0"), {}, opened, error)) << error;
    const vdp::VdpState& state = *opened.Chip;
    vdp::Frame frame;
    vdp::RenderFrame(state, frame);
    EXPECT_EQ(png.Width, 320);
    EXPECT_EQ(png.Height, 224);
    EXPECT_EQ(png.Pixels, frame.Pixels);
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
    scene.TruncateTo = 100000;
    ASSERT_TRUE(WriteSaveState(scene, dir / "short.gs0"));
    const ProcessResult run = RunVistrel({"--screen", "out.png", "short.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Errors, "vistrel: short.gs0: not a save state this tool reads: no signature it knows, and at 100000 "
                          "bytes too short for the Genecyst layout (its VRAM ends at byte 140408)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

TEST(ScreenCommand, FailuresLeaveNoFileAndExitOne)
{
    TempDir dir;
    ASSERT_TRUE(WriteSaveState(ScreenScene(), dir / "game.gs0"));
    std::filesystem::create_directory(dir / "folder");
    struct Case { std::vector<std::string> Args; std::string Errors; };
    const Case cases[] = {
        {{"--screen", "out.png", "missing.gs0"}, "vistrel: missing.gs0: No such file or directory\n"},
        {{"--screen", "out.png", "folder"}, "vistrel: folder: not a regular file\n"},
        {{"--screen", "no/such/out.png", "game.gs0"}, "vistrel: no/such/out.png: No such file or directory\n"},
        {{"--screen", "folder", "game.gs0"}, "vistrel: folder: Is a directory\n"},
        {{"--screen", "game.gs0", "game.gs0"}, "vistrel: game.gs0: would overwrite the save state game.gs0\n"},
        {{"--screen", "/dev/full", "game.gs0"}, "vistrel: /dev/full: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = RunVistrel(c.Args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 1) << c.Args[1];
        if (!c.Errors.empty()) {
            EXPECT_EQ(run.Errors, c.Errors);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
    }
    EXPECT_EQ(ReadAll(dir / "game.gs0"), BuildSaveState(ScreenScene()));
    struct stat info {};
    ASSERT_EQ(stat("/dev/full", &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode)) << "a device named as the output is written to, never replaced";
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
}

TEST(ScreenCommand, UsageMistakesExitTwo)
{
    TempDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--screen"}, {"--screen", "out.png"}, {"--screen", "a.png", "x.gs0", "y.gs0"},
             {"--screen", "a.png", "--screen", "b.png", "x.gs0"}, {"--screen", "a.png", "--bogus", "x.gs0"}}) {
        const ProcessResult run = RunVistrel(args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << args.size();
        EXPECT_EQ(run.Errors.rfind("usage: vistrel", 0), 0u);
    }
}

}  // namespace
