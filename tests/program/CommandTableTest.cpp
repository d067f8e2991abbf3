// The command table: which option goes with which command, one mistake of
// each kind with its usage line, the plane-area run's forms, and --help made
// from the table.
#include "cli/CommandLine.h"
#include "state/StateFormats.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using cli::Bit;
using cli::Command;
using cli::Reading;

// Shortens each call below; the Reading it returns carries What (Run, Usage, Help or Version), the
// Mistake text and the Asked command with its values.
Reading Read(const std::vector<std::string>& words) { return cli::ReadCommandLine(words); }

// Scans cli::Options() for an exact name match; on a miss it records a non-fatal failure and still
// returns the table's first row, so the caller keeps a row to compare and the test goes on to its
// other cases.
const cli::Option& OptionNamed(const std::string& name)
{
    for (const cli::Option& option : cli::Options())
        if (option.Name == name)
            return option;
    ADD_FAILURE() << name << " is not in the table";
    return cli::Options().front();
}

// Pins, for every option of the table, the exact set of commands it may be given with, as a bit
// mask built from Bit(Command).
TEST(CommandTable, EachOptionGoesWithItsCommands)
{
    // Named groups that several rows share; for example --colours goes with still | cli::RomRuns,
    // and --frames with frames plus RomExport.
    const cli::Commands still =
        Bit(Command::Screen) | Bit(Command::Export) | Bit(Command::Info) | Bit(Command::Explore);
    const cli::Commands frames = Bit(Command::RomScreen) | Bit(Command::RomGif);
    const cli::Commands exports = Bit(Command::Export) | Bit(Command::RomExport);
    const struct {
        const char* Name;
        cli::Commands With;
    } cases[] = {
        {"--output", Bit(Command::PlaneArea)},
        {"--no-window", Bit(Command::PlaneArea)},
        {"--screen", Bit(Command::Screen) | Bit(Command::RomScreen)},
        {"--export", exports},
        {"--only", exports},
        {"--key", exports},
        {"--info", Bit(Command::Info) | Bit(Command::RomInfo)},
        {"--json", Bit(Command::Info) | Bit(Command::RomInfo)},
        {"--explore", Bit(Command::Explore) | Bit(Command::RomExplore)},
        {"--rom", cli::RomRuns},
        {"--gif", frames},
        {"--frames", frames | Bit(Command::RomExport)},
        {"--expect", frames},
        {"--save-state", frames},
        {"--save-state-format", frames},
        {"--input", cli::RomRuns},
        {"--record-input", frames},
        {"--pads", cli::RomRuns},
        {"--region", cli::RomRuns},
        {"--events", frames | Bit(Command::RomInfo)},
        {"--trace", frames | Bit(Command::RomInfo)},
        {"--lines", frames | Bit(Command::RomInfo)},
        {"--profile", frames | Bit(Command::RomInfo)},
        {"--profile-folded", frames | Bit(Command::RomInfo)},
        {"--symbols", frames | Bit(Command::RomInfo) | Bit(Command::RomExplore) | Bit(Command::RomExport)},
        {"--colours", still | cli::RomRuns},
        {"--vsram-order", still | cli::RomRuns},
        {"--vram", cli::ChipRuns},
        {"--cram", cli::ChipRuns},
        {"--vsram", cli::ChipRuns},
        {"--regs", cli::ChipRuns},
        {"--help", Bit(Command::PlaneArea) | cli::ChipRuns},
        {"--version", Bit(Command::PlaneArea) | cli::ChipRuns},
    };
    // An option added to the table without a case here makes the two counts differ, so the table
    // and this list cannot drift apart.
    EXPECT_EQ(cli::Options().size(), std::size(cases));
    for (const auto& c : cases)
        EXPECT_EQ(OptionNamed(c.Name).With, c.With) << c.Name;
}

