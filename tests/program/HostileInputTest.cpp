// Faults and hostile inputs: each run ends with its clear line and status,
// or renders as any other file would; none hangs, crashes or reaches a shell.
#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every expected console text here starts with this banner, so a run that printed anything before
// it, or failed before printing it, fails the comparison.
const std::string Head = "Vistrel - by Quorvane\n\n";
const std::string Loading = " #Status: Loading file data\n";
// The status lines up to setting the plane area buffer. The buffer-file failures below expect
// output to stop right after these lines, before the H-Scroll address is loaded.
const std::string UpToBuffer = Loading + " #Status: Setting scroll plane map sizes\n" +
                               " #Status: Setting backdrop plane colour\n" + " #Status: Setting plane area buffer\n";
// The whole console text of a successful --no-window run. Tests compare it for equality, so
// nothing may follow the drawing line when the run succeeds.
const std::string Rendered =
    Head + UpToBuffer + " #Status: Loading H-Scroll V-Ram address\n" + " #Status: Drawing plane area\n";
const std::string CreateError = " #Status: Error, could not create buffer file\n";
const std::string WriteError = " #Status: Error, could not write buffer file\n";

// The path is echoed exactly as given after "   > ", so the expected text for the 5000-character
// name holds all 5000 characters.
std::string OpenError(const std::string& path)
{
    return Head + Loading + " #Status: Error, could not open the file:\n   > " + path + "\n";
}

// Each test gets a fresh folder holding game.gs0 written from a default Scene. The ASSERT in SetUp
// stops the test if that state cannot be written, so no case runs against a missing file by
// accident.
class Hostile : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WriteSaveState(Scene(), dir / "game.gs0")); }
    // Runs the program with the test folder as its working folder, so relative names such as
    // "game.gs0" resolve there. The optional standard input and extra environment entries are
    // handed on to RunVistrel unchanged.
    platform::ProcessResult Run(const std::vector<std::string>& args, const std::string& input = {},
                                const std::vector<std::string>& env = {})
    {
        return RunVistrel(args, dir.Path, input, env);
    }
    TempDir dir;
};

// Every path names something that is not a regular file: a folder, a FIFO (opening it for reading
// blocks until a writer appears), the endless /dev/zero, the empty /dev/null, a symlink whose
// target gone.gs0 is never created, and a name longer than Linux's 4096-byte path limit. Each must
// give the open error, status 1, and nothing on stderr.
TEST_F(Hostile, SaveStatesThatAreNoRegularFileAreNotOpened)
{
    fs::create_directory(dir / "folder.gs0");
    // ASSERT rather than EXPECT: without the FIFO the loop would test a missing file instead.
    ASSERT_EQ(mkfifo((dir / "fifo.gs0").c_str(), 0600), 0);
    fs::create_symlink(dir / "gone.gs0", dir / "dangling.gs0");
    const std::string tooLong(5000, 'x');
    for (const std::string& path : {dir / "folder.gs0", dir / "fifo.gs0", std::string("/dev/zero"),
                                    std::string("/dev/null"), dir / "dangling.gs0", tooLong}) {
        const platform::ProcessResult run = Run({"--no-window", path});
        // Only the first 80 characters of the path go into a failure message, so the
        // 5000-character name does not flood the log.
        EXPECT_EQ(run.Output, OpenError(path)) << path.substr(0, 80);
        EXPECT_EQ(run.ExitStatus, 1) << path.substr(0, 80);
        EXPECT_EQ(run.Errors, "");
    }
}

