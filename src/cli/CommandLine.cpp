/*
 * Turns the program's argument words into a Request for one command, or into a help, version or
 * usage-mistake Reading, and builds the --help text. One static table of options and one table of
 * commands drive everything. CLI11 is set up from the option table, and the command is picked from
 * the command words given, with --rom or --gif choosing the replay rows. Each given option is then
 * checked against the chosen command's bit and handed to its Take function. The plane-area run is
 * the fallback whenever no option outside it is given, and it reads its single SAVESTATE by its
 * own rules. The order of rows in both tables fixes the order of --help, the order options are
 * applied in, and which row a command word picks first.
 */
#include "cli/CommandLine.h"

#include "state/StateFormats.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

namespace cli {

namespace {

// AllRuns holds every command's bit, so an option With it (--help and --version) goes with
// anything; SectionOf and HelpText test for it by equality.
constexpr Commands AllRuns = Bit(Command::PlaneArea) | ChipRuns;
// FrameRuns are the replays that write frames; WatchRuns add the replay report, so the event,
// trace, raster and profile files can be asked of any of the three.
constexpr Commands FrameRuns = Bit(Command::RomScreen) | Bit(Command::RomGif);
constexpr Commands WatchRuns = FrameRuns | Bit(Command::RomInfo);
// Both export commands, with or without --rom, share --export, --only and --key.
constexpr Commands Exports = Bit(Command::Export) | Bit(Command::RomExport);

// At most this many frames a run: over half an hour of NTSC frames.
constexpr int FramesLimit = 100000;

// Accepts only 1 to 6 decimal digits, which also keeps std::stoi from overflowing, then
// range-checks the number: "000120" gives 120 and true, "100001" passes the digit test but fails
// the limit, and "-5" or "1e3" fail at once. Numbered is set even when the range check then fails;
// the caller treats a false return as a mistake.
bool TakeFrames(const std::string& word, Request& r)
{
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    r.Replay.Frames = std::stoi(word);
    r.Replay.Numbered = true;
    return r.Replay.Frames >= 1 && r.Replay.Frames <= FramesLimit;
}

// Any word other than the three names falls through to High but returns false, so the caller
// reports it as a mistake and the request is not used.
bool TakeVsramOrder(const std::string& word, Request& r)
{
    r.Order = word == "auto"  ? formats::VsramOrder::Auto
              : word == "low" ? formats::VsramOrder::Low
                              : formats::VsramOrder::High;
    return word == "auto" || word == "low" || word == "high";
}

// The Take templates and SetFlag take a pointer to member as a template argument, so each field
// gets its own plain function, as the table's Take slot needs. They always accept, leaving the
// empty-value check to TakeOptions.
template <auto Slot> bool TakeText(const std::string& value, Request& r)
{
    r.*Slot = value;
    return true;
}

template <auto Slot> bool TakeDump(const std::string& value, Request& r)
{
    r.Dumps.*Slot = value;
    return true;
}

// TakeReplay and TakeWatch write into the nested replay options and their watch options. Screen
// and Colours are copied into Replay later, in ReadCommandLine, because their options fill the
// top-level Request.
template <auto Slot> bool TakeReplay(const std::string& value, Request& r)
{
    r.Replay.*Slot = value;
    return true;
}

template <auto Slot> bool TakeWatch(const std::string& value, Request& r)
{
    r.Replay.Watch.*Slot = value;
    return true;
}

// Repeats of a flag still just set it: the count CLI11 keeps only decides, through Given::Has,
// whether it was given.
template <auto Slot> bool SetFlag(const std::string&, Request& r)
{
    r.*Slot = true;
    return true;
}

// The flags that name a command: taken by the command chosen.
bool NoValue(const std::string&, Request&) { return true; }

// Puts `between` before each word but the first and the last, and `last` before the last:
// {"a","b","c"} with ", " and " or " gives "a, b or c". One word comes back alone, and no words
// give an empty string.
std::string Joined(const std::vector<std::string>& words, const std::string& between, const std::string& last)
{
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
    return text;
}

// The same comma-joined list serves both as the --only value text in mistakes and as its help
// line.
std::string OnlyWords() { return Joined(rip::OutputGroups(), ",", ","); }

// Lists every named colour table, for the --colours help and its mistake text.
std::string ColourWords()
{
    std::vector<std::string> names;
    for (const vdp::NamedRamp& table : vdp::ColourTables())
        names.emplace_back(table.Name);
    return Joined(names, ", ", ", ");
}

// Built once, on first call, as a function-local static, so the help strings that call OnlyWords,
// ColourWords and std::to_string are made at first use. The order of entries is the order of
// --help and the order in which TakeOptions checks and applies options.
const std::vector<Option>& Table()
{
    static const std::vector<Option> table = {
        {"--output", "FILE", "a FILE", Bit(Command::PlaneArea),
         "write the plane area buffer to FILE (default Buffer.vtr)",
         [](const std::string& v, Request& r) {
             // Given several times, only the last FILE reaches here: this entry alone sets
             // LastWins (its final true).
             r.PlaneArea.Output = v;
             return true;
         },
         true},
        {"--no-window", "", "", Bit(Command::PlaneArea), "end after drawing, without the windows",
         [](const std::string&, Request& r) {
             r.PlaneArea.NoWindow = true;
             return true;
         }},
        {"--screen", "FILE", "a FILE.png", Bit(Command::Screen) | Bit(Command::RomScreen),
         "write the frame as the console shows it: an 8-bit palette PNG,\n"
         "pixel = CRAM index 0-63, +64 shadowed, +128 highlighted",
         TakeText<&Request::Screen>},
        {"--export", "DIR", "a DIR", Exports,
         "write the layers, tiles, Tiled maps, palettes, sprite list and raw\n"
         "memories; several states go into DIR/NAME/; with --rom, of the chip\n"
         "after the last frame, and origins.json: where each pattern, map\n"
         "entry and colour came from in the ROM, and how",
         TakeText<&Request::Export>},
        {"--only", "LIST", "some of " + OnlyWords(), Exports, "some of: " + OnlyWords(),
         [](const std::string& v, Request& r) { return rip::ParseOnly(v, r.Rip); }},
        {"--key", "RRGGBB", "a colour RRGGBB in hex", Exports,
         "pattern pixel 0 opaque in this colour instead of transparent",
         [](const std::string& v, Request& r) { return rip::ParseKey(v, r.Rip); }},
        {"--info", "", "", Bit(Command::Info) | Bit(Command::RomInfo),
         "a report of each state: file, registers, sizes, sprites, warnings", NoValue},
        {"--json", "", "", Bit(Command::Info) | Bit(Command::RomInfo),
         "the report as JSON; several states give an array of those read", SetFlag<&Request::Json>},
        {"--explore", "", "", Bit(Command::Explore) | Bit(Command::RomExplore),
         "a window with the frame, planes, sprites, tiles, palette and\n"
         "registers of the state, with a readout under the mouse",
         NoValue},
        {"--rom", "GAME.bin", "a GAME.bin ROM file", RomRuns,
         "replay the console from the state's moment with the game's ROM\n"
         "(no SAVESTATE: from power-on):\n"
         "with --screen the frame displayed next, each line drawn from the\n"
         "chip as it stands then (192 colours as above, or one palette\n"
         "entry per colour shown when colours change within the frame);\n"
         "with --info the ROM's header, what changed in that frame and the\n"
         "ROM's graphics ranges it used;\n"
         "with --explore key N steps one frame",
         TakeReplay<&replay::RomOptions::Rom>},
        {"--gif", "FILE.gif", "a FILE.gif", FrameRuns, "the frames as an animated GIF at the console's frame rate",
         TakeReplay<&replay::RomOptions::Gif>},
        {"--frames", "N", "a number of frames from 1 to " + std::to_string(FramesLimit),
         FrameRuns | Bit(Command::RomExport),
         "the N frames that follow (1-" + std::to_string(FramesLimit) +
             "): FILE-001.png ... FILE-N.png;\n"
             "with --export, the chip after the last of them",
         TakeFrames},
        // The pads and movies of a replay.
        {"--input", "MOVIE", "a MOVIE file", RomRuns,
         "what pads 1 and 2 hold, frame by frame: a BizHawk .bk2, a Gens\n"
         ".gmv or the text form (told by content); frame K of the movie\n"
         "during the K-th frame shown, nothing held past its end",
         TakeReplay<&replay::RomOptions::Input>},
        {"--record-input", "FILE", "a FILE", FrameRuns,
         "write what the pads held during the frames run, in the text form",
         TakeReplay<&replay::RomOptions::RecordInput>},
        {"--pads", "3|6", "3 or 6", RomRuns,
         "3-button or 6-button pads on ports 1 and 2 (default: 6-button\n"
         "when the ROM header's I/O field, 0x190-0x19F, holds '6')",
         [](const std::string& v, Request& r) {
             // Any other word still sets ThreeButton, but the false return makes it a mistake, so
             // only "3" and "6" ever reach a run.
             r.Replay.Pads = v == "6" ? input::PadKind::SixButton : input::PadKind::ThreeButton;
             return v == "3" || v == "6";
         }},
        {"--expect", "DIR", "a DIR of PNGs", FrameRuns,
         "compare each frame with the PNG of its --screen name in DIR by\n"
         "colour; each that differs is listed and its difference drawn in\n"
         "DIR-diff/; exit 1 when one differs, 2 when DIR has none of them",
         TakeReplay<&replay::RomOptions::Expect>},
        {"--save-state", "FILE", "a FILE", FrameRuns,
         "after the last frame, write the console as a save state for\n"
         "another emulator (see --save-state-format)",
         TakeReplay<&replay::RomOptions::SaveState>},
        {"--save-state-format", "gpgx|genecyst", "gpgx or genecyst", FrameRuns,
         "gpgx (the default): Genesis Plus GX's own state, as its libretro\n"
         "core loads it; genecyst: the .gst of Gens, Kega Fusion, BlastEm",
         [](const std::string& v, Request& r) { return formats::ParseWriteFormat(v, r.Replay.SaveStateFormat); }},
        {"--region", "auto|ntsc-jp|ntsc-us|pal", "auto, ntsc-jp, ntsc-us or pal", RomRuns,
         "the console the version register reports (auto: the ROM\n"
         "header's); pal: 313 lines and 50 frames a second",
         [](const std::string& v, Request& r) { return replay::ParseRegion(v, r.Replay.Region); }},
        {"--events", "FILE.json", "a FILE.json", WatchRuns,
         "each replayed frame's events (port accesses, DMA, interrupts, Z80\n"
         "bus, pads, YM2612) with line, clock and PC, as JSON",
         TakeWatch<&replay::WatchOptions::Events>},
        {"--trace", "FILE.json", "a FILE.json", WatchRuns,
         "the same events as a Chrome trace (Perfetto, chrome://tracing)", TakeWatch<&replay::WatchOptions::Trace>},
        {"--lines", "FILE.json", "a FILE.json", WatchRuns,
         "the raster table: each displayed line's registers, scroll,\n"
         "window and CRAM as the chip took them, as JSON",
         TakeWatch<&replay::WatchOptions::Lines>},
        {"--profile", "FILE.json", "a FILE.json", WatchRuns,
         "the 68000's cycles of each frame by function, waiting apart", TakeWatch<&replay::WatchOptions::Profile>},
        {"--profile-folded", "FILE", "a FILE", WatchRuns,
         "the 68000's cycles of the run by call path, as folded stacks\n"
         "for flame-graph tools (flamegraph.pl, speedscope, Perfetto)",
         TakeWatch<&replay::WatchOptions::Folded>},
        {"--symbols", "FILE", "a FILE", WatchRuns | Bit(Command::RomExplore) | Bit(Command::RomExport),
         "function names for --profile and --profile-folded (and, with\n"
         "--export, for origins.json's pc and unpacked_by): an nm-style\n"
         "list (symbol.txt) or an ELF file",
         TakeWatch<&replay::WatchOptions::Symbols>},
        {"--colours", "NAME", ColourWords() + " or 15 rising numbers 0-255 split by commas", ChipRuns,
         "the colour table of the pictures:\n" + ColourWords() +
             "\n"
             "(linear, the default: step x 255 / 14; measured: real consoles)\n"
             "or 15 rising numbers 0-255 split by commas, one for each\n"
             "output step (2L normal, L shadowed, L + 7 highlighted)",
         [](const std::string& v, Request& r) { return rip::ParseColours(v, r.Colours); }},
        {"--vsram-order", "auto|low|high", "auto, low or high", ChipRuns,
         "VSRAM byte order of a Genecyst-layout file (auto: told by the\n"
         "values, which are 11 bits)",
         TakeVsramOrder},
        {"--vram", "FILE", "a FILE", ChipRuns,
         "raw dumps instead of a SAVESTATE, words high byte first:\n"
         "VRAM 65536 bytes (--vram, --cram and --vsram go together)",
         TakeDump<&formats::RawDumpPaths::Vram>},
        {"--cram", "FILE", "a FILE", ChipRuns, "CRAM 128 bytes", TakeDump<&formats::RawDumpPaths::Cram>},
        {"--vsram", "FILE", "a FILE", ChipRuns, "VSRAM 80 (or 128) bytes", TakeDump<&formats::RawDumpPaths::Vsram>},
        {"--regs", "FILE", "a FILE", ChipRuns,
         "registers 24 (or 32) bytes. Without --regs: reg 0 = 04,\n"
         "reg 1 = 44 (display on, mode 5), reg 2 = 30 (plane A at C000),\n"
         "reg 3 = 3C (window at F000), reg 4 = 07 (plane B at E000),\n"
         "reg 5 = 6C (sprites at D800), reg 12 = 81 (H40), reg 13 = 3F\n"
         "(H-scroll at FC00), reg 15 = 02, reg 16 = 01 (64 x 32 cells),\n"
         "the rest 0",
         TakeDump<&formats::RawDumpPaths::Registers>},
        // Read before anything else, anywhere before "--".
        {"--help", "", "", AllRuns, "this text", nullptr},
        {"--version", "", "", AllRuns, "the version", nullptr},
    };
    return table;
}

// Command words repeat between a still-frame row and its --rom row, and NamedBy tells them apart.
// The order here sets the --help sections, the order of CommandWords, and which row a word names
// first. Each Command has exactly one row.
const CommandRow CommandRows[] = {
    {Command::PlaneArea, "", "", "usage: vistrel [--no-window] [--output FILE] [SAVESTATE]\n", States::Optional,
     "a Genecyst save state (*.gs*); without it a file dialog asks"},
    {Command::Screen, "--screen", "--screen",
     "usage: vistrel --screen FILE.png [--colours NAME] [--vsram-order ORDER] SAVESTATE\n", States::One},
    {Command::Export, "--export", "--export",
     "usage: vistrel --export DIR [--only LIST] [--key RRGGBB] [--colours NAME] [--vsram-order ORDER] SAVESTATE...\n",
     States::Some},
    {Command::Info, "--info", "--info", "usage: vistrel --info [--json] [--vsram-order ORDER] SAVESTATE...\n",
     States::Some},
    {Command::Explore, "--explore", "--explore",
     "usage: vistrel --explore [--colours NAME] [--vsram-order ORDER] [SAVESTATE]\n", States::Optional},
    {Command::RomScreen, "--screen", "--rom",
     "usage: vistrel --screen FILE.png --rom GAME.bin [--gif FILE.gif] [--frames N] [--region REGION]\n"
     "               [--input MOVIE] [--record-input FILE] [--pads 3|6]\n"
     "               [--expect DIR] [--save-state FILE [--save-state-format FORMAT]]\n"
     "               [--colours NAME] [--vsram-order ORDER] [SAVESTATE]\n",
     States::Optional},
    {Command::RomGif, "--gif", "--rom",
     "usage: vistrel --rom GAME.bin --gif FILE.gif [--screen FILE.png] [--frames N] [--region REGION]\n"
     "               [--input MOVIE] [--record-input FILE] [--pads 3|6]\n"
     "               [--expect DIR] [--save-state FILE [--save-state-format FORMAT]]\n"
     "               [--colours NAME] [--vsram-order ORDER] [SAVESTATE]\n",
     States::Optional},
    {Command::RomInfo, "--info", "--rom",
     "usage: vistrel --info --rom GAME.bin [--json] [--region REGION] [--input MOVIE] [--pads 3|6]\n"
     "               [--vsram-order ORDER] [SAVESTATE...]\n",
     States::Some},
    {Command::RomExplore, "--explore", "--rom",
     "usage: vistrel --explore --rom GAME.bin [--region REGION] [--input MOVIE] [--pads 3|6] [--colours NAME]\n"
     "               [--vsram-order ORDER] [SAVESTATE]\n",
     States::Optional},
    {Command::RomExport, "--export", "--rom",
     "usage: vistrel --export DIR --rom GAME.bin [--frames N] [--only LIST] [--key RRGGBB] [--region REGION]\n"
     "               [--input MOVIE] [--pads 3|6] [--symbols FILE] [--colours NAME] [--vsram-order ORDER]\n"
     "               [SAVESTATE]\n",
     States::Optional},
};

// The usage line for a chip-command mistake when no command word can be found on the line.
constexpr const char* ChipUsage =
    "usage: vistrel --screen FILE.png | --export DIR | --info | --explore [OPTION...] SAVESTATE... (see --help)\n";

bool IsRom(Command c) { return (Bit(c) & RomRuns) != 0; }

// Exact name match only; callers strip any "=value" first. Returns null for "--", SAVESTATE names
// and unknown words.
const Option* OptionNamed(const std::string& name)
{
    for (const Option& option : Table())
        if (name == option.Name)
            return &option;
    return nullptr;
}

// The command a command word names, with --rom or without.
const CommandRow* NamedBy(const std::string& word, bool rom)
{
    // Takes the first row with the word, then lets a later row replace it only when its
    // replay-ness matches rom. "--screen" gives RomScreen with rom and Screen without, while
    // "--gif" has only a replay row and names RomGif either way. "--rom" is a Section, not a Word,
    // so it names nothing.
    const CommandRow* found = nullptr;
    for (const CommandRow& row : CommandRows)
        if (word == row.Word && (!found || IsRom(row.Run) == rom))
            found = &row;
    return found;
}

// The command words, each once, in the order of the commands.
std::vector<std::string> CommandWords()
{
    // Skips the plane-area row's empty word, giving --screen, --export, --info, --explore and
    // --gif.
    std::vector<std::string> words;
    for (const CommandRow& row : CommandRows)
        if (*row.Word && std::find(words.begin(), words.end(), row.Word) == words.end())
            words.emplace_back(row.Word);
    return words;
}

// The words naming the commands of a set, each once: "--screen or --gif".
std::string WordsOf(Commands set)
{
    // Words are deduplicated on the row's own Word, and the plane-area row's empty one is shown as
    // a phrase. FrameRuns gives "--screen or --gif", and an option with only the plane-area run
    // gives "the plane-area run".
    std::vector<std::string> words;
    for (const CommandRow& row : CommandRows)
        if ((set & Bit(row.Run)) && std::find(words.begin(), words.end(), row.Word) == words.end())
            words.emplace_back(*row.Word ? row.Word : "the plane-area run");
    return Joined(words, ", ", " or ");
}

// What the command line gave: each option's values and each flag's count.
struct Given {
    // Every occurrence of a valued option, in the order given, keyed by option name. ReadWords
    // creates an entry for each option with a Take, so Values.at later finds them all.
    std::map<std::string, std::vector<std::string>> Values;
    // How many times each flag appeared, as counted by CLI11.
    std::map<std::string, int> Flags;
    // The positional words, those after "--" included.
    std::vector<std::string> States;
    // A name counts as given when it has at least one value or a positive count; a name absent
    // from both maps is not given.
    bool Has(const std::string& name) const
    {
        const auto value = Values.find(name);
        const auto flag = Flags.find(name);
        return (value != Values.end() && !value->second.empty()) || (flag != Flags.end() && flag->second > 0);
    }
};

// The words as CLI11 reads them; false with the reason of a mistake.
bool ReadWords(const std::vector<std::string>& words, Given& given, std::string& reason)
{
    CLI::App app("vistrel");
    // Removes CLI11's built-in help flag. --help and --version are caught by ReadCommandLine
    // before this runs, and they are not added below because their Take is null.
    app.set_help_flag();
    // Unknown words are kept as extras instead of throwing, so they can be reported below as
    // unknown options in this program's wording.
    app.allow_extras();
    for (const Option& option : Table()) {
        if (!option.Take)
            continue;
        // Each valued option takes exactly one word per occurrence and keeps every occurrence, so
        // TakeOptions can tell a repeat from a single use; flags are bound to an int count.
        if (!option.Value.empty())
            app.add_option(option.Name, given.Values[option.Name])
                ->expected(1)
                ->allow_extra_args(false)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        else
            app.add_flag(option.Name, given.Flags[option.Name]);
    }
    app.add_option("SAVESTATE", given.States);
    // A flag takes no value: "--info=1" is a mistake, not a count.
    for (const std::string& word : words) {
        if (word == "--")
            break;
        const Option* option = OptionNamed(word.substr(0, word.find('=')));
        if (option && option->Value.empty() && word.find('=') != std::string::npos) {
            reason = option->Name + " takes no value";
            return false;
        }
    }
    // CLI11's parse of a vector reads it from the back, so the words are handed over reversed to
    // keep their order.
    std::vector<std::string> reversed(words.rbegin(), words.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 names the option before a colon.
        const std::string what = error.what();
        // Every ParseError becomes a "needs a value" reason built from that name.
        reason = what.substr(0, what.find(':')) + " needs a value";
        return false;
    }
    // Only a stray "--" among the extras is tolerated; any other leftover word, such as a misspelt
    // option, fails the read.
    for (const std::string& extra : app.remaining())
        if (extra != "--") {
            reason = "unknown option " + extra;
            return false;
        }
    return true;
}

// Whether an option of the chip commands is on the line before "--": those
// pick the chip commands over the plane-area run.
bool ChipWordBeforeEnd(const std::vector<std::string>& words)
{
    // Works on the raw words rather than on Given, since it is used when CLI11 failed. --help,
    // --version, --output and --no-window all go with the plane-area run and don't count.
    for (const std::string& word : words) {
        if (word == "--")
            break;
        const Option* option = OptionNamed(word.substr(0, word.find('=')));
        if (option && !(option->With & Bit(Command::PlaneArea)))
            return true;
    }
    return false;
}

// The command of a line CLI11 could not read, for its usage line: the
// first command word before "--".
const CommandRow* GuessCommand(const std::vector<std::string>& words)
{
    bool rom = false;
    for (const std::string& word : words) {
        if (word == "--")
            break;
        // Replay rows are picked only when --rom or --gif appears as a whole word;
        // "--rom=GAME.bin" does not set rom here.
        rom = rom || word == "--rom" || word == "--gif";
    }
    for (const std::string& word : words) {
        if (word == "--")
            break;
        // An empty name, from an empty word or one starting with '=', is skipped because
        // NamedBy("") would name the plane-area row by its empty Word.
        const std::string name = word.substr(0, word.find('='));
        if (const CommandRow* row = name.empty() ? nullptr : NamedBy(name, rom))
            return row;
    }
    return nullptr;
}

// The one command given, or null after setting reason. --gif beside
// --screen is an option of that command, not a second one.
const CommandRow* OneCommand(const Given& given, std::string& reason)
{
    // --gif counts like --rom here, so "--gif X.gif" without --rom still names RomGif, and
    // TakeOptions then says it goes with --rom.
    const bool rom = given.Has("--rom") || given.Has("--gif");
    std::vector<const CommandRow*> named;
    for (const std::string& word : CommandWords())
        if (given.Has(word))
            named.push_back(NamedBy(word, rom));
    // With two or more command words, this drops each one whose own option goes with another named
    // command. For --screen --gif --rom, named holds RomScreen and RomGif; --gif's option goes
    // with RomScreen, so RomGif is dropped. --export with --info keeps both and fails.
    std::erase_if(named, [&](const CommandRow* row) {
        if (named.size() < 2)
            return false;
        const Commands with = OptionNamed(row->Word)->With;
        return std::any_of(named.begin(), named.end(),
                           [&](const CommandRow* other) { return other != row && (with & Bit(other->Run)); });
    });
    // The message names the first two left, in CommandWords order.
    if (named.size() > 1)
        reason = std::string("one command at a time: ") + named[0]->Word + " or " + named[1]->Word;
    else if (named.empty())
        reason = "no command: " + Joined({"--screen", "--export", "--info", "--explore"}, ", ", " or ");
    return named.size() == 1 ? named[0] : nullptr;
}

// Each option given: with a command it goes with, once, with a value it takes.
bool TakeOptions(const Given& given, const CommandRow& command, Request& request, std::string& reason)
{
    // The command's word for messages, with a phrase standing in for the plane-area row's empty
    // one.
    const std::string name = *command.Word ? command.Word : "the plane-area run";
    for (const Option& option : Table()) {
        // Skips --help and --version (no Take) and anything not given.
        if (!option.Take || !given.Has(option.Name))
            continue;
        // An option that goes only with replays is refused first when --rom is missing, e.g.
        // "--frames goes with --rom", rather than naming the command; every other option must
        // carry the chosen command's bit. reason must be empty on entry, since the check below
        // returns on any text in it.
        if ((option.With & ~RomRuns) == 0 && !given.Has("--rom"))
            reason = option.Name + " goes with --rom";
        else if (!(option.With & Bit(command.Run)))
            reason = option.Name + " goes with " + WordsOf(option.With) + ", not " + name;
        if (!reason.empty())
            return false;
        // Flags get an empty value: command flags go to NoValue, while --json and --no-window set
        // their field.
        if (option.Value.empty()) {
            option.Take("", request);
            continue;
        }
        const std::vector<std::string>& values = given.Values.at(option.Name);
        // Only the last value is used, and only a LastWins option may have more than one.
        if (values.size() > 1 && !option.LastWins) {
            reason = option.Name + " is given more than once";
            return false;
        }
        // An empty value, as from "--screen=", is refused before Take sees it, so no valued
        // option's Take gets an empty string.
        if (values.back().empty() || !option.Take(values.back(), request)) {
            reason = option.Name + " takes " + option.Takes + ", not \"" + values.back() + "\"";
            return false;
        }
    }
    return true;
}

// The states a chip command reads: raw dumps stand for the one state.
bool TakeStates(const Given& given, const CommandRow& command, Request& request, std::string& reason)
{
    // Empty names are refused before anything else.
    for (const std::string& state : given.States)
        if (state.empty()) {
            reason = "an empty SAVESTATE name";
            return false;
        }
    request.States = given.States;
    const bool dumps = request.RawDumps();
    // The raw dumps count as one state, so the count rules below treat them like one SAVESTATE.
    const size_t states = request.States.size() + (dumps ? 1 : 0);
    const formats::RawDumpPaths& d = request.Dumps;
    // Checked in this order: first all three of --vram, --cram and --vsram (a lone --regs lands
    // here too), then dumps and files not both, then the count per command. RomInfo is the one
    // command reading Some that may have none. Two files with --screen give "--screen draws one
    // SAVESTATE", with --explore "--explore opens one SAVESTATE".
    if (dumps && (d.Vram.empty() || d.Cram.empty() || d.Vsram.empty()))
        reason = "raw dumps need --vram, --cram and --vsram";
    else if (dumps && !request.States.empty())
        reason = "raw dumps stand for the SAVESTATE: give one or the other";
    else if (command.Reads == States::Optional && states > 1)
        reason = std::string(command.Word) + (IsRom(command.Run) ? " draws" : " opens") + " one SAVESTATE";
    else if (command.Reads != States::Optional && states == 0 && command.Run != Command::RomInfo)
        reason = "no SAVESTATE given";
    else if (command.Reads == States::One && states != 1)
        reason = std::string(command.Word) + " draws one SAVESTATE";
    return reason.empty();
}

// The plane-area run's state: one word, or the one word after "--" (which
// may look like an option); a word before "--" that starts with '-' is none.
bool TakePlaneAreaState(const std::vector<std::string>& words, const Given& given, Request& request)
{
    // CLI11 puts each word after "--" in States, so after counts those words and before is what it
    // found ahead of "--". "vistrel -- -x.gs0" gives after 1 and before 0 and opens "-x.gs0";
    // "vistrel a.gs0 b.gs0" gives before 2 and fails.
    const auto end = std::find(words.begin(), words.end(), "--");
    const size_t after = end == words.end() ? 0 : static_cast<size_t>(words.end() - end - 1);
    const size_t before = given.States.size() - after;
    if (end != words.end() ? after != 1 || before != 0 : before > 1)
        return false;
    if (before == 1 && (given.States[0].empty() || given.States[0][0] == '-'))
        return false;
    // With no state, PlaneArea.SaveState is left as it was.
    if (!given.States.empty())
        request.PlaneArea.SaveState = given.States[0];
    return true;
}

Reading Mistake(const char* usage, const std::string& reason)
{
    Reading reading;
    reading.What = Reading::Usage;
    // The usage line always leads, and the "vistrel: reason" line follows only when there is a
    // reason, so plane-area mistakes print the usage alone.
    reading.Mistake = std::string(usage) + (reason.empty() ? "" : "vistrel: " + reason + "\n");
    return reading;
}

Reading ReadPlaneArea(const std::vector<std::string>& words, const Given& given)
{
    Reading reading;
    std::string reason;
    // Any failure, in its options or its state, gives the plane-area usage with no reason line.
    if (!TakeOptions(given, Row(Command::PlaneArea), reading.Asked, reason) ||
        !TakePlaneAreaState(words, given, reading.Asked))
        return Mistake(Row(Command::PlaneArea).Usage, "");
    // HasArguments tells whether any word at all was given, "--" included.
    reading.Asked.PlaneArea.HasArguments = !words.empty();
    return reading;
}

}  // namespace

bool Request::RawDumps() const
{
    // Any one of the four paths means raw dumps, which TakeStates then requires to be complete.
    return !Dumps.Vram.empty() || !Dumps.Cram.empty() || !Dumps.Vsram.empty() || !Dumps.Registers.empty();
}

std::vector<formats::StateSource> Request::Sources() const
{
    // Raw dumps give one source and stand in place of file names; otherwise there is one source
    // per file, in command-line order.
    if (RawDumps())
        return {formats::StateSource::RawDumps(Dumps)};
    std::vector<formats::StateSource> sources;
    for (const std::string& path : States)
        sources.push_back(formats::StateSource::File(path));
    return sources;
}

std::span<const Option> Options() { return Table(); }

std::span<const CommandRow> CommandTable() { return CommandRows; }

const CommandRow& Row(Command command)
{
    // Every Command has a row, so the fallback to the first, plane-area row is not reached with a
    // valid Command.
    for (const CommandRow& row : CommandRows)
        if (row.Run == command)
            return row;
    return CommandRows[0];
}

Reading ReadCommandLine(const std::vector<std::string>& words)
{
    // --help and --version win over everything else on the line, mistakes included, as long as
    // they come before "--"; the first of them decides.
    for (const std::string& word : words) {
        if (word == "--")
            break;
        if (word == "--help" || word == "--version") {
            Reading reading;
            reading.What = word == "--help" ? Reading::Help : Reading::Version;
            return reading;
        }
    }
    Given given;
    std::string reason;
    const bool read = ReadWords(words, given, reason);
    bool chip = false;
    // chip is true when CLI11 found any option outside the plane-area run; only then is a chip
    // command read.
    for (const Option& option : Table())
        chip = chip || (given.Has(option.Name) && !(option.With & Bit(Command::PlaneArea)));
    // A failed read still gets a chip usage line if a chip option appears before "--", and it is
    // the guessed command's line when one is found.
    if (!read && ChipWordBeforeEnd(words)) {
        const CommandRow* guess = GuessCommand(words);
        return Mistake(guess ? guess->Usage : ChipUsage, reason);
    }
    // Otherwise a failed read, such as an unknown word with no chip option, shows the plane-area
    // usage without a reason, and a clean read with no chip options is the plane-area run.
    if (!read || !chip)
        return read ? ReadPlaneArea(words, given) : Mistake(Row(Command::PlaneArea).Usage, "");
    Reading reading;
    const CommandRow* command = OneCommand(given, reason);
    // Options are checked before states, so a misplaced option is reported even when the state
    // count is also wrong.
    if (command && TakeOptions(given, *command, reading.Asked, reason) &&
        TakeStates(given, *command, reading.Asked, reason)) {
        reading.Asked.Run = command->Run;
        // Screen and Colours are filled once at the top level and copied into the replay and
        // export options, which read their own copies.
        reading.Asked.Replay.Screen = reading.Asked.Screen;
        reading.Asked.Replay.Colours = reading.Asked.Colours;
        reading.Asked.Rip.Colours = reading.Asked.Colours;
        return reading;
    }
    if (!command)
        command = GuessCommand(words);
    return Mistake(command ? command->Usage : ChipUsage, reason);
}

namespace {

// "  --name VALUE    help", the help's lines from column 19.
std::string HelpLines(const std::string& name, const std::string& help)
{
    constexpr size_t Column = 19;
    std::string text = "  " + name;
    // A name that leaves room for a space before the column is padded to it: "  --output FILE" (15
    // characters) gets 4 spaces. Longer ones, such as "  --save-state-format gpgx|genecyst", put
    // their help on the next line, indented 19. Each '\n' in the help re-indents the next line.
    text += text.size() + 1 < Column ? std::string(Column - text.size(), ' ') : "\n" + std::string(Column, ' ');
    for (char c : help)
        text += c == '\n' ? "\n" + std::string(Column, ' ') : std::string(1, c);
    return text + "\n";
}

// Text in lines of at most 80 columns, split at spaces.
std::string Wrapped(const std::string& text)
{
    std::string out, line;
    size_t at = 0;
    while (at < text.size()) {
        // Splits on single spaces. A line breaks when adding the next word would pass 80 columns,
        // and a word longer than 80 stays whole on its own line. An empty text gives just "\n".
        const size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        if (!line.empty() && line.size() + 1 + word.size() > 80) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = end + 1;
    }
    return out + line + "\n";
}

// The section an option is shown in: the first command it goes with, or
// none when it goes with every chip command (or every command).
const char* SectionOf(const Option& option)
{
    // Options going with all chip commands (which AllRuns also covers) belong in HelpText's shared
    // lists. Others go under the first row, in table order, that they go with: --gif under --rom
    // via RomScreen, --json under --info, and --output under the plane-area row's empty section.
    if ((option.With & ChipRuns) == ChipRuns)
        return nullptr;
    for (const CommandRow& row : CommandRows)
        if (option.With & Bit(row.Run))
            return row.Section;
    return nullptr;
}

std::string SectionHelp(const char* section)
{
    std::string text;
    // Prints all usage lines of the section first, then the SAVESTATE help (only the plane-area
    // row has one), then the section's options with their value words.
    for (const CommandRow& row : CommandRows)
        if (std::string(row.Section) == section)
            text += row.Usage;
    for (const CommandRow& row : CommandRows)
        if (std::string(row.Section) == section && row.StatesHelp)
            text += HelpLines("SAVESTATE", row.StatesHelp);
    for (const Option& option : Table())
        if (const char* home = SectionOf(option); home && std::string(home) == section)
            text += HelpLines(option.Name + (option.Value.empty() ? "" : " " + option.Value), option.Help);
    return text + "\n";
}

}  // namespace

std::string HelpText()
{
    std::string text;
    std::vector<std::string> sections;
    // Sections are kept in first-seen row order: the empty plane-area one first, then --screen,
    // --export, --info, --explore and --rom.
    for (const CommandRow& row : CommandRows)
        if (std::find(sections.begin(), sections.end(), row.Section) == sections.end())
            sections.emplace_back(row.Section);
    for (const std::string& section : sections)
        text += SectionHelp(section.c_str());
    text += Wrapped("Save states are read by their content, under the names --info gives them: " +
                    Joined(formats::ReadFormatNames(), "; ", "; and ") + ".") +
            "\n";
    std::vector<std::string> chipSections;
    // The empty plane-area section is left out of the "With ..." heading.
    for (const std::string& section : sections)
        if (!section.empty())
            chipSections.push_back(section);
    text += "With " + Joined(chipSections, ", ", " and ") + ":\n";
    for (const Option& option : Table())
        if (!SectionOf(option) && (option.With & AllRuns) != AllRuns)
            text += HelpLines(option.Name + (option.Value.empty() ? "" : " " + option.Value), option.Help);
    text += "\nWith any command:\n";
    // Only --help and --version go with every command; they have no value word.
    for (const Option& option : Table())
        if ((option.With & AllRuns) == AllRuns)
            text += HelpLines(option.Name, option.Help);
    return text;
}

}  // namespace cli
