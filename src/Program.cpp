// Vistrel: renders the two scroll planes of a Genecyst save state into the
// plane area buffer and shows it (the plane-area run), or writes the frame,
// layers and tables the video chip holds. The console driver: it reads the
// command line and hands each command to its room.
#include "display/GuiLoader.h"
#include "export/Export.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "planearea/PlaneAreaRun.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Screen.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "0.0.0"
#endif

namespace {

constexpr const char* Usage = "usage: vistrel [--no-window] [--output FILE] [SAVESTATE]\n";

using Options = PlaneAreaOptions;

enum class Command { Run, Chip, Help, Version, Usage };

// The commands that read the chip model: the frame, the rip kit, the report.
struct ChipOptions {
    std::string Screen;                   // --screen FILE.png
    std::string Export;                   // --export DIR
    ExportOptions Kit;                    // --only LIST, --key RRGGBB
    bool Info = false, Json = false;      // --info [--json]
    bool Explore = false;                 // --explore [SAVESTATE]
    VsramOrder Order = VsramOrder::Auto;  // --vsram-order auto|low|high
    RawDumpPaths Dumps;                   // --vram, --cram, --vsram, --regs: raw dumps instead of a state
    replay::RomOptions Replay;            // --rom GAME.bin, --frames N, --gif FILE.gif, --region REGION
    std::vector<std::string> States;
    std::string Mistake;  // a usage mistake: the usage line and the reason
    bool RawDumps() const
    {
        return !Dumps.Vram.empty() || !Dumps.Cram.empty() || !Dumps.Vsram.empty() || !Dumps.Registers.empty();
    }
};

// One option of the chip commands: its name, what its value is (null for a
// flag), the command it goes with (null: any), and where its value goes.
struct ChipOption {
    const char* Name;
    const char* Value;
    const char* GoesWith;
    bool (*Take)(const std::string& value, ChipOptions& options);
};

bool TakeVsramOrder(const std::string& word, ChipOptions& options)
{
    options.Order = word == "auto" ? VsramOrder::Auto : word == "low" ? VsramOrder::Low : VsramOrder::High;
    return word == "auto" || word == "low" || word == "high";
}

// At most this many frames a run: over half an hour of NTSC frames.
constexpr int FramesLimit = 100000;

bool TakeFrames(const std::string& word, ChipOptions& options)
{
    if (word.empty() || word.size() > 6 || word.find_first_not_of("0123456789") != std::string::npos)
        return false;
    options.Replay.Frames = std::stoi(word);
    options.Replay.Numbered = true;
    return options.Replay.Frames >= 1 && options.Replay.Frames <= FramesLimit;
}

template <std::string replay::RomOptions::*Slot> bool TakeReplayString(const std::string& value, ChipOptions& options)
{
    options.Replay.*Slot = value;
    return true;
}

template <std::string ChipOptions::*Slot> bool TakeString(const std::string& value, ChipOptions& options)
{
    options.*Slot = value;
    return true;
}

template <std::string RawDumpPaths::*Slot> bool TakeDump(const std::string& value, ChipOptions& options)
{
    options.Dumps.*Slot = value;
    return true;
}

template <bool ChipOptions::*Slot> bool SetFlag(const std::string&, ChipOptions& options)
{
    options.*Slot = true;
    return true;
}

// Every chip option; a new one is a line here.
const ChipOption ChipOptionTable[] = {
    {"--screen", "a FILE.png", nullptr, TakeString<&ChipOptions::Screen>},
    {"--export", "a DIR", nullptr, TakeString<&ChipOptions::Export>},
    {"--info", nullptr, nullptr, SetFlag<&ChipOptions::Info>},
    {"--explore", nullptr, nullptr, SetFlag<&ChipOptions::Explore>},
    {"--only", "some of screen,planes,window,sprites,tiles,maps,palette,raw,info", "--export",
     [](const std::string& v, ChipOptions& o) { return ParseOnly(v, o.Kit); }},
    {"--key", "a colour RRGGBB in hex", "--export",
     [](const std::string& v, ChipOptions& o) { return ParseKey(v, o.Kit); }},
    {"--colours", "linear, measured, blastem, gpgx or 15 rising numbers 0-255 split by commas", nullptr,
     [](const std::string& v, ChipOptions& o) { return ParseColours(v, o.Kit.Colours); }},
    {"--json", nullptr, "--info", SetFlag<&ChipOptions::Json>},
    {"--vsram-order", "auto, low or high", nullptr, TakeVsramOrder},
    {"--vram", "a FILE", nullptr, TakeDump<&RawDumpPaths::Vram>},
    {"--cram", "a FILE", nullptr, TakeDump<&RawDumpPaths::Cram>},
    {"--vsram", "a FILE", nullptr, TakeDump<&RawDumpPaths::Vsram>},
    {"--regs", "a FILE", nullptr, TakeDump<&RawDumpPaths::Registers>},
    {"--rom", "a GAME.bin ROM file", nullptr, TakeReplayString<&replay::RomOptions::Rom>},
    {"--gif", "a FILE.gif", nullptr, TakeReplayString<&replay::RomOptions::Gif>},
    {"--frames", "a number of frames from 1 to 100000", nullptr, TakeFrames},
    {"--region", "auto, ntsc-jp, ntsc-us or pal", nullptr,
     [](const std::string& v, ChipOptions& o) { return replay::ParseRegion(v, o.Replay.Region); }},
};

// The commands, one a run, with their usage lines.
struct ChipCommand {
    const char* Name;
    const char* Usage;
};
constexpr ChipCommand ChipCommands[] = {
    {"--screen", "usage: vistrel --screen FILE.png [--colours NAME] [--vsram-order ORDER] SAVESTATE\n"},
    {"--export",
     "usage: vistrel --export DIR [--only LIST] [--key RRGGBB] [--colours NAME] [--vsram-order ORDER] SAVESTATE...\n"},
    {"--info", "usage: vistrel --info [--json] [--vsram-order ORDER] SAVESTATE...\n"},
    {"--explore", "usage: vistrel --explore [--colours NAME] [--vsram-order ORDER] [SAVESTATE]\n"},
    {"--gif",
     "usage: vistrel --rom GAME.bin --gif FILE.gif [--screen FILE.png] [--frames N] [--region REGION] SAVESTATE\n"},
};
constexpr const char* ChipUsage =
    "usage: vistrel --screen FILE.png | --export DIR | --info | --explore [OPTION...] SAVESTATE... (see --help)\n";

// An option that picks the chip commands: any not tied to one command.
bool IsChipOption(const std::string& arg)
{
    for (const ChipOption& option : ChipOptionTable)
        if (arg == option.Name && !option.GoesWith)
            return true;
    return false;
}

// What the command line gave: each option's values and each flag's count.
struct GivenOptions {
    std::map<std::string, std::vector<std::string>> Values;
    std::map<std::string, int> Flags;
    std::vector<std::string> States;
    bool Given(const std::string& name) const
    {
        const auto value = Values.find(name);
        const auto flag = Flags.find(name);
        return (value != Values.end() && !value->second.empty()) || (flag != Flags.end() && flag->second > 0);
    }
};

// The words as CLI11 reads them; false with the reason of a mistake it finds.
bool ReadWords(int argc, char** argv, GivenOptions& given, std::string& reason)
{
    CLI::App app("vistrel");
    app.set_help_flag();
    app.allow_extras();
    for (const ChipOption& option : ChipOptionTable) {
        if (option.Value)
            app.add_option(option.Name, given.Values[option.Name])
                ->expected(1)
                ->allow_extra_args(false)
                ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        else
            app.add_flag(option.Name, given.Flags[option.Name]);
    }
    app.add_option("SAVESTATE", given.States);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A value missing at the end of the line: CLI11 names the option before a colon.
        const std::string what = error.what();
        reason = what.substr(0, what.find(':')) + " needs a value";
        return false;
    }
    for (const std::string& extra : app.remaining())
        if (extra != "--") {
            reason = "unknown option " + extra;
            return false;
        }
    return true;
}

