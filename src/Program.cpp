// Vistrel: renders the two scroll planes of a Genecyst save state into the
// plane area buffer and shows it, or writes the frame, layers and tables the
// video chip holds. The console driver: the only place that knows the order
// of the stages.
#include "display/GuiLoader.h"
#include "export/Export.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "render/PlaneArea.h"
#include "state/FileHandle.h"
#include "state/FindFile.h"
#include "state/OpenState.h"
#include "state/Registers.h"
#include "state/SaveState.h"
#include "state/StateFormats.h"
#include "vdp/Screen.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <memory>
#include <string>
#include <vector>

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "0.0.0"
#endif

namespace {

constexpr const char* Usage = "usage: vistrel [--no-window] [--output FILE] [SAVESTATE]\n";

struct Options {
    bool HasArguments = false;  // a run with arguments never waits on the console
    bool NoWindow = false;
    std::string Output = "Buffer.vtr";
    std::string SaveState;
};

enum class Command { Run, Chip, Help, Version, Usage };

// The commands that read the chip model: the frame, the rip kit, the report.
struct ChipOptions {
    std::string Screen;                // --screen FILE.png
    std::string Export;                // --export DIR
    ExportOptions Kit;                 // --only LIST, --key RRGGBB
    bool Info = false, Json = false;   // --info [--json]
    bool Explore = false;              // --explore [SAVESTATE]
    VsramOrder Order = VsramOrder::Auto;  // --vsram-order auto|low|high
    bool OrderGiven = false;
    std::string Vram, Cram, Vsram, Regs;  // raw dumps instead of a state
    std::vector<std::string> States;
    bool RawDumps() const { return !Vram.empty() || !Cram.empty() || !Vsram.empty() || !Regs.empty(); }
};

bool IsChipOption(const std::string& arg)
{
    for (const char* option : {"--screen", "--export", "--info", "--explore", "--vsram-order", "--vram", "--cram",
                               "--vsram", "--regs"})
        if (arg == option)
            return true;
    return false;
}

// --vsram-order's word; false for any other.
bool ParseVsramOrder(const std::string& word, ChipOptions& options)
{
    if (options.OrderGiven)
        return false;
    options.OrderGiven = true;
    options.Order = word == "auto" ? VsramOrder::Auto : word == "low" ? VsramOrder::Low : VsramOrder::High;
    return word == "auto" || word == "low" || word == "high";
}

// A file option's value, given once.
bool TakeOnce(std::string& slot, const char* value)
{
    if (!slot.empty() || !*value)
        return false;
    slot = value;
    return true;
}

Command ParseChipCommandLine(int argc, char** argv, ChipOptions& options)
{
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!endOfOptions && (arg == "--help" || arg == "--version"))
            return arg == "--help" ? Command::Help : Command::Version;
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && arg == "--screen" && i + 1 < argc && options.Screen.empty()) {
            options.Screen = argv[++i];
        } else if (!endOfOptions && arg == "--export" && i + 1 < argc && options.Export.empty()) {
            options.Export = argv[++i];
        } else if (!endOfOptions && arg == "--only" && i + 1 < argc && ParseOnly(argv[i + 1], options.Kit)) {
            ++i;
        } else if (!endOfOptions && arg == "--key" && i + 1 < argc && ParseKey(argv[i + 1], options.Kit)) {
            ++i;
        } else if (!endOfOptions && (arg == "--info" || arg == "--json" || arg == "--explore")) {
            (arg == "--info" ? options.Info : arg == "--json" ? options.Json : options.Explore) = true;
        } else if (!endOfOptions && arg == "--vsram-order" && i + 1 < argc && ParseVsramOrder(argv[i + 1], options)) {
            ++i;
        } else if (!endOfOptions && (arg == "--vram" || arg == "--cram" || arg == "--vsram" || arg == "--regs") &&
                   i + 1 < argc &&
                   TakeOnce(arg == "--vram" ? options.Vram : arg == "--cram" ? options.Cram
                                                    : arg == "--vsram" ? options.Vsram : options.Regs,
                            argv[i + 1])) {
            ++i;
        } else if (endOfOptions || (!arg.empty() && arg[0] != '-')) {
            options.States.push_back(arg);
        } else {
            return Command::Usage;
        }
    }
    // One command at a time; --only and --key go with --export, --json with --info.
    const int commands = !options.Screen.empty() + !options.Export.empty() + options.Info + options.Explore;
    const bool kitOptions = !options.Kit.Only.empty() || options.Kit.HasKey;
    if (commands != 1 || (kitOptions && options.Export.empty()) || (options.Json && !options.Info))
        return Command::Usage;
    // Raw dumps stand for the one state: VRAM, CRAM and VSRAM all given.
    if (options.RawDumps()) {
        if (options.Vram.empty() || options.Cram.empty() || options.Vsram.empty() || !options.States.empty())
            return Command::Usage;
        options.States.push_back(options.Vram);
    }
    const size_t states = options.States.size();
    if (options.Explore ? states > 1 : (states == 0 || (!options.Screen.empty() && states != 1)))
        return Command::Usage;
    return Command::Chip;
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

// Every detected failure: its error line, then, in a run without arguments,
// the prompt and one character from the console.
int FailureExit(const Options& options, const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    if (!options.HasArguments) {
        std::fputs("\nPress enter key to exit\n", stdout);
        std::fflush(stdout);
        std::getc(stdin);
    }
    return 1;
}

