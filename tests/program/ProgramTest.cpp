// The program as a user runs it: its console lines, files and exit status.
#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string Banner = "Vistrel - by Quorvane\n\n";
const std::string Dialog = " #Status: Loading search dialog\n";
const std::string Loading = " #Status: Loading file data\n";
const std::string Sizes = " #Status: Setting scroll plane map sizes\n";
const std::string Backdrop = " #Status: Setting backdrop plane colour\n";
const std::string Buffer = " #Status: Setting plane area buffer\n";
const std::string HScroll = " #Status: Loading H-Scroll V-Ram address\n";
const std::string Drawing = " #Status: Drawing plane area\n";
const std::string Prompt = "\nPress enter key to exit\n";
const std::string CreateError = " #Status: Error, could not create buffer file\n";
const std::string Replace = " #Status: Error, the buffer file would replace the save state\n";
const std::string XPair = "   > Warning: The X plane size has been set to a prohibitted value\n"
                          "   > Vistrel will align to the next valid value\n";
const std::string YPair = "   > Warning: The Y plane size has been set to a prohibitted value\n"
                          "   > Vistrel will align to the next valid value\n";

// Size warnings go between the sizes line and the backdrop line, which is where the program prints
// them.
std::string Successful(const std::string& warnings = "")
{
    return Banner + Loading + Sizes + warnings + Backdrop + Buffer + HScroll + Drawing;
}

// The scene is kept as a member, so a test can change it and write game.gs0 again before running.
class Program : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteSaveState(scene, dir / "game.gs0")); }
    TempDir dir;
    Scene scene;
};

TEST_F(Program, HeadlessRunPrintsTheStatusLinesAndWritesTheBuffer)
{
    const platform::ProcessResult run = RunVistrel({"--no-window", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.Output, Successful());
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.ExitStatus, 0);
    // The byte count every successful run of the default scene writes. The prohibited-size test
    // shows that this count follows the plane sizes.
    EXPECT_EQ(ReadAll(dir / "Buffer.vtr").size(), 196662u);
}

TEST_F(Program, ProhibitedSizesWarnXFirstAndAlign)
{
    // With this register value the expected output holds both the X and the Y warning pair, X
    // first. The aligned sizes make a buffer of 3145782 bytes.
    scene.Registers[16] = 0x22;
    ASSERT_TRUE(WriteSaveState(scene, dir / "game.gs0"));
    const platform::ProcessResult run = RunVistrel({"--no-window", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.Output, Successful(XPair + YPair));
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(ReadAll(dir / "Buffer.vtr").size(), 3145782u);
}

TEST_F(Program, OutputOptionAndReplacingAnExistingBuffer)
{
    // This 5,000,000-byte file is larger than the new buffer. The size check after the run shows
    // it was truncated, not written over in place with its tail left behind.
    WriteText(dir / "Buffer.vtr", std::string(5000000, 'x'));
    ASSERT_EQ(RunVistrel({"--no-window", "game.gs0"}, dir.Path).ExitStatus, 0);
    EXPECT_EQ(ReadAll(dir / "Buffer.vtr").size(), 196662u);
    ASSERT_EQ(RunVistrel({"--output", "other.bmp", "--no-window", "game.gs0"}, dir.Path).ExitStatus, 0);
    // --output writes elsewhere, and the bytes are the same as the default buffer's.
    EXPECT_EQ(ReadAll(dir / "other.bmp"), ReadAll(dir / "Buffer.vtr"));
}

TEST_F(Program, FailureExitsWithArgumentsEndAtOnceWithStatus1)
{
    struct Case {
        std::vector<std::string> Args;
        std::string Output;
    };
    const std::string missing = dir / "missing.gs0";
    // Each case fails after the arguments are read. Standard input holds "never read\n", and the
    // expected text has no prompt, so the program ends without waiting for a key.
    const Case cases[] = {
        {{"--no-window", missing},
         Banner + Loading + " #Status: Error, could not open the file:\n   > " + missing + "\n"},
        {{"--no-window", "--output", dir / "no/such/dir/b.vtr", "game.gs0"},
         Banner + Loading + Sizes + Backdrop + Buffer + CreateError},
        // The buffer named as the state itself, or through a hard link to it.
        {{"--no-window", "--output", "game.gs0", "game.gs0"}, Banner + Loading + Sizes + Backdrop + Buffer + Replace},
        {{"--no-window", "--output", "./same.gs0", "game.gs0"}, Banner + Loading + Sizes + Backdrop + Buffer + Replace},
    };
    // same.gs0 is a hard link to game.gs0: the same file under a second name. It must be refused
    // just like the state's own name.
    ASSERT_EQ(link((dir / "game.gs0").c_str(), (dir / "same.gs0").c_str()), 0);
    const std::vector<uint8_t> before = ReadAll(dir / "game.gs0");
    for (const Case& c : cases) {
        const platform::ProcessResult run = RunVistrel(c.Args, dir.Path, "never read\n");
        EXPECT_EQ(run.Output, c.Output);
        EXPECT_EQ(run.Errors, "");
        EXPECT_EQ(run.ExitStatus, 1);
    }
    // None of the refused outputs touched the state.
    EXPECT_EQ(ReadAll(dir / "game.gs0"), before);
}

TEST_F(Program, AFailedBufferWriteIsReportedNotHidden)
{
    const std::string writeError = " #Status: Error, could not write buffer file\n";
    // A full disk.
    platform::ProcessResult run = RunVistrel({"--no-window", "--output", "/dev/full", "game.gs0"}, dir.Path);
    EXPECT_EQ(run.Output, Banner + Loading + Sizes + Backdrop + Buffer + writeError);
    EXPECT_EQ(run.ExitStatus, 1);
    // A file-size limit below the picture's size.
    std::vector<std::string> limited = {"prlimit", "--fsize=100000", VISTREL_BINARY, "--no-window", "game.gs0"};
    platform::ProcessOptions options;
    options.Directory = dir.Path;
    run = platform::RunProcess(limited, options);
    EXPECT_EQ(run.Output, Banner + Loading + Sizes + Backdrop + Buffer + writeError);
    EXPECT_EQ(run.ExitStatus, 1);
}

TEST_F(Program, WithoutArgumentsTheDialogChoosesAndFailuresWaitForAKey)
{
    // Cancel: the prompt follows the error line.
    platform::ProcessResult run = RunVistrel({}, dir.Path, "");
    // Only the start and the tail are compared: the lines between them depend on how the chooser
    // ran.
    EXPECT_EQ(run.Output.substr(0, Banner.size() + Dialog.size()), Banner + Dialog);
    const std::string tail = " #Status: Error, no file was selected\n" + Prompt;
    ASSERT_GE(run.Output.size(), tail.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - tail.size()), tail);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Errors, "");

    // A folder named Buffer.vtr cannot be created as a file.
    std::filesystem::create_directory(dir / "Buffer.vtr");
    // "1\n" picks game.gs0. The create error then waits at the prompt, and the prompt's read meets
    // the end of input.
    run = RunVistrel({}, dir.Path, "1\n");
    EXPECT_NE(run.Output.find("1) game.gs0"), std::string::npos);
    const std::string rest = Loading + Sizes + Backdrop + Buffer + CreateError + Prompt;
    ASSERT_GE(run.Output.size(), rest.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - rest.size()), rest);
    EXPECT_EQ(run.ExitStatus, 1);
}