// The first command on the line before "--", or null: its usage line goes with a mistake.
const ChipCommand* FirstCommandNamed(int argc, char** argv)
{
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        for (const ChipCommand& c : ChipCommands)
            if (argv[i] == std::string(c.Name))
                return &c;
    return nullptr;
}

// The one command given, or null after setting reason.
const ChipCommand* OneCommand(const GivenOptions& given, std::string& reason)
{
    const ChipCommand* command = nullptr;
    for (const ChipCommand& c : ChipCommands) {
        // --gif beside --screen writes the same frames: one command.
        if (!given.Given(c.Name) || (c.Name == std::string("--gif") && given.Given("--screen")))
            continue;
        if (command) {
            reason = std::string("one command at a time: ") + command->Name + " or " + c.Name;
            return nullptr;
        }
        command = &c;
    }
    if (!command)
        reason = "no command: --screen, --export, --info or --explore";
    return command;
}

// Each option once, with the command it goes with, and a value it takes.
bool TakeOptions(const GivenOptions& given, const ChipCommand& command, ChipOptions& options, std::string& reason)
{
    for (const ChipOption& option : ChipOptionTable) {
        if (!given.Given(option.Name))
            continue;
        if (option.GoesWith && option.GoesWith != std::string(command.Name)) {
            reason = std::string(option.Name) + " goes with " + option.GoesWith + ", not " + command.Name;
            return false;
        }
        if (!option.Value) {
            option.Take("", options);
            continue;
        }
        const std::vector<std::string>& values = given.Values.at(option.Name);
        if (values.size() > 1) {
            reason = std::string(option.Name) + " is given more than once";
            return false;
        }
        if (values[0].empty() || !option.Take(values[0], options)) {
            reason = std::string(option.Name) + " takes " + option.Value + ", not \"" + values[0] + "\"";
            return false;
        }
    }
    return true;
}

