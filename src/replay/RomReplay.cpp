#include "replay/RomReplay.h"

#include "export/Export.h"
#include "image/Png.h"
#include "platform/Files.h"
#include "replay/Frames.h"
#include "replay/ReplaySummary.h"
#include "replay/Rom.h"

#include <cstdio>

namespace replay {

namespace {

bool Failure(const std::string& what)
{
    std::fprintf(stderr, "vistrel: %s\n", what.c_str());
    return false;
}

bool Failure(const std::string& path, const std::string& reason) { return Failure(path + ": " + reason); }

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

// The state with its 68000 part, which must be able to run from this ROM.
bool OpenForReplay(const StateSource& source, OpenOptions open, size_t romSize, OpenedState& state, std::string& error)
{
    open.Cpu = true;
    std::string reason;
    const bool ok = [&] {
        if (!OpenState(source, open, state, reason))
            return false;
        if (state.CpuResult == formats::CpuPartResult::NoCpuState)
            reason = "this state holds no 68000 state, which --rom needs";
        else if (!state.Cpu)
            reason = "its 68000 state cannot be replayed: " + state.CpuError;
        else if (!formats::CheckM68k(state.Cpu->M68k, romSize, reason))
            reason = "its 68000 state cannot be replayed: " + reason;
        return reason.empty();
    }();
    if (!ok)
        error = source.Path + ": " + reason;
    return ok;
}

// The ROM and the state, or false after reporting why.
bool Prepare(const std::string& romPath, const StateSource& source, const OpenOptions& open, std::vector<uint8_t>& rom,
             OpenedState& state)
{
    RomHeader header;
    std::string error;
    if (rom.empty() && !LoadRom(romPath, rom, header, error))
        return Failure(error);
    if (!OpenForReplay(source, open, rom.size(), state, error))
        return Failure(error);
    if (!state.Facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: %s\n", source.Path.c_str(), CutShortWarning().c_str());
    return true;
}

// No output may replace the state or the ROM: checked before anything is written.
bool InputsStayWhole(const std::string& state, const RomOptions& options)
{
    for (const std::string& output : OutputFiles(options))
        for (const std::string* input : {&state, &options.Rom})
            if (SameFile(output, *input))
                return Failure(output, "would overwrite " +
                                           std::string(input == &state ? "the save state " : "the ROM ") + *input);
    return true;
}

bool WritePng(const IndexedImage& image, const std::string& path)
{
    std::vector<uint8_t> png;
    std::string error;
    return (EncodePng(image, png, error) && WriteFileAtomically(path, png, error)) || Failure(path, error);
}

// A GIF that could not be made: the file's own write error (no space, a
// size limit) where one is behind it, else the encoder's. Nothing is left.
bool GifFailure(AtomicFileWriter& file, const std::string& path, std::string error)
{
    if (!file.Good())
        file.Commit(error);
    file.Discard();
    return Failure(path, error);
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

}  // namespace

std::vector<std::string> OutputFiles(const RomOptions& options)
{
    std::vector<std::string> outputs;
    if (!options.Screen.empty())
        for (int n = 1; n <= (options.Numbered ? options.Frames : 1); ++n)
            outputs.push_back(options.Numbered ? NumberedName(options.Screen, n, options.Frames) : options.Screen);
    if (!options.Gif.empty())
        outputs.push_back(options.Gif);
    return outputs;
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

int RunRomFrames(const StateSource& state, const OpenOptions& open, const RomOptions& options)
{
    std::vector<uint8_t> rom;
    auto opened = std::make_unique<OpenedState>();
    if (!Prepare(options.Rom, state, open, rom, *opened) || !InputsStayWhole(state.Path, options))
        return 1;
    machine::Replay replay(rom, *opened->Chip, *opened->Cpu, {options.Region});
    // The GIF goes to its file frame by frame, under a temporary name until whole.
    AtomicFileWriter gifFile;
    std::string error;
    if (!options.Gif.empty() && !gifFile.Open(options.Gif, error))
        return !Failure(options.Gif, error);
    FramesGif gif(machine::IsPal(replay.ConsoleRegion()) ? 50 : 60,
                  [&gifFile](std::span<const uint8_t> bytes) { return gifFile.Write(bytes); });
    for (int n = 1; n <= options.Frames; ++n) {
        IndexedImage image;
        if (!ReplayImage(replay.NextFrame(), image, options.Colours))
            return !Failure(state.Path, "frame " + std::to_string(n) +
                                            " shows more than 256 colours, more than a palette image holds");
        if (!options.Screen.empty() &&
            !WritePng(image, options.Numbered ? NumberedName(options.Screen, n, options.Frames) : options.Screen))
            return 1;
        if (!options.Gif.empty() && !gif.Add(image, error))
            return !GifFailure(gifFile, options.Gif, error);
    }
    WarnReplay(replay, state.Path);
    if (options.Gif.empty())
        return 0;
    if (!gif.Finish(error))
        return !GifFailure(gifFile, options.Gif, error);
    return gifFile.Commit(error) ? 0 : !Failure(options.Gif, error);
}

int RunRomInfo(const std::vector<StateSource>& states, bool json, const OpenOptions& open, const RomOptions& options)
{
    std::vector<uint8_t> rom;
    RomHeader header;
    std::string error;
    if (!LoadRom(options.Rom, rom, header, error))
        return !Failure(error);
    const nlohmann::json romJson = RomJson(options.Rom, rom.size(), header);
    nlohmann::json reports = nlohmann::json::array();
    int status = 0;
    for (const StateSource& source : states) {
        auto opened = std::make_unique<OpenedState>();
        if (!Prepare(options.Rom, source, open, rom, *opened)) {
            status = 1;
            continue;
        }
        machine::Replay replay(rom, *opened->Chip, *opened->Cpu, {options.Region});
        replay.NextFrame();
        WarnReplay(replay, source.Path);
        const nlohmann::json replayed = ReplayJson(replay, 1);
        if (json) {
            nlohmann::json info = InfoJson(*opened->Chip, opened->Facts);
            info["rom"] = romJson;
            info["replay"] = replayed;
            reports.push_back(info);
        } else {
            std::fputs((InfoText(*opened->Chip, opened->Facts) + RomText(romJson) + ReplayText(replayed)).c_str(),
                       stdout);
        }
    }
    // One state: its report; several: an array of those read, [] when none was.
    if (json && (states.size() > 1 || !reports.empty()))
        std::fputs(((states.size() == 1 ? reports[0] : reports).dump(2) + "\n").c_str(), stdout);
    return status;
}

std::unique_ptr<Session> Session::Open(const StateSource& state, const OpenOptions& open, const RomOptions& options,
                                       std::string& error)
{
    std::unique_ptr<Session> session(new Session);
    RomHeader header;
    session->state_ = std::make_unique<OpenedState>();
    if (!LoadRom(options.Rom, session->rom_, header, error) ||
        !OpenForReplay(state, open, session->rom_.size(), *session->state_, error))
        return nullptr;
    session->replay_ = std::make_unique<machine::Replay>(session->rom_, *session->state_->Chip, *session->state_->Cpu,
                                                         machine::ReplayOptions{options.Region});
    return session;
}

const machine::ReplayFrame& Session::Step()
{
    ++frame_;
    return replay_->NextFrame();
}

}  // namespace replay