// Each case holds one mistake of a different kind: its Mistake must be the usage line of the
// command being read, followed by the reason.
TEST(CommandTable, EachKindOfMistakeNamesItsReasonUnderItsCommandsUsage)
{
    // Usage lines come from the command rows themselves, so the expectations follow the table's
    // wording.
    const std::string screen = cli::Row(Command::Screen).Usage, info = cli::Row(Command::Info).Usage,
                      exportUsage = cli::Row(Command::Export).Usage, romScreen = cli::Row(Command::RomScreen).Usage,
                      romGif = cli::Row(Command::RomGif).Usage, romInfo = cli::Row(Command::RomInfo).Usage,
                      romExplore = cli::Row(Command::RomExplore).Usage;
    const struct {
        std::vector<std::string> Words;
        std::string Usage, Reason;
    } cases[] = {
        {{"--screen", "a.png", "--bogus", "x"}, screen, "unknown option --bogus"},
        {{"x", "--export"}, exportUsage, "--export needs a value"},
        {{"--info=0", "x"}, info, "--info takes no value"},
        {{"--info", "--only", "raw", "x"}, info, "--only goes with --export, not --info"},
        {{"--info", "--no-window", "x"}, info, "--no-window goes with the plane-area run, not --info"},
        {{"--screen", "a.png", "--region", "pal", "x"}, screen, "--region goes with --rom"},
        {{"--rom", "g", "--export", "k", "x", "y"}, cli::Row(Command::RomExport).Usage, "--export draws one SAVESTATE"},
        {{"--rom", "g", "--explore", "--frames", "2", "x"},
         romExplore,
         "--frames goes with --screen, --gif or --export, not --explore"},
        {{"--rom", "g", "--info", "--key", "000000", "x"}, romInfo, "--key goes with --export, not --info"},
        {{"--rom", "g", "--screen", "a.png", "--frames", "2", "--frames", "3", "x"},
         romScreen,
         "--frames is given more than once"},
        {{"--rom", "g", "--gif", "a.gif", "--region", "mars", "x"},
         romGif,
         "--region takes auto, ntsc-jp, ntsc-us or pal, not \"mars\""},
        {{"--rom", "g", "--screen", "a.png", "--colours", "grey", "x"},
         romScreen,
         "--colours takes linear, measured, blastem, gpgx or 15 rising numbers 0-255 split by commas, not \"grey\""},
        {{"--export", "k", "--info", "x"}, exportUsage, "one command at a time: --export or --info"},
        {{"--rom", "g", "--gif", "a.gif", "--explore", "x"}, romGif, "one command at a time: --explore or --gif"},
        {{"--rom", "g", "--gif", "a.gif", "x", "y"}, romGif, "--gif draws one SAVESTATE"},
        {{"--explore", "x", "y"}, cli::Row(Command::Explore).Usage, "--explore opens one SAVESTATE"},
        {{"--info", ""}, info, "an empty SAVESTATE name"},
        {{"--info", "--vram", "v", "--cram", "c", "--vsram", "s", "x"},
         info,
         "raw dumps stand for the SAVESTATE: give one or the other"},
    };
    // A case whose words hold no command option yet, such as {"x", "--export"}, is still reported
    // under the usage of the command the faulty option belongs to.
    for (const auto& c : cases) {
        const Reading reading = Read(c.Words);
        EXPECT_EQ(reading.What, Reading::Usage) << c.Reason;
        // For example, the first case must give the Screen usage line, then "vistrel: unknown
        // option --bogus" and a newline.
        EXPECT_EQ(reading.Mistake, c.Usage + "vistrel: " + c.Reason + "\n");
    }
    // Every --rom usage line names --rom.
    for (Command rom : {Command::RomScreen, Command::RomGif, Command::RomInfo, Command::RomExplore})
        EXPECT_NE(std::string(cli::Row(rom).Usage).find("--rom GAME.bin"), std::string::npos);
}