TEST_F(Program, WithoutADisplayTheWindowsFailAndTheBufferStays)
{
    const std::string windowError =
        "   > Error: No display to show the windows on (DISPLAY and WAYLAND_DISPLAY are not set)\n"
        " #Status: Error, could not open the windows\n";
    // The buffer is written before the windows are tried, so it stays when they fail.
    platform::ProcessResult run = RunVistrel({"game.gs0"}, dir.Path);
    EXPECT_EQ(run.Output, Successful() + windowError);
    EXPECT_EQ(run.Errors, "");
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(ReadAll(dir / "Buffer.vtr").size(), 196662u);

    // The first line picks the file, and the second answers the failure's prompt.
    run = RunVistrel({}, dir.Path, "1\n\n");  // chosen on the console; the failure waits for a key
    const std::string tail = Drawing + windowError + Prompt;
    ASSERT_GE(run.Output.size(), tail.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - tail.size()), tail);
    EXPECT_EQ(run.ExitStatus, 1);
}

TEST_F(Program, CommandLineErrorsHelpAndVersion)
{
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--bogus"}, {"a.gs0", "b.gs0"}, {"--output"}, {"-x", "game.gs0"}}) {
        const platform::ProcessResult run = RunVistrel(args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << args[0];
        EXPECT_EQ(run.Output, "");
        EXPECT_EQ(run.Errors, "usage: vistrel [--no-window] [--output FILE] [SAVESTATE]\n");
    }
    const platform::ProcessResult help = RunVistrel({"--help"}, dir.Path);
    EXPECT_EQ(help.ExitStatus, 0);
    // rfind with position 0 tests for a prefix: it is 0 only when the output starts with "usage:
    // vistrel".
    EXPECT_EQ(help.Output.rfind("usage: vistrel", 0), 0u);
    const platform::ProcessResult version = RunVistrel({"--version"}, dir.Path);
    EXPECT_EQ(version.ExitStatus, 0);
    EXPECT_EQ(version.Output.rfind("vistrel ", 0), 0u);
}

TEST_F(Program, ASaveStateNamedLikeAnOptionFollowsTheDoubleDash)
{
    std::filesystem::copy_file(dir / "game.gs0", dir / "-odd name.gs0");
    // Without "--", "-odd name.gs0" would be read as an option.
    const platform::ProcessResult run = RunVistrel({"--no-window", "--", "-odd name.gs0"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 0);
    EXPECT_EQ(run.Output, Successful());
}

}  // namespace