TEST_F(Hostile, OddNamesRenderAsAnyOtherFileAndReachNoShell)
{
    // 259 characters of path, relative to the run's folder.
    const std::string nested = std::string(120, 'd') + "/" + std::string(120, 'e');
    fs::create_directories(dir / nested);
    // nested is 120 + 1 + 120 = 241 characters, so the last part gets 259 - 241 - 1 = 17 'n's, for
    // a total of 241 + 1 + 17 = 259.
    const std::string longName = nested + "/" + std::string(259 - nested.size() - 1, 'n');
    ASSERT_EQ(longName.size(), 259u);
    // Worked the same way, this gives 300 - 241 - 1 = 58 'm's and a name of 300 characters.
    const std::string longerName = nested + "/" + std::string(300 - nested.size() - 1, 'm');  // no dialog limit here
    const std::vector<std::string> names = {
        "with space.gs0",     "it's \"quoted\".gs0", "-dash.gs0", "new\nline.gs0", "bad\xff\xfe.gs0",
        "$(touch pwned).gs0", "`touch pwned`;x.gs0", longName,    longerName};
    for (const std::string& name : names) {
        fs::copy_file(dir / "game.gs0", dir / name);
        // "--" ends option parsing, so "-dash.gs0" is taken as a file name and not as an option.
        const platform::ProcessResult run = Run({"--no-window", "--", name});
        EXPECT_EQ(run.Output, Rendered) << name;
        EXPECT_EQ(run.ExitStatus, 0) << name;
        // Every iteration writes the same Buffer.vtr in the test folder. Checking its size each
        // time shows that each odd name was really read and drawn.
        EXPECT_EQ(ReadAll(dir / "Buffer.vtr").size(), 196662u) << name;
    }
    // If any name had been expanded by a shell, "$(touch pwned)" or the backquoted form would have
    // created this file in the run's folder.
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(Hostile, TheBufferFileCannotBeCreated)
{
    // A folder where no file can be made: /proc refuses even root.
    const std::string readOnly = geteuid() == 0 ? std::string("/proc") : dir / "locked";
    if (geteuid() != 0) {
        fs::create_directory(readOnly);
        // Read and exec let the run enter and list the folder. The missing write bit means no file
        // can be created in it.
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    }
    // The state is given by its absolute path while the working folder is the read-only one. The
    // default Buffer.vtr therefore cannot be created, even though the state opens.
    platform::ProcessResult run = RunVistrel({"--no-window", dir / "game.gs0"}, readOnly);
    EXPECT_EQ(run.Output, Head + UpToBuffer + CreateError);
    EXPECT_EQ(run.ExitStatus, 1);

    // A folder at the default output name cannot be opened as a file, which gives the same create
    // error.
    fs::create_directory(dir / "Buffer.vtr");
    run = Run({"--no-window", "game.gs0"});
    EXPECT_EQ(run.Output, Head + UpToBuffer + CreateError);
    EXPECT_EQ(run.ExitStatus, 1);
}

TEST_F(Hostile, WritesFailDuringTheFillAndDuringTheDrawing)
{
    // The library named by VISTREL_FAIL_WRITES is preloaded. The ASan settings turn off ASan's
    // check that its runtime comes first in link order, which a preloaded library breaks, and turn
    // off its leak report.
    const std::vector<std::string> preload = {"LD_PRELOAD=" VISTREL_FAIL_WRITES,
                                              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    struct Case {
        const char* After;
        std::string Output;
    };
    // A 256 x 256 buffer (196,662 bytes) is 4 blocks of 64 KiB: the fill writes
    // 4, the drawing writes the 4 back at its close.
    const Case cases[] = {{"0", Head + UpToBuffer + WriteError},
                          {"3", Head + UpToBuffer + WriteError},
                          {"4", Rendered + WriteError},
                          {"7", Rendered + WriteError}};
    // Replaces the fixture's state with a dense 256 x 256 scene, giving the block counts that the
    // cases rely on.
    ASSERT_TRUE(WriteSaveState(DenseScene(256, 256), dir / "game.gs0"));
    for (const Case& c : cases) {
        // The environment is copied for each case, so only one VISTREL_FAIL_WRITES_AFTER entry is
        // ever present.
        std::vector<std::string> env = preload;
        env.push_back(std::string("VISTREL_FAIL_WRITES_AFTER=") + c.After);
        const platform::ProcessResult run = Run({"--no-window", "game.gs0"}, {}, env);
        EXPECT_EQ(run.Output, c.Output) << "writes failing after " << c.After;
        EXPECT_EQ(run.ExitStatus, 1);
    }
}

TEST_F(Hostile, TheConsoleChooserTakesAnyInput)
{
    std::string junk;
    for (int i = 0; i < 20000; ++i)
        junk.push_back(static_cast<char>((i * 7919) % 256));
    // Only the end of the output is compared: the file list and prompts before it do not matter
    // here.
    const std::string cancelled = " #Status: Error, no file was selected\n\nPress enter key to exit\n";
    for (const std::string& input :
         {junk, std::string(100000, 'a') + "\n", std::string("\0\0\0\n", 4), std::string("99999999999999999999\n")}) {
        const platform::ProcessResult run = Run({}, input);
        // This guards the substr below: if the output were shorter than the tail, substr would
        // throw.
        ASSERT_GE(run.Output.size(), cancelled.size());
        EXPECT_EQ(run.Output.substr(run.Output.size() - cancelled.size()), cancelled);
        EXPECT_EQ(run.ExitStatus, 1);
    }
    // Standard input closed altogether.
    platform::ProcessOptions options;
    options.Directory = dir.Path;
    options.ReplaceEnvironment = true;
    // DISPLAY and WAYLAND_DISPLAY are left out, so the run sees no display.
    options.Environment = EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY"});
    const platform::ProcessResult run =
        platform::RunProcess({"bash", "-c", "exec 0<&- && exec \"$0\"", VISTREL_BINARY}, options);
    ASSERT_GE(run.Output.size(), cancelled.size());
    EXPECT_EQ(run.Output.substr(run.Output.size() - cancelled.size()), cancelled);
    EXPECT_EQ(run.ExitStatus, 1);
}

// A stand-in dialog program in a folder of its own, first on PATH.
std::vector<std::string> WithDialog(const TempDir& dir, const std::string& script)
{
    const std::string bin = dir / "bin";
    fs::create_directories(bin);
    if (!script.empty()) {
        WriteText(bin + "/zenity", "#!/bin/sh\n" + script);
        fs::permissions(bin + "/zenity", fs::perms::owner_all);
    }
    // Built in steps: GCC 12 at -O3 sees a false overlap in the one-expression form (-Wrestrict).
    std::string search = "PATH=" + bin;
    // With an empty script, PATH is the empty bin folder alone. No zenity, or any other program,
    // can be found on it.
    if (!script.empty()) {
        const char* path = std::getenv("PATH");
        search += ':';
        search += path ? path : "";
    }
    // DISPLAY=:99 makes a display look present, so the run tries the dialog program.
    return {"DISPLAY=:99", search};
}

TEST_F(Hostile, TheGraphicalDialogMissingFailingOrPrintingJunk)
{
    const std::string cancelled = " #Status: Error, no file was selected\n\nPress enter key to exit\n";
    struct Case {
        const char* What;
        std::string Script;
    };
    // "printing junk" and "printing a folder" exit 0 when called with --error, so their error
    // dialog succeeds silently. Otherwise they print either 300 random bytes or "/" as if a file
    // had been chosen. Each case must still end as a cancelled choice, with status 1 and empty
    // stderr.
    const Case cases[] = {
        {"failing", "exit 5\n"},
        {"crashing", "kill -SEGV $$\n"},
        {"printing junk", "case \"$1\" in --error) exit 0;; esac\nhead -c 300 /dev/urandom; echo\n"},
        {"printing a folder", "case \"$1\" in --error) exit 0;; esac\necho /\n"},
    };
    for (const Case& c : cases) {
        // Each case gets its own TempDir, so no script from an earlier case stays on PATH.
        TempDir tools;
        const platform::ProcessResult run = Run({}, "", WithDialog(tools, c.Script));
        ASSERT_GE(run.Output.size(), cancelled.size()) << c.What;
        EXPECT_EQ(run.Output.substr(run.Output.size() - cancelled.size()), cancelled) << c.What;
        EXPECT_EQ(run.ExitStatus, 1) << c.What;
        EXPECT_EQ(run.Errors, "") << c.What;
    }
    // No dialog program at all: the console chooser asks instead.
    TempDir tools;
    // "1\n" picks the first file the console chooser lists.
    const platform::ProcessResult run = Run({}, "1\n", WithDialog(tools, ""));
    EXPECT_NE(run.Output.find("1) game.gs0"), std::string::npos);
    EXPECT_NE(run.Output.find(" #Status: Drawing plane area\n"), std::string::npos);
}

}  // namespace