// Lines that read cleanly: the command chosen and the values stored for it.
TEST(CommandTable, GoodLinesGiveTheirCommandAndValues)
{
    // With --rom, both --screen and --gif are accepted together; the run counts as RomScreen and
    // keeps both paths along with the frame count.
    Reading r = Read({"--rom", "g.bin", "--screen", "a.png", "--gif", "a.gif", "--frames", "3", "x"});
    ASSERT_EQ(r.What, Reading::Run) << r.Mistake;
    EXPECT_EQ(r.Asked.Run, Command::RomScreen);
    EXPECT_EQ(r.Asked.Replay.Screen, "a.png");
    EXPECT_EQ(r.Asked.Replay.Gif, "a.gif");
    EXPECT_EQ(r.Asked.Replay.Frames, 3);
    // "--" ends the options, so the "--screen" after it is taken as the one state name.
    r = Read({"--info", "--json", "--", "--screen"});
    ASSERT_EQ(r.What, Reading::Run) << r.Mistake;
    EXPECT_EQ(r.Asked.Run, Command::Info);
    EXPECT_EQ(r.Asked.States, std::vector<std::string>{"--screen"});
    // --export reads two states here; the colour name is stored as the ramp vdp::RampNamed gives
    // for "measured".
    r = Read({"--export", "k", "--colours", "measured", "x", "y"});
    ASSERT_EQ(r.What, Reading::Run) << r.Mistake;
    EXPECT_EQ(r.Asked.Rip.Colours, *vdp::RampNamed("measured"));
}

// With no command option given, the line is the plane-area run: at most one state, "--" ends
// options, and each mistake gives that run's bare usage with no reason line.
TEST(CommandTable, ThePlaneAreaRunsForms)
{
    const std::string usage = cli::Row(Command::PlaneArea).Usage;
    const struct {
        std::vector<std::string> Words;
        bool Good;
        std::string State;
    } cases[] = {
        {{"a.gs0"}, true, "a.gs0"},
        {{}, true, ""},
        {{"--no-window", "--", "-odd.gs0"}, true, "-odd.gs0"},
        {{"--", "--no-window"}, true, "--no-window"},
        {{"--output", "o.vtr", "--output", "p.vtr", "a.gs0"}, true, "a.gs0"},  // the last --output counts
        {{"--output"}, false, ""},
        {{"a.gs0", "b.gs0"}, false, ""},
        {{"a.gs0", "--", "b.gs0"}, false, ""},
        {{"--", "a.gs0", "b.gs0"}, false, ""},
        {{"--"}, false, ""},
        {{"-x", "a.gs0"}, false, ""},
        {{"-"}, false, ""},
        {{""}, false, ""},
        {{"--bogus", "a.gs0"}, false, ""},
        {{"--no-window=1", "a.gs0"}, false, ""},
        {{"--json", "a.gs0", "b.gs0"}, false, ""},  // a chip option: the chip commands' usage
    };
    for (const auto& c : cases) {
        const Reading reading = Read(c.Words);
        // Labels failures with the first word, or "(none)" for the empty line.
        const std::string line = c.Words.empty() ? "(none)" : c.Words[0];
        if (!c.Good) {
            EXPECT_EQ(reading.What, Reading::Usage) << line;
            // The --json case is refused under the chip commands' usage, so only its kind is
            // checked, not its text.
            if (c.Words[0] != "--json") {
                EXPECT_EQ(reading.Mistake, usage) << line;
            }
            continue;
        }
        ASSERT_EQ(reading.What, Reading::Run) << line << reading.Mistake;
        EXPECT_EQ(reading.Asked.Run, Command::PlaneArea);
        EXPECT_EQ(reading.Asked.PlaneArea.SaveState, c.State);
        // HasArguments is true whenever any word was given; the empty line gives false and an
        // empty state name.
        EXPECT_EQ(reading.Asked.PlaneArea.HasArguments, !c.Words.empty());
    }
    // Of two --output values, the second is kept.
    EXPECT_EQ(Read({"--output", "o.vtr", "--output", "p.vtr", "a.gs0"}).Asked.PlaneArea.Output, "p.vtr");
    EXPECT_TRUE(Read({"--no-window", "a.gs0"}).Asked.PlaneArea.NoWindow);
}

