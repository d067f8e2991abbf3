// Vistrel: renders the two scroll planes of a Genecyst save state into the
// plane area buffer and shows it (the plane-area run), or writes the frame,
// layers and tables the video chip holds. The console driver: it reads the
// command line (cli/) and hands each command to its room.
#include "cli/CommandLine.h"
#include "export/Export.h"
#include "gui/Loader.h"
#include "planearea/PlaneAreaRun.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "replay/RomReplay.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef VISTREL_VERSION
#define VISTREL_VERSION "0.0.0"
#endif

namespace {

using cli::Command;
using cli::Request;

// Two outputs naming one file: the same file now (a link to it counts), or
// the same path once both are written.
bool SameOutput(const std::string& a, const std::string& b)
{
    std::error_code error, other;
    const std::filesystem::path x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    const std::filesystem::path y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, other), other);
    return platform::SameFile(a, b) || (!error && !other && x == y);
}

// The files the run writes, each an input it must not replace.
std::vector<std::string> OutputsOf(const Request& request)
{
    std::vector<std::string> outputs;
    if (request.Run == Command::Screen)
        outputs.push_back(request.Screen);
    if (request.Run == Command::RomScreen || request.Run == Command::RomGif)
        outputs = replay::OutputFiles(request.Replay);
    if (request.Run == Command::Export || request.Run == Command::RomExport)
        for (const std::string& file : rip::OutputFiles(request.Rip))
            outputs.push_back(request.Export + "/" + file);
    if (request.Run == Command::RomExport)
        outputs.push_back(request.Export + "/" + replay::OriginsFile);
    return outputs;
}

// The raw dump that output would replace, or empty.
std::string DumpReplacedBy(const Request& request, const std::string& output)
{
    const formats::RawDumpPaths& d = request.Dumps;
    for (const std::string* dump : {&d.Vram, &d.Cram, &d.Vsram, &d.Registers})
        if (!dump->empty() && platform::SameFile(output, *dump))
            return *dump;
    return {};
}

// No output may replace a raw dump that is read, nor another output of the
// run (a frame under the GIF): checked before anything is written.
bool OutputsStayApart(const Request& request)
{
    const std::vector<std::string> outputs = OutputsOf(request);
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (const std::string dump = DumpReplacedBy(request, outputs[i]); !dump.empty()) {
            std::fprintf(stderr, "vistrel: %s would overwrite the save state %s\n", outputs[i].c_str(), dump.c_str());
            return false;
        }
        if (request.Run == Command::Export || request.Run == Command::RomExport)
            continue;  // the kit's own names never meet
        for (size_t j = 0; j < i; ++j)
            if (SameOutput(outputs[i], outputs[j])) {
                std::fprintf(stderr, "vistrel: %s: would overwrite %s, written by the same run\n", outputs[i].c_str(),
                             outputs[j].c_str());
                return false;
            }
    }
    return true;
}

// --rom with no SAVESTATE: the console from power-on.
formats::StateSource FirstOrPowerOn(const std::vector<formats::StateSource>& sources)
{
    return sources.empty() ? formats::StateSource{} : sources.front();
}

int RunChipCommand(const Request& request)
{
    if (!OutputsStayApart(request))
        return 1;
    const formats::OpenOptions open{request.Order};
    const std::vector<formats::StateSource> sources = request.Sources();
    switch (request.Run) {
    case Command::Screen: return rip::RunScreen(sources.front(), request.Screen, open, request.Colours);
    case Command::Export: return rip::RunExport(sources, request.Export, request.Rip, open);
    case Command::Info: return rip::RunInfo(sources, request.Json, open);
    case Command::Explore:
    case Command::RomExplore:
        return gui::RunExplorerWindow(sources.empty() ? formats::StateSource{} : sources.front(), open, request.Colours,
                                      request.Run == Command::RomExplore ? &request.Replay : nullptr);
    case Command::RomScreen:
    // No SAVESTATE with --rom: from power-on.
    case Command::RomGif: return replay::RunRomFrames(FirstOrPowerOn(sources), open, request.Replay);
    case Command::RomInfo:
        return replay::RunRomInfo(sources.empty() ? std::vector<formats::StateSource>{formats::StateSource{}} : sources,
                                  request.Json, open, request.Replay);
    case Command::RomExport:
        return replay::RunRomExport(FirstOrPowerOn(sources), request.Export, request.Rip, open, request.Replay);
    case Command::PlaneArea: break;
    }
    platform::PrepareConsoleProcess();
    return planearea::RunPlaneArea(request.PlaneArea);
}

}  // namespace

int main(int argc, char** argv)
{
    const cli::Reading reading = cli::ReadCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (reading.What) {
    case cli::Reading::Help: std::fputs(cli::HelpText().c_str(), stdout); return 0;
    case cli::Reading::Version: std::fputs("vistrel " VISTREL_VERSION "\n", stdout); return 0;
    case cli::Reading::Usage: std::fputs(reading.Mistake.c_str(), stderr); return 2;
    case cli::Reading::Run: break;
    }
    return RunChipCommand(reading.Asked);
}