void Status(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// The error line of a buffer stage that did not succeed, or null.
const char* BufferError(BufferResult result)
{
    switch (result) {
    case BufferResult::CannotOpen: return " #Status: Error, could not create buffer file\n";
    case BufferResult::WriteFailed: return " #Status: Error, could not write buffer file\n";
    case BufferResult::Written: break;
    }
    return nullptr;
}

// Plane size (with its warnings) and the backdrop colour.
void DecodeRegisters(const SaveStateImage& image, PlaneLayout& plane, int32_t& backdrop)
{
    Status(" #Status: Setting scroll plane map sizes\n");
    std::string warnings;
    GetPlaneSize(image.VdpRegisters[16], plane.Width, plane.Height, plane.SizeCode, warnings);
    Status(warnings.c_str());
    Status(" #Status: Setting backdrop plane colour\n");
    backdrop = GetBackdropColour(image.VdpRegisters[7], image.Cram);
}

// The state of the plane-area run: the Genecyst layout at its fixed offsets
// (a signed or unrecognised file, read as ever), or another emulator's state
// read from its own format. Closes the stream.
bool LoadPlaneAreaState(FileHandle& stream, const std::string& path, SaveStateImage& image, std::string& error)
{
    uint8_t head[SignatureBytes] = {};
    const size_t got = std::fread(head, 1, sizeof head, stream.get());
    const StateFormat format = SignedFormat({head, got});
    if (format == StateFormat::Genecyst || format == StateFormat::Unrecognised) {
        LoadSaveState(stream.get(), image);
        stream.reset();
        return true;
    }
    stream.reset();
    std::vector<uint8_t> bytes;
    auto loaded = std::make_unique<LoadedState>();
    if (!ReadStateFile(path, bytes, error) || !LoadStateBytes(bytes, *loaded, error))
        return false;
    ImageOfChip(loaded->Chip, image);
    return true;
}

int Run(const Options& options)
{
    std::fputs("Vistrel - by Quorvane\n\n", stdout);
    char path[PathBufferSize] = {};
    if (options.SaveState.empty()) {
        Status(" #Status: Loading search dialog\n");
        if (FindFile(1, path, DialogTitle, DialogFilterList, DialogDefaultExtension) == 0)
            return FailureExit(options, " #Status: Error, no file was selected\n");
    }
    const std::string statePath = options.SaveState.empty() ? std::string(path) : options.SaveState;

    Status(" #Status: Loading file data\n");
    std::string error;
    FileHandle state(OpenRegularFileForReading(statePath.c_str()));
    if (!state)
        return FailureExit(options, " #Status: Error, could not open the file:\n   > " + statePath + "\n");
    auto image = std::make_unique<SaveStateImage>();
    if (!LoadPlaneAreaState(state, statePath, *image, error))
        return FailureExit(options, " #Status: Error, could not open the file:\n   > " + statePath + "\n   > " + error + "\n");

    PlaneLayout plane;
    int32_t backdrop = 0;
    DecodeRegisters(*image, plane, backdrop);

    Status(" #Status: Setting plane area buffer\n");
    // The buffer is written in place: it must not be the save state itself.
    if (SameFile(options.Output, statePath))
        return FailureExit(options, " #Status: Error, the buffer file would replace the save state\n");
    if (const char* error = BufferError(CreatePlaneBuffer(options.Output, plane.SizeCode, backdrop)))
        return FailureExit(options, error);

    Status(" #Status: Loading H-Scroll V-Ram address\n");
    plane.HScrollTable = HScrollTableAddress(image->VdpRegisters[13]);

    Status(" #Status: Drawing plane area\n");
    plane.PlaneBNametable = PlaneBNametableAddress(image->VdpRegisters[4]);
    plane.PlaneANametable = PlaneANametableAddress(image->VdpRegisters[2]);
    if (const char* error = BufferError(DrawPlaneArea(options.Output, *image, plane)))
        return FailureExit(options, error);

    if (!options.NoWindow && !ShowPlaneAndScreenWindows(plane.Width, plane.Height, options.Output))
        return FailureExit(options, " #Status: Error, could not open the windows\n");
    return 0;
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
        return {StateSource::RawDumps({options.Vram, options.Cram, options.Vsram, options.Regs})};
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
    if (!EncodePng(ScreenImage(state, frame), png, error) || !WriteFileAtomically(options.Screen, png, error))
        return ChipFailure(options.Screen, error);
    return 0;
}

// The raw dump that output would replace, or empty.
std::string DumpReplacedBy(const ChipOptions& options, const std::string& output)
{
    for (const std::string* dump : {&options.Vram, &options.Cram, &options.Vsram, &options.Regs})
        if (!dump->empty() && SameFile(output, *dump))
            return *dump;
    return {};
}

// No output may replace a raw dump that is read: checked before anything is written.
bool DumpsStayWhole(const ChipOptions& options)
{
    std::vector<std::string> outputs;
    if (!options.Screen.empty())
        outputs.push_back(options.Screen);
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
        return RunExplorerWindow(sources.empty() ? StateSource{} : sources.front(), open);
    }
    if (!options.Export.empty())
        return RunExport(Sources(options), options.Export, options.Kit, open);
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
                   "Save states are read by their content: the Genecyst layout (Gens, Kega Fusion,\n"
                   "DGen, BlastEm .gst), Gens/GS version 7, Genesis Plus GX, RetroArch's states of\n"
                   "Genesis Plus GX or BlastEm (compressed or not) and BlastEm's own states.\n"
                   "With --screen, --export, --info and --explore:\n"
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
    case Command::Version:
        std::fputs("vistrel " VISTREL_VERSION "\n", stdout);
        return 0;
    case Command::Usage:
        std::fputs(Usage, stderr);
        return 2;
    case Command::Chip:
        return RunChipCommand(chip);
    case Command::Run:
        break;
    }
    PrepareConsoleProcess();
    return Run(options);
}