// --help and --version are honoured even after an unknown option or a missing value, but not after
// "--".
TEST(CommandTable, HelpAndVersionAnywhereBeforeTheEndOfOptions)
{
    EXPECT_EQ(Read({"--bogus", "a", "b", "--help"}).What, Reading::Help);
    EXPECT_EQ(Read({"--screen", "--version"}).What, Reading::Version);
    // With both given, --help comes first here and the result is Help.
    EXPECT_EQ(Read({"--info", "x", "--help", "--version"}).What, Reading::Help);
    // After "--", "--help" is just a file name for the plane-area run.
    const Reading after = Read({"--", "--help"});
    ASSERT_EQ(after.What, Reading::Run);
    EXPECT_EQ(after.Asked.PlaneArea.SaveState, "--help");
}

// The help text must hold every option, every usage line and every format name that can be read.
TEST(CommandTable, HelpShowsEveryOptionCommandAndFormatRead)
{
    const std::string help = cli::HelpText();
    // Each option starts a line indented by two spaces, followed by a space and then its value
    // placeholder when it takes one; e.g. "\n  --output " followed by the Value text.
    for (const cli::Option& option : cli::Options())
        EXPECT_NE(help.find("\n  " + option.Name + (option.Value.empty() ? " " : " " + option.Value)),
                  std::string::npos)
            << option.Name;
    // Each command row's usage line must appear verbatim.
    for (const cli::CommandRow& row : cli::CommandTable())
        EXPECT_NE(help.find(row.Usage), std::string::npos) << row.Usage;
    std::string flat = help;  // the formats' sentence, its lines joined
    // Newlines become spaces, so a name wrapped across two lines of the sentence, such as "Genesis
    // Plus GX", still matches.
    for (size_t at; (at = flat.find('\n')) != std::string::npos;)
        flat[at] = ' ';
    for (const std::string& name : formats::ReadFormatNames())
        EXPECT_NE(flat.find(name), std::string::npos) << name;
    for (const char* name : {"PicoDrive", "Mednafen", "Genesis Plus GX", "BlastEm", "Gens/GS 7"})
        EXPECT_NE(flat.find(name), std::string::npos) << name;
}

// The man page and the bash completion know every option of the table.
TEST(CommandTable, TheManPageAndTheCompletionNameEveryOption)
{
    // Reads the whole packaging file into a string; a file that cannot be opened gives an empty
    // string, which the two assertions below stop on.
    const auto text = [](const std::string& name) {
        std::ifstream in(std::string(VISTREL_SOURCE_DIR) + "/packaging/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string man = text("vistrel.1.in"), completion = text("vistrel.bash-completion");
    ASSERT_FALSE(man.empty());
    ASSERT_FALSE(completion.empty());
    // A ".TP" entry of the page: ".B", ".BI" or ".BR", then the option.
    const auto documented = [&](const std::string& roff) {
        // Visits each ".TP" entry that starts with a ".B" macro, so a name mentioned only in
        // running text does not count.
        for (size_t at = man.find(".TP\n.B"); at != std::string::npos; at = man.find(".TP\n.B", at + 1)) {
            // The word runs from just past the first space after the entry to the next space or
            // newline; the exact compare means "--profile" does not match the "--profile-folded"
            // entry.
            const size_t word = man.find(' ', at) + 1, end = man.find_first_of(" \n", word);
            if (man.compare(word, end - word, roff) == 0)
                return true;
        }
        return false;
    };
    for (const cli::Option& option : cli::Options()) {
        // The page escapes each hyphen, e.g. "--no-window" becomes "\-\-no\-window".
        std::string roff;  // "--no-window" as the page writes it
        for (char c : option.Name)
            roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_TRUE(documented(roff)) << option.Name;
        bool offered = false;
        // The name must be followed by a space, quote, newline or ")", so "--profile" found only
        // inside "--profile-folded" does not count.
        for (const char* after : {" ", "'", "\n", ")"})
            offered = offered || completion.find(option.Name + after) != std::string::npos;
        EXPECT_TRUE(offered) << option.Name;
    }
}

}  // namespace
