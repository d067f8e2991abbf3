// Vistrel: renders the two scroll planes of a Genecyst save state into the
// plane area buffer and shows it, or writes the frame, layers and tables the
// video chip holds. The console driver: the only place that knows the order
// of the stages.
#include "display/Explorer.h"
#include "display/Windows.h"
#include "export/Export.h"
#include "export/ScreenImage.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "render/PlaneArea.h"
#include "state/FileHandle.h"
#include "state/FindFile.h"
#include "state/ChipState.h"
#include "state/Registers.h"
#include "state/SaveState.h"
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
    std::vector<std::string> States;
};

bool IsChipOption(const std::string& arg) { return arg == "--screen" || arg == "--export" || arg == "--info"; }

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
        } else if (!endOfOptions && (arg == "--info" || arg == "--json")) {
            (arg == "--info" ? options.Info : options.Json) = true;
        } else if (endOfOptions || (!arg.empty() && arg[0] != '-')) {
            options.States.push_back(arg);
        } else {
            return Command::Usage;
        }
    }
    // One command at a time; --only and --key go with --export, --json with --info.
    const int commands = !options.Screen.empty() + !options.Export.empty() + options.Info;
    const bool kitOptions = !options.Kit.Only.empty() || options.Kit.HasKey;
    if (commands != 1 || options.States.empty() || (kitOptions && options.Export.empty()) ||
        (options.Json && !options.Info) || (!options.Screen.empty() && options.States.size() != 1))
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
    FileHandle state(OpenRegularFileForReading(statePath.c_str()));
    if (!state)
        return FailureExit(options, " #Status: Error, could not open the file:\n   > " + statePath + "\n");
    auto image = std::make_unique<SaveStateImage>();
    LoadSaveState(state.get(), *image);
    state.reset();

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

    if (!options.NoWindow && !ShowPlaneAndScreen(plane.Width, plane.Height, options.Output))
        return FailureExit(options, " #Status: Error, could not open the windows\n");
    return 0;
}

// A failure of a chip command: "vistrel: PATH: reason" on stderr.
int ChipFailure(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "vistrel: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
}

// Reads a save state into the chip model, with what the file tells beside it.
bool LoadStateWithFacts(const std::string& path, vdp::VdpState& state, StateFacts& facts, std::string& error)
{
    errno = 0;
    FileHandle file(OpenRegularFileForReading(path.c_str()));
    if (!file) {
        error = errno ? std::strerror(errno) : "not a regular file";
        return false;
    }
    auto image = std::make_unique<SaveStateImage>();
    LoadSaveState(file.get(), *image);
    bool incomplete = false;
    state = ToVdpState(*image, &incomplete);
    struct stat info {};
    uint8_t head[0x52] = {};
    std::rewind(file.get());
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (std::ferror(file.get()) || fstat(fileno(file.get()), &info) != 0) {
        error = "read error";
        return false;
    }
    facts.Path = path;
    facts.FileSize = static_cast<uint64_t>(info.st_size);
    facts.Complete = !incomplete;
    facts.Signature = SignatureText({head, got});
    facts.Byte50 = got > 0x50 ? head[0x50] : -1;
    facts.Byte51 = got > 0x51 ? head[0x51] : -1;
    return true;
}

// Reads a save state into the chip model; false after reporting why.
bool LoadChipState(const std::string& path, vdp::VdpState& state)
{
    StateFacts facts;
    std::string error;
    if (!LoadStateWithFacts(path, state, facts, error)) {
        ChipFailure(path, error);
        return false;
    }
    if (!facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: the file is cut short; missing bytes read as 0\n", path.c_str());
    return true;
}

int WriteScreen(const ChipOptions& options)
{
    const std::string& path = options.States.front();
    auto state = std::make_unique<vdp::VdpState>();
    if (!LoadChipState(path, *state))
        return 1;
    if (SameFile(options.Screen, path))
        return ChipFailure(options.Screen, "would overwrite the save state " + path);
    vdp::Frame frame;
    vdp::RenderFrame(*state, frame);
    std::vector<uint8_t> png;
    std::string error;
    if (!EncodePng(ScreenImage(*state, frame), png, error) || !WriteFileAtomically(options.Screen, png, error))
        return ChipFailure(options.Screen, error);
    return 0;
}

int RunChipCommand(const ChipOptions& options)
{
    if (!options.Export.empty())
        return RunExport(options.States, options.Export, options.Kit, LoadStateWithFacts);
    if (options.Info)
        return RunInfo(options.States, options.Json, LoadStateWithFacts);
    return WriteScreen(options);
}

}  // namespace

int main(int argc, char** argv)
{
    // vistrel --explore [SAVESTATE]: the explorer window.
    if (argc >= 2 && std::strcmp(argv[1], "--explore") == 0) {
        if (argc > 3 || (argc == 3 && argv[2][0] == '-')) {
            std::fputs("usage: vistrel --explore [SAVESTATE]\n", stderr);
            return 2;
        }
        return RunExplorer(argc == 3 ? argv[2] : "", LoadStateWithFacts);
    }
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
                   "                   registers of the state, with a readout under the mouse\n",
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