// The replay's options: --frames, --gif and --region need --rom, which goes
// with the frame, the report and the explorer.
bool TakeReplayOptions(const GivenOptions& given, const ChipCommand& command, std::string& reason)
{
    const std::string name = command.Name;
    for (const char* option : {"--frames", "--gif", "--region"})
        if (given.Given(option) && !given.Given("--rom")) {
            reason = std::string(option) + " goes with --rom";
            return false;
        }
    if (given.Given("--rom") && name == "--export")
        reason = "--rom goes with --screen, --gif, --info or --explore, not --export";
    else if (given.Given("--frames") && name != "--screen" && name != "--gif")
        reason = "--frames goes with --screen or --gif, not " + name;
    return reason.empty();
}

// The states the command reads: raw dumps stand for the one state.
bool TakeStates(const GivenOptions& given, ChipOptions& options, std::string& reason)
{
    for (const std::string& state : given.States)
        if (state.empty()) {
            reason = "an empty SAVESTATE name";
            return false;
        }
    options.States = given.States;
    const size_t states = options.States.size() + (options.RawDumps() ? 1 : 0);
    if (options.RawDumps() && (options.Dumps.Vram.empty() || options.Dumps.Cram.empty() || options.Dumps.Vsram.empty()))
        reason = "raw dumps need --vram, --cram and --vsram";
    else if (options.RawDumps() && !options.States.empty())
        reason = "raw dumps stand for the SAVESTATE: give one or the other";
    else if (options.Explore ? states > 1 : states == 0)
        reason = options.Explore ? "--explore opens one SAVESTATE" : "no SAVESTATE given";
    else if (!options.Screen.empty() && states != 1)
        reason = "--screen draws one SAVESTATE";
    else if (!options.Replay.Gif.empty() && states != 1)
        reason = "--gif draws one SAVESTATE";
    return reason.empty();
}

Command ParseChipCommandLine(int argc, char** argv, ChipOptions& options)
{
    for (int i = 1; i < argc && std::string(argv[i]) != "--"; ++i)
        if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "--version")
            return std::string(argv[i]) == "--help" ? Command::Help : Command::Version;
    GivenOptions given;
    std::string reason;
    const ChipCommand* command = nullptr;
    if (ReadWords(argc, argv, given, reason) && (command = OneCommand(given, reason)) &&
        TakeOptions(given, *command, options, reason) && TakeReplayOptions(given, *command, reason) &&
        TakeStates(given, options, reason))
        return Command::Chip;
    command = command ? command : FirstCommandNamed(argc, argv);
    options.Mistake = std::string(command ? command->Usage : ChipUsage) + "vistrel: " + reason + "\n";
    return Command::Usage;
}

Command ParseCommandLine(int argc, char** argv, Options& options, ChipOptions& chip)
{
    // A chip option anywhere before "--" (and not as --output's file) picks the chip commands.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--")
            break;
        if (arg == "--output")
            ++i;
        else if (IsChipOption(arg))
            return ParseChipCommandLine(argc, argv, chip);
    }
    options.HasArguments = argc > 1;
    bool stateGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help")
            return Command::Help;
        if (arg == "--version")
            return Command::Version;
        if (arg == "--no-window") {
            options.NoWindow = true;
        } else if (arg == "--output" && i + 1 < argc) {
            options.Output = argv[++i];
        } else if (arg == "--") {
            if (i + 2 != argc || stateGiven)
                return Command::Usage;
            options.SaveState = argv[++i];
            stateGiven = true;
        } else if (!arg.empty() && arg[0] != '-' && !stateGiven) {
            options.SaveState = arg;
            stateGiven = true;
        } else {
            return Command::Usage;
        }
    }
    return Command::Run;
}

