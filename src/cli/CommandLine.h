// The command line: one table of options (name, value, help line and the
// commands each goes with), read by CLI11 for every command, the plane-area
// run included; the usage lines and --help are printed from the same table.
#pragma once

#include "export/Export.h"
#include "planearea/PlaneAreaRun.h"
#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"

#include <span>
#include <string>
#include <vector>

namespace cli {

// What a run does. The replays (--rom) are commands of their own: they take
// options the still frame, the report and the explorer do not.
enum class Command { PlaneArea, Screen, Export, Info, Explore, RomScreen, RomGif, RomInfo, RomExplore, RomExport };

// A set of commands, one bit each.
using Commands = unsigned;
constexpr Commands Bit(Command c) { return 1u << static_cast<unsigned>(c); }
constexpr Commands RomRuns = Bit(Command::RomScreen) | Bit(Command::RomGif) | Bit(Command::RomInfo) |
                             Bit(Command::RomExplore) | Bit(Command::RomExport);
constexpr Commands ChipRuns =
    Bit(Command::Screen) | Bit(Command::Export) | Bit(Command::Info) | Bit(Command::Explore) | RomRuns;

// Everything the command line asks for.
struct Request {
    Command Run = Command::PlaneArea;
    planearea::PlaneAreaOptions PlaneArea;                  // the plane-area run: --no-window, --output, its SAVESTATE
    std::string Screen;                                     // --screen FILE.png
    std::string Export;                                     // --export DIR
    rip::ExportOptions Rip;                                 // --only LIST, --key RRGGBB (its colour table is Colours)
    vdp::ColourRamp Colours = vdp::LinearRamp;              // --colours: every picture's colour table
    bool Json = false;                                      // --info --json
    formats::VsramOrder Order = formats::VsramOrder::Auto;  // --vsram-order auto|low|high
    formats::RawDumpPaths Dumps;  // --vram, --cram, --vsram, --regs: raw dumps instead of a state
    replay::RomOptions Replay;    // --rom, --frames, --gif, --region (its Screen and Colours filled in)
    std::vector<std::string> States;

    bool RawDumps() const;
    // Where the chip commands' states come from: the raw dumps, or each file named.
    std::vector<formats::StateSource> Sources() const;
};

// One option: its name, the value it takes as --help writes it (null for a
// flag), what the value must be as a mistake says it, the commands it goes
// with, its help text (lines split by '\n') and where its value goes.
struct Option {
    std::string Name;
    std::string Value;  // empty for a flag
    std::string Takes;
    Commands With;
    std::string Help;
    bool (*Take)(const std::string& value, Request& request);  // null: --help and --version, read first
    bool LastWins = false;                                     // given again, the last value counts (else a mistake)
};

// Every option, in the order --help gives them.
std::span<const Option> Options();

// One command: the word that names it on the line (with --rom for the
// replays), the --help section it is shown in, its usage line, and how many
// SAVESTATEs it reads.
enum class States { Optional, One, Some };
struct CommandRow {
    Command Run;
    const char* Word;     // "" for the plane-area run
    const char* Section;  // the word heading its --help section
    const char* Usage;
    States Reads;
    const char* StatesHelp = nullptr;  // --help's line for its SAVESTATE
};
std::span<const CommandRow> CommandTable();
const CommandRow& Row(Command command);

// What the command line comes to: a run, --help, --version, or a usage
// mistake (Mistake then holds the usage line and the reason, for stderr).
struct Reading {
    enum { Run, Help, Version, Usage } What = Run;
    Request Asked;
    std::string Mistake;
};
Reading ReadCommandLine(const std::vector<std::string>& words);

// The --help text.
std::string HelpText();

}  // namespace cli
