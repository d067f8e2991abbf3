#include "replay/RomReplay.h"

#include "export/Export.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "replay/Frames.h"
#include "replay/ReplaySummary.h"
#include "replay/Rom.h"

#include <algorithm>
#include <cstdio>

namespace replay {

namespace {

// "vistrel: what" on stderr.
void Report(const std::string& what) { std::fprintf(stderr, "vistrel: %s\n", what.c_str()); }
void Report(const std::string& path, const std::string& reason) { Report(path + ": " + reason); }

// The ROM read whole; warned when its header lacks "SEGA". false with
// error = "PATH: reason".
bool LoadRom(const std::string& path, std::vector<uint8_t>& rom, RomHeader& header, std::string& error)
{
    if (!ReadRom(path, rom, error)) {
        error = path + ": " + error;
        return false;
    }
    header = ReadRomHeader(rom);
    if (!header.Sega)
        std::fprintf(stderr,
                     "vistrel: %s: warning: no \"SEGA\" at 0x100, not a Mega Drive ROM header; replaying anyway\n",
                     path.c_str());
    return true;
}

// Why the opened state cannot be replayed from this ROM, or "".
std::string ReplayRefusal(const formats::OpenedState& state, const std::string& romPath, size_t romSize)
{
    if (state.CpuResult == formats::CpuPartResult::NoCpuState)
        return "this state holds no 68000 state, which --rom needs";
    if (!state.Moment)
        return "its 68000 state cannot be replayed: " + state.CpuError;
    std::string reason;
    if (!formats::CheckM68k(state.Moment->M68k, reason) ||
        !formats::CheckPcInRom(state.Moment->M68k, romPath, romSize, reason))
        return "its 68000 state cannot be replayed: " + reason;
    return "";
}

// The state with its moment, which must be able to run from this ROM.
bool OpenForReplay(const formats::StateSource& source, formats::OpenOptions open, const std::string& romPath,
                   size_t romSize, formats::OpenedState& state, std::string& error)
{
    open.Cpu = true;
    std::string reason;
    if (formats::OpenState(source, open, state, reason))
        reason = ReplayRefusal(state, romPath, romSize);
    else if (reason.empty())
        reason = "the state cannot be read";
    if (!reason.empty())
        error = source.Path + ": " + reason;
    return reason.empty();
}

// The ROM and the state, or false after reporting why.
bool Prepare(const std::string& romPath, const formats::StateSource& source, const formats::OpenOptions& open,
             std::vector<uint8_t>& rom, formats::OpenedState& state)
{
    RomHeader header;
    std::string error;
    if ((rom.empty() && !LoadRom(romPath, rom, header, error)) ||
        !OpenForReplay(source, open, romPath, rom.size(), state, error)) {
        Report(error);
        return false;
    }
    if (!state.Facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: %s\n", source.Path.c_str(), formats::CutShortWarning().c_str());
    return true;
}

// No output may replace the state or the ROM: checked before anything is written.
bool InputsStayWhole(const std::string& state, const std::string& rom, const std::vector<std::string>& outputs)
{
    for (const std::string& output : outputs)
        for (const std::string* input : {&state, &rom})
            if (platform::SameFile(output, *input)) {
                Report(output,
                       "would overwrite " + std::string(input == &state ? "the save state " : "the ROM ") + *input);
                return false;
            }
    return true;
}

bool WritePng(const picture::IndexedImage& image, const std::string& path)
{
    std::vector<uint8_t> png;
    std::string error;
    if (picture::EncodePng(image, png, error) && platform::WriteFileAtomically(path, png, error))
        return true;
    Report(path, error);
    return false;
}

// A GIF that could not be made: the file's own write error (no space, a
// size limit) where one is behind it, else the encoder's, reported. Nothing
// is left.
void DiscardGif(platform::AtomicFileWriter& file, const std::string& path, std::string error)
{
    if (!file.Good())
        file.Commit(error);
    file.Discard();
    Report(path, error);
}

// What the replay could not follow: a halted 68000, and data-port accesses
// made under a command the state did not keep.
void WarnReplay(const machine::Replay& replay, const std::string& state)
{
    if (replay.Halted())
        std::fprintf(stderr, "vistrel: %s: warning: the 68000 halted (double fault); the chip ran on alone\n",
                     state.c_str());
    if (const uint32_t lost = replay.UnknownCommandAccesses())
        std::fprintf(stderr,
                     "vistrel: %s: warning: this kind of state keeps no VDP address or command, and the game used the "
                     "data port %u time%s before setting one; those words were dropped, so the frames may differ "
                     "from the console's\n",
                     state.c_str(), lost, lost == 1 ? "" : "s");
}

// The watchers asked for, on the replay; false after reporting.
bool StartWatching(machine::Replay& replay, const WatchOptions& options, Watching& watching)
{
    if (!options.Any())
        return true;
    std::string error;
    if (!watching.Open(options, machine::IsPal(replay.ConsoleRegion()), error)) {
        Report(error);
        return false;
    }
    replay.Watch(watching.Door());
    return true;
}

bool EndWatching(Watching& watching)
{
    std::string error;
    if (watching.Finish(error))
        return true;
    Report(error);
    return false;
}

}  // namespace

OutputNames NamesOf(const RomOptions& options)
{
    OutputNames names;
    if (!options.Screen.empty())
        for (int n = 1; n <= (options.Numbered ? options.Frames : 1); ++n)
            names.Screens.push_back(options.Numbered ? NumberedName(options.Screen, n, options.Frames)
                                                     : options.Screen);
    names.Gif = options.Gif;
    return names;
}

std::vector<std::string> OutputFiles(const RomOptions& options)
{
    OutputNames names = NamesOf(options);
    if (!names.Gif.empty())
        names.Screens.push_back(names.Gif);
    return names.Screens;
}

bool ParseRegion(const std::string& word, std::optional<machine::Region>& region)
{
    if (word == "auto")
        region.reset();
    else if (word == "ntsc-jp")
        region = machine::Region::Japan;
    else if (word == "ntsc-us")
        region = machine::Region::Americas;
    else if (word == "pal")
        region = machine::Region::Europe;
    else
        return false;
    return true;
}

const char* RegionWord(machine::Region region)
{
    switch (region) {
    case machine::Region::Japan: return "ntsc-jp";
    case machine::Region::Americas: return "ntsc-us";
    case machine::Region::Europe: return "pal";
    }
    return "?";
}

int RunRomFrames(const formats::StateSource& state, const formats::OpenOptions& open, const RomOptions& options)
{
    std::vector<uint8_t> rom;
    auto opened = std::make_unique<formats::OpenedState>();
    const std::vector<std::string> outputs = OutputFiles(options);
    std::vector<std::string> written = outputs;
    for (const std::string& file : options.Watch.Outputs())
        written.push_back(file);
    if (!Prepare(options.Rom, state, open, rom, *opened) || !InputsStayWhole(state.Path, options.Rom, written))
        return 1;
    // The PNGs' names lead the list, one a frame (or one for all), the GIF's last.
    const size_t screens = outputs.size() - (options.Gif.empty() ? 0 : 1);
    machine::Replay replay(rom, *opened->Moment, {options.Region});
    Watching watching;
    if (!StartWatching(replay, options.Watch, watching))
        return 1;
    // The GIF goes to its file frame by frame, under a temporary name until whole.
    platform::AtomicFileWriter gifFile;
    std::string error;
    if (!options.Gif.empty() && !gifFile.Open(options.Gif, error)) {
        Report(options.Gif, error);
        return 1;
    }
    FramesGif gif(machine::IsPal(replay.ConsoleRegion()) ? 50 : 60,
                  [&gifFile](std::span<const uint8_t> bytes) { return gifFile.Write(bytes); });
    for (int n = 1; n <= options.Frames; ++n) {
        picture::IndexedImage image;
        if (!ReplayImage(replay.NextFrame(), image, options.Colours)) {
            Report(state.Path,
                   "frame " + std::to_string(n) + " shows more than 256 colours, more than a palette image holds");
            return 1;
        }
        if (screens > 0 && !WritePng(image, outputs[std::min(static_cast<size_t>(n), screens) - 1]))
            return 1;
        if (!options.Gif.empty() && !gif.Add(image, error)) {
            DiscardGif(gifFile, options.Gif, error);
            return 1;
        }
    }
    WarnReplay(replay, state.Path);
    if (!EndWatching(watching))
        return 1;
    if (options.Gif.empty())
        return 0;
    if (!gif.Finish(error)) {
        DiscardGif(gifFile, options.Gif, error);
        return 1;
    }
    if (gifFile.Commit(error))
        return 0;
    Report(options.Gif, error);
    return 1;
}

int RunRomInfo(const std::vector<formats::StateSource>& states, bool json, const formats::OpenOptions& open,
               const RomOptions& options)
{
    std::vector<uint8_t> rom;
    RomHeader header;
    std::string error;
    if (!LoadRom(options.Rom, rom, header, error)) {
        Report(error);
        return 1;
    }
    if (options.Watch.Any() && states.size() != 1) {
        Report("--events, --trace, --lines and --profile watch the replay of one SAVESTATE");
        return 1;
    }
    nlohmann::json reports = nlohmann::json::array();
    int status = 0;
    for (const formats::StateSource& source : states) {
        auto opened = std::make_unique<formats::OpenedState>();
        if (!Prepare(options.Rom, source, open, rom, *opened) ||
            !InputsStayWhole(source.Path, options.Rom, options.Watch.Outputs())) {
            status = 1;
            continue;
        }
        machine::Replay replay(rom, *opened->Moment, {options.Region});
        Watching watching;
        if (!StartWatching(replay, options.Watch, watching))
            return 1;
        replay.NextFrame();
        WarnReplay(replay, source.Path);
        if (!EndWatching(watching))
            return 1;
        const ReplaySummary replayed = Summarise(replay, 1);
        if (json) {
            nlohmann::json info = rip::InfoJson(*opened->Chip, opened->Facts);
            info["rom"] = RomJson(options.Rom, rom.size(), header);
            info["replay"] = ReplayJson(replayed);
            reports.push_back(info);
        } else {
            std::fputs((rip::InfoText(*opened->Chip, opened->Facts) + RomText(options.Rom, rom.size(), header) +
                        ReplayText(replayed))
                           .c_str(),
                       stdout);
        }
    }
    // One state: its report; several: an array of those read, [] when none was.
    if (json && (states.size() > 1 || !reports.empty()))
        std::fputs(((states.size() == 1 ? reports[0] : reports).dump(2) + "\n").c_str(), stdout);
    return status;
}

std::unique_ptr<Session> Session::Open(const formats::StateSource& state, const formats::OpenOptions& open,
                                       const RomOptions& options, std::string& error)
{
    std::unique_ptr<Session> session(new Session);
    RomHeader header;
    session->state_ = std::make_unique<formats::OpenedState>();
    if (!LoadRom(options.Rom, session->rom_, header, error) ||
        !OpenForReplay(state, open, options.Rom, session->rom_.size(), *session->state_, error))
        return nullptr;
    session->replay_ = std::make_unique<machine::Replay>(session->rom_, *session->state_->Moment,
                                                         machine::ReplayOptions{options.Region});
    return session;
}

const machine::ReplayFrame& Session::Step()
{
    ++frame_;
    return replay_->NextFrame();
}

}  // namespace replay