// A failure of a chip command: "vistrel: PATH: reason" on stderr.
int ChipFailure(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "vistrel: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
}

// Where the chip commands' states come from: the raw dumps, or each file named.
std::vector<StateSource> Sources(const ChipOptions& options)
{
    if (options.RawDumps())
        return {StateSource::RawDumps(options.Dumps)};
    std::vector<StateSource> sources;
    for (const std::string& path : options.States)
        sources.push_back(StateSource::File(path));
    return sources;
}

// Reads a save state into the chip model; false after reporting why.
bool LoadChipState(const ChipOptions& options, const StateSource& source, OpenedState& opened)
{
    std::string error;
    if (!OpenState(source, {options.Order}, opened, error)) {
        ChipFailure(source.Path, error);
        return false;
    }
    if (!opened.Facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: the file is cut short; missing bytes read as 0\n",
                     source.Path.c_str());
    return true;
}

int WriteScreen(const ChipOptions& options)
{
    const StateSource source = Sources(options).front();
    const std::string& path = source.Path;
    OpenedState opened;
    if (!LoadChipState(options, source, opened))
        return 1;
    const vdp::VdpState& state = *opened.Chip;
    if (SameFile(options.Screen, path))
        return ChipFailure(options.Screen, "would overwrite the save state " + path);
    vdp::Frame frame;
    vdp::RenderFrame(state, frame);
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodePng(ScreenImage(state, frame, options.Kit.Colours), png, error) ||
        !WriteFileAtomically(options.Screen, png, error))
        return ChipFailure(options.Screen, error);
    return 0;
}

// The replay's options, with the frame's file.
replay::RomOptions ReplayOf(const ChipOptions& options)
{
    replay::RomOptions replayed = options.Replay;
    replayed.Screen = options.Screen;
    replayed.Colours = options.Kit.Colours;
    return replayed;
}

// The raw dump that output would replace, or empty.
std::string DumpReplacedBy(const ChipOptions& options, const std::string& output)
{
    const RawDumpPaths& d = options.Dumps;
    for (const std::string* dump : {&d.Vram, &d.Cram, &d.Vsram, &d.Registers})
        if (!dump->empty() && SameFile(output, *dump))
            return *dump;
    return {};
}

// No output may replace a raw dump that is read: checked before anything is written.
bool DumpsStayWhole(const ChipOptions& options)
{
    std::vector<std::string> outputs;
    if (!options.Screen.empty() && options.Replay.Rom.empty())
        outputs.push_back(options.Screen);
    if (!options.Replay.Rom.empty())
        outputs = replay::OutputFiles(ReplayOf(options));
    if (!options.Export.empty())
        for (const std::string& file : OutputFiles(options.Kit))
            outputs.push_back(options.Export + "/" + file);
    for (const std::string& output : outputs)
        if (const std::string dump = DumpReplacedBy(options, output); !dump.empty()) {
            std::fprintf(stderr, "vistrel: %s would overwrite the save state %s\n", output.c_str(), dump.c_str());
            return false;
        }
    return true;
}

