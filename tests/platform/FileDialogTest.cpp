#include "platform/FileDialog.h"

#include "TestSupport.h"
#include "platform/FindFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;

namespace {

platform::FileDialogRequest GameRequest(bool saveStyle = true)
{
    return platform::MakeDialogRequest(saveStyle ? 1 : 0, platform::DialogTitle, platform::DialogFilterList,
                                       platform::DialogDefaultExtension);
}

// Runs the test body with dir as the current directory.
class InDirectory : public testing::Test {
protected:
    void SetUp() override
    {
        previous = fs::current_path();
        fs::current_path(dir.Path);
    }
    void TearDown() override { fs::current_path(previous); }
    TempDir dir;
    fs::path previous;
};

TEST(MatchesPattern, GlobsWithoutCase)
{
    struct Case {
        const char* Name;
        const char* Patterns;
        bool Matches;
    };
    const Case cases[] = {
        {"sonic.gs0", "*.gs*", true},     {"SONIC.GS1", "*.gs*", true},   {"sonic.gs", "*.gs*", true},
        {"sonic.gsx.bak", "*.gs*", true}, {"sonic.bin", "*.gs*", false},  {"gs0", "*.gs*", false},
        {"README", "*.*", true},          {"a.b", "*.*", true},           {"a1.gs0", "a?.gs0", true},
        {"a12.gs0", "a?.gs0", false},     {"x.smd", "*.bin;*.smd", true}, {"x.md", "*.bin;*.smd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesPattern(c.Name, c.Patterns), c.Matches) << c.Name << " ~ " << c.Patterns;
}

using ConsoleDialog = InDirectory;

TEST_F(ConsoleDialog, ListsMatchingFilesAndTakesANumber)
{
    WriteText("b.gs1", "x");
    WriteText("a.gs0", "x");
    WriteText("notes.txt", "x");
    fs::create_directory("folder.gs9");
    std::istringstream in("2\n");
    std::ostringstream out;
    std::string path;
    ASSERT_EQ(platform::RunConsoleFileDialog(GameRequest(), in, out, path), 1);
    EXPECT_EQ(path, (dir.Path / "b.gs1").string());
    const std::string shown = out.str();
    EXPECT_NE(shown.find("Please select a savestate"), std::string::npos);
    EXPECT_NE(shown.find("genecyst (*.gs*)"), std::string::npos);
    EXPECT_NE(shown.find("All Files (*.*)"), std::string::npos);
    EXPECT_NE(shown.find("1) a.gs0"), std::string::npos);
    EXPECT_NE(shown.find("2) b.gs1"), std::string::npos);
    EXPECT_EQ(shown.find("notes.txt"), std::string::npos);
    EXPECT_EQ(shown.find("folder.gs9"), std::string::npos);
    EXPECT_EQ(fs::current_path(), dir.Path);
}

TEST_F(ConsoleDialog, AsksAgainUntilAnExistingFileOrCancel)
{
    WriteText("game.gs0", "x");
    struct Case {
        const char* Input;
        int32_t Result;
        const char* Path;  // relative to the folder, when chosen
        int Notices;
    };
    const Case cases[] = {
        {"", 0, nullptr, 0},
        {"\n", 0, nullptr, 0},
        {"missing.gs0\n\n", 0, nullptr, 1},
        {"missing.gs0\n9\ngame.gs0\n", 1, "game.gs0", 2},
        {"game\n", 1, "game.gs0", 0},  // completed with the default extension
        {"folder\ngame.gs0\r\n", 1, "game.gs0", 1},
        {"1", 1, "game.gs0", 0},  // end of input after the number
    };
    fs::create_directory("folder");
    for (const Case& c : cases) {
        std::istringstream in(c.Input);
        std::ostringstream out;
        std::string path;
        EXPECT_EQ(platform::RunConsoleFileDialog(GameRequest(), in, out, path), c.Result) << c.Input;
        if (c.Path) {
            EXPECT_EQ(path, (dir.Path / c.Path).string()) << c.Input;
        }
        size_t notices = 0;
        for (size_t at = 0; (at = out.str().find("Not an existing file", at)) != std::string::npos; ++at)
            ++notices;
        EXPECT_EQ(notices, static_cast<size_t>(c.Notices)) << c.Input;
    }
}

TEST_F(ConsoleDialog, ReturnsALinkAsItselfAndRefusesOverlongPaths)
{
    WriteText("target.bin", "x");
    fs::create_symlink("target.bin", "link.gs0");
    std::istringstream in("link.gs0\n");
    std::ostringstream out;
    std::string path;
    ASSERT_EQ(platform::RunConsoleFileDialog(GameRequest(), in, out, path), 1);
    EXPECT_EQ(path, (dir.Path / "link.gs0").string());

    const std::string longName(255, 'n');
    WriteText(longName, "x");  // its full path is over 259 characters
    std::istringstream longIn(longName + "\n");
    EXPECT_EQ(platform::RunConsoleFileDialog(GameRequest(), longIn, out, path), 0);
}

// A stand-in for zenity: logs its arguments and prints the next answer.
class GraphicalDialog : public InDirectory {
protected:
    void SetUp() override
    {
        InDirectory::SetUp();
        tools = dir / "bin";
        fs::create_directory(tools);
        script = tools + "/zenity";
        WriteText(script, "#!/bin/sh\n"
                          "d=$(dirname \"$0\")\n"
                          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$d/args.log\"\n"
                          "echo '--end--' >> \"$d/args.log\"\n"
                          "case \"$1\" in --error) exit 0;; esac\n"
                          "n=$(cat \"$d/count\" 2>/dev/null || echo 0); n=$((n+1)); echo $n > \"$d/count\"\n"
                          "line=$(sed -n \"${n}p\" \"$d/answers\")\n"
                          "[ -z \"$line\" ] && exit 1\n"
                          "printf '%s\\n' \"$line\"\n");
        fs::permissions(script, fs::perms::owner_all);
    }
    std::string Log() const
    {
        const std::vector<uint8_t> bytes = ReadAll(tools + "/args.log");
        return {bytes.begin(), bytes.end()};
    }
    std::string tools, script;
};

TEST_F(GraphicalDialog, PassesTitleFiltersAndStyleAsSeparateArguments)
{
    WriteText("game.gs0", "x");
    WriteText(tools + "/answers", (dir.Path / "game.gs0").string() + "\n");
    std::string path;
    ASSERT_EQ(platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Zenity, script, path), 1);
    EXPECT_EQ(path, (dir.Path / "game.gs0").string());
    EXPECT_EQ(Log(), "--file-selection\n--title=Please select a savestate\n--filename=" + dir.Path.string() +
                         "/\n--save\n"
                         "--file-filter=genecyst (*.gs*) | *.gs*\n--file-filter=All Files (*.*) | *.*\n--end--\n");

    fs::remove(tools + "/count");
    fs::remove(tools + "/args.log");
    ASSERT_EQ(platform::RunGraphicalFileDialog(GameRequest(false), platform::DialogProgram::Zenity, script, path), 1);
    EXPECT_EQ(Log().find("--save"), std::string::npos);
}

TEST_F(GraphicalDialog, KdialogGetsItsOwnArgumentLayout)
{
    WriteText("game.gs0", "x");
    WriteText(tools + "/answers", (dir.Path / "game.gs0").string() + "\n");
    std::string path;
    ASSERT_EQ(platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Kdialog, script, path), 1);
    EXPECT_EQ(path, (dir.Path / "game.gs0").string());
    EXPECT_EQ(Log(), "--title\nPlease select a savestate\n--getsavefilename\n" + dir.Path.string() +
                         "/\n*.gs*|genecyst (*.gs*)\n*.*|All Files (*.*)\n--end--\n");
}

TEST_F(GraphicalDialog, ShowsAnErrorAndAsksAgainForANameThatIsNoFile)
{
    WriteText("game.gs0", "x");
    WriteText(tools + "/answers", "/no/such/file.gs0\n" + (dir.Path / "game.gs0").string() + "\n");
    std::string path;
    ASSERT_EQ(platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Zenity, script, path), 1);
    EXPECT_EQ(path, (dir.Path / "game.gs0").string());
    const std::string log = Log();
    EXPECT_NE(log.find("--error\n--no-markup\n--title=Please select a savestate\n--text=/no/such/file.gs0\n"),
              std::string::npos);
}

