// The chip commands' command line: each usage mistake gets the command's usage
// line, the reason in one line, and status 2, before anything is read.
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, UsageMistakesNameTheirReason)
{
    const std::string screen = "usage: vistrel --screen FILE.png [--colours NAME] [--vsram-order ORDER] SAVESTATE\n";
    const std::string exportUsage = "usage: vistrel --export DIR [--only LIST] [--key RRGGBB] [--colours NAME] "
                                    "[--vsram-order ORDER] SAVESTATE...\n";
    const std::string info = "usage: vistrel --info [--json] [--vsram-order ORDER] SAVESTATE...\n";
    struct Case {
        std::vector<std::string> Args;
        std::string Errors;
    };
    const Case cases[] = {
        {{"--screen", "a.png", "--bogus", "x.gs0"}, screen + "vistrel: unknown option --bogus\n"},
        {{"--info", "x.gs0", "-q"}, info + "vistrel: unknown option -q\n"},
        {{"--export"}, exportUsage + "vistrel: --export needs a value\n"},
        {{"x.gs0", "--screen"}, screen + "vistrel: --screen needs a value\n"},
        {{"--screen", "a.png", "--screen", "b.png", "x.gs0"}, screen + "vistrel: --screen is given more than once\n"},
        {{"--export", "out", "--key", "112233", "--key", "445566", "x.gs0"},
         exportUsage + "vistrel: --key is given more than once\n"},
        {{"--info", "--only", "raw", "x.gs0"}, info + "vistrel: --only goes with --export, not --info\n"},
        {{"--screen", "a.png", "--json", "x.gs0"}, screen + "vistrel: --json goes with --info, not --screen\n"},
        {{"--info", "--screen", "a.png", "x.gs0"}, info + "vistrel: one command at a time: --screen or --info\n"},
        {{"--export", "out", "--only", "bogus", "x.gs0"},
         exportUsage + "vistrel: --only takes some of screen,planes,window,sprites,tiles,maps,palette,raw,info, "
                       "not \"bogus\"\n"},
        {{"--screen", "a.png", "--vsram-order", "sideways", "x.gs0"},
         screen + "vistrel: --vsram-order takes auto, low or high, not \"sideways\"\n"},
        {{"--screen", "a.png", "x.gs0", "y.gs0"}, screen + "vistrel: --screen draws one SAVESTATE\n"},
        {{"--info"}, info + "vistrel: no SAVESTATE given\n"},
        {{"--info", "--vram", "v", "--cram", "c"}, info + "vistrel: raw dumps need --vram, --cram and --vsram\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const platform::ProcessResult run = RunVistrel(c.Args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << c.Errors;
        EXPECT_EQ(run.Errors, c.Errors);
        EXPECT_EQ(run.Output, "");
    }
    // Without any command, the usage of them all.
    const platform::ProcessResult none = RunVistrel({"--vsram-order", "low", "x.gs0"}, dir.Path);
    EXPECT_EQ(none.ExitStatus, 2);
    EXPECT_EQ(none.Errors.rfind("usage: vistrel --screen FILE.png | --export DIR | --info | --explore", 0), 0u);
    EXPECT_NE(none.Errors.find("vistrel: no command: --screen, --export, --info or --explore\n"), std::string::npos);
}

TEST(CommandLine, ValuesAfterTheEndOfOptionsAreStates)
{
    TempDir dir;
    const platform::ProcessResult run = RunVistrel({"--info", "--", "--screen"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 1);
    EXPECT_EQ(run.Errors, "vistrel: --screen: No such file or directory\n");
}

}  // namespace