int RunChipCommand(const ChipOptions& options)
{
    if (options.RawDumps() && !DumpsStayWhole(options))
        return 1;
    const OpenOptions open{options.Order};
    if (options.Explore) {
        const std::vector<StateSource> sources = Sources(options);
        const replay::RomOptions replayed = ReplayOf(options);
        return RunExplorerWindow(sources.empty() ? StateSource{} : sources.front(), open, options.Kit.Colours,
                                 replayed.Rom.empty() ? nullptr : &replayed);
    }
    if (!options.Export.empty())
        return RunExport(Sources(options), options.Export, options.Kit, open);
    if (!options.Replay.Rom.empty())
        return options.Info ? replay::RunRomInfo(Sources(options), options.Json, open, ReplayOf(options))
                            : replay::RunRomFrames(Sources(options).front(), open, ReplayOf(options));
    if (options.Info)
        return RunInfo(Sources(options), options.Json, open);
    return WriteScreen(options);
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    ChipOptions chip;
    switch (ParseCommandLine(argc, argv, options, chip)) {
    case Command::Help:
        std::fputs(Usage, stdout);
        std::fputs("  SAVESTATE        a Genecyst save state (*.gs*); without it a file dialog asks\n"
                   "  --output FILE    write the plane area buffer to FILE (default Buffer.vtr)\n"
                   "  --no-window      end after drawing, without the windows\n"
                   "\n"
                   "usage: vistrel --screen FILE.png SAVESTATE\n"
                   "  --screen FILE    write the frame as the console shows it: an 8-bit palette PNG,\n"
                   "                   pixel = CRAM index 0-63, +64 shadowed, +128 highlighted\n"
                   "\n"
                   "usage: vistrel --export DIR [--only LIST] [--key RRGGBB] SAVESTATE...\n"
                   "  --export DIR     write the layers, tiles, Tiled maps, palettes, sprite list and raw\n"
                   "                   memories; several states go into DIR/NAME/\n"
                   "  --only LIST      some of: screen,planes,window,sprites,tiles,maps,palette,raw,info\n"
                   "  --key RRGGBB     pattern pixel 0 opaque in this colour instead of transparent\n"
                   "usage: vistrel --info [--json] SAVESTATE...\n"
                   "  --info           a report of each state: file, registers, sizes, sprites, warnings\n"
                   "\n"
                   "usage: vistrel --explore [SAVESTATE]\n"
                   "  --explore        a window with the frame, planes, sprites, tiles, palette and\n"
                   "                   registers of the state, with a readout under the mouse\n"
                   "\n"
                   "usage: vistrel --rom GAME.bin --screen FILE.png | --gif FILE.gif [--frames N]\n"
                   "               [--region REGION] SAVESTATE\n"
                   "  --rom GAME.bin   replay the console from the state's moment with the game's ROM:\n"
                   "                   with --screen the frame displayed next, each line drawn from the\n"
                   "                   chip as it stands then (192 colours as above, or one palette\n"
                   "                   entry per colour shown when colours change within the frame);\n"
                   "                   with --info the ROM's header and what changed in that frame;\n"
                   "                   with --explore key N steps one frame\n"
                   "  --frames N       the N frames that follow (1-100000): FILE-001.png ... FILE-N.png\n"
                   "  --gif FILE.gif   the frames as an animated GIF at the console's frame rate\n"
                   "  --region auto|ntsc-jp|ntsc-us|pal\n"
                   "                   the console the version register reports (auto: the ROM\n"
                   "                   header's); pal: 313 lines and 50 frames a second\n"
                   "\n"
                   "Save states are read by their content: the Genecyst layout (Gens, Kega Fusion,\n"
                   "DGen, BlastEm .gst), Gens/GS version 7, Genesis Plus GX, RetroArch's states of\n"
                   "Genesis Plus GX or BlastEm (compressed or not) and BlastEm's own states.\n"
                   "With --screen, --export, --info and --explore:\n"
                   "  --colours NAME   the colour table of --screen, --export and --explore: linear\n"
                   "                   (default, step x 255 / 14), measured (real consoles), blastem,\n"
                   "                   gpgx, or 15 rising numbers 0-255 split by commas, one for each\n"
                   "                   output step (2L normal, L shadowed, L + 7 highlighted)\n"
                   "  --vsram-order auto|low|high\n"
                   "                   VSRAM byte order of a Genecyst-layout file (auto: told by the\n"
                   "                   values, which are 11 bits)\n"
                   "  --vram FILE --cram FILE --vsram FILE [--regs FILE]\n"
                   "                   raw dumps instead of a SAVESTATE, words high byte first: VRAM\n"
                   "                   65536 bytes, CRAM 128, VSRAM 80 (or 128), registers 24 (or 32).\n"
                   "                   Without --regs: reg 0 = 04, reg 1 = 44 (display on, mode 5),\n"
                   "                   reg 2 = 30 (plane A at C000), reg 3 = 3C (window at F000),\n"
                   "                   reg 4 = 07 (plane B at E000), reg 5 = 6C (sprites at D800),\n"
                   "                   reg 12 = 81 (H40), reg 13 = 3F (H-scroll at FC00),\n"
                   "                   reg 15 = 02, reg 16 = 01 (64 x 32 cells), the rest 0\n",
                   stdout);
        return 0;
    case Command::Version: std::fputs("vistrel " VISTREL_VERSION "\n", stdout); return 0;
    case Command::Usage: std::fputs(chip.Mistake.empty() ? Usage : chip.Mistake.c_str(), stderr); return 2;
    case Command::Chip: return RunChipCommand(chip);
    case Command::Run: break;
    }
    PrepareConsoleProcess();
    return RunPlaneArea(options);
}