TEST_F(GraphicalDialog, CancelFailureAndOverlongPathGiveZero)
{
    std::string path = "unchanged";
    WriteText(tools + "/answers", "");
    EXPECT_EQ(platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Zenity, script, path), 0);
    EXPECT_EQ(
        platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Zenity, dir / "no-such-program", path),
        0);
    const std::string longName(255, 'n');
    WriteText(longName, "x");
    fs::remove(tools + "/count");
    WriteText(tools + "/answers", (dir.Path / longName).string() + "\n");
    EXPECT_EQ(platform::RunGraphicalFileDialog(GameRequest(), platform::DialogProgram::Zenity, script, path), 0);
    EXPECT_EQ(path, "unchanged");
}

TEST_F(GraphicalDialog, ChosenWhenADisplayAndZenityAreThere)
{
    WriteText("game.gs0", "x");
    WriteText(tools + "/answers", (dir.Path / "game.gs0").string() + "\n");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const char* oldDisplay = std::getenv("DISPLAY");
    const std::string savedDisplay = oldDisplay ? oldDisplay : "";
    setenv("PATH", (tools + ":" + oldPath).c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    std::string path;
    const int32_t result = platform::ShowFileDialog(GameRequest(), path);
    setenv("PATH", oldPath.c_str(), 1);
    if (oldDisplay)
        setenv("DISPLAY", savedDisplay.c_str(), 1);
    else
        unsetenv("DISPLAY");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, (dir.Path / "game.gs0").string());
}

}  // namespace
