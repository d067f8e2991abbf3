#include "replay/RomReplay.h"

#include "export/Export.h"
#include "image/Png.h"
#include "origins/Layout.h"
#include "origins/Report.h"
#include "platform/Files.h"
#include "replay/Expect.h"
#include "replay/Frames.h"
#include "replay/ReplaySummary.h"
#include "replay/Rom.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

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

// No state: the console at power-on, named after the ROM in reports.
void PowerOnState(const std::string& romPath, std::span<const uint8_t> rom, formats::OpenedState& state)
{
    state.Moment = std::make_unique<machine::Moment>(machine::PowerOnMoment(rom));
    *state.Chip = state.Moment->Chip;
    state.Facts.Path = romPath;
    state.Facts.Format = "power-on";
    state.Facts.Moment = "power-on";
    state.CpuResult = formats::CpuPartResult::Ok;
}

// The state's moment, or power-on's when there is no state.
bool OpenMoment(const formats::StateSource& source, const formats::OpenOptions& open, const std::string& romPath,
                std::span<const uint8_t> rom, formats::OpenedState& state, std::string& error)
{
    if (!IsPowerOn(source))
        return OpenForReplay(source, open, romPath, rom.size(), state, error);
    PowerOnState(romPath, rom, state);
    return true;
}

// The ROM and the state, or false after reporting why.
bool Prepare(const std::string& romPath, const formats::StateSource& source, const formats::OpenOptions& open,
             std::vector<uint8_t>& rom, formats::OpenedState& state)
{
    RomHeader header;
    std::string error;
    if ((rom.empty() && !LoadRom(romPath, rom, header, error)) ||
        !OpenMoment(source, open, romPath, rom, state, error)) {
        Report(error);
        return false;
    }
    if (!state.Facts.Complete)
        std::fprintf(stderr, "vistrel: %s: warning: %s\n", source.Path.c_str(), formats::CutShortWarning().c_str());
    // At power-on the Z80 is in its reset by rights: only a state can lack its registers.
    if (state.Moment && !state.Moment->Z80Kept && !IsPowerOn(source))
        std::fprintf(stderr,
                     "vistrel: %s: warning: this kind of state keeps no Z80 registers; the Z80 starts from its "
                     "reset (PC 0)%s\n",
                     source.Path.c_str(),
                     state.Moment->Z80.ResetReleased && !state.Moment->Z80.BusRequested
                         ? ", running from its RAM"
                         : ", held as the state left it");
    return true;
}

// No output may replace the state, the ROM or the movie: checked before
// anything is written.
bool InputsStayWhole(const std::string& state, const RomOptions& options, const std::vector<std::string>& outputs)
{
    const std::pair<const std::string*, const char*> inputs[] = {
        {&state, "the save state "}, {&options.Rom, "the ROM "}, {&options.Input, "the movie "}};
    for (const std::string& output : outputs)
        for (const auto& [input, what] : inputs)
            if (!input->empty() && platform::SameFile(output, *input)) {
                Report(output, "would overwrite " + std::string(what) + *input);
                return false;
            }
    return true;
}

// The replay of the moment with the pads --pads asks for, its origins
// tracked when a tracker is given.
std::unique_ptr<machine::Replay> MakeReplay(std::span<const uint8_t> rom, const machine::Moment& moment,
                                            const RomOptions& options, origins::Tracker* tracker = nullptr)
{
    machine::ReplayOptions replay{options.Region};
    replay.Pads = {options.Pads, options.Pads};
    replay.Origins = tracker;
    return std::make_unique<machine::Replay>(rom, moment, replay);
}

// --input's movie, which must suit the run of source: read (else "FILE:
// where: what"), from power-on unless a state is given, at the replay's frame
// rate. An empty movie without --input.
bool LoadMovie(const RomOptions& options, const formats::StateSource& source, const machine::Replay& replay,
               input::Movie& movie, std::string& error)
{
    const bool fromState = !IsPowerOn(source), pal = machine::IsPal(replay.ConsoleRegion());
    movie = {};
    if (options.Input.empty())
        return true;
    if (!input::OpenMovie(options.Input, movie, error))
        return false;
    if (movie.FromSavestate && !fromState)
        error = options.Input + ": the movie starts from a savestate; give that state beside --rom";
    else if (movie.Pal && !pal)
        error = options.Input + ": a PAL movie (50 frames a second) on an NTSC run; give --region pal";
    return error.empty();
}

// What the pads held during the frames run, as --record-input writes it.
struct Recording {
    input::Movie Movie;
    void Add(const input::Held& held) { Movie.Frames.push_back(held); }
    bool Save(const std::string& path) const
    {
        std::string error;
        if (path.empty() || input::SaveTextMovie(path, Movie, error))
            return true;
        Report(path, error);
        return false;
    }
};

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

// The ROM's graphics ranges as --info lists them.
std::string GraphicsText(const std::vector<origins::GraphicsRange>& ranges)
{
    std::string text = "ROM graphics in VRAM after the frame: " + std::to_string(ranges.size()) +
                       (ranges.size() == 1 ? " range\n" : " ranges\n");
    for (const origins::GraphicsRange& r : ranges) {
        char line[96];
        std::snprintf(line, sizeof line, "  0x%06X-0x%06X  %5d pattern%s  %-7s  %s\n", r.Rom.First, r.Rom.Last,
                      r.Patterns, r.Patterns == 1 ? " " : "s", origins::Name(r.Kind), origins::PackerName(r));
        text += line;
    }
    return text;
}

// The same file, or the same path to one not made yet.
bool SamePath(const std::string& a, const std::string& b)
{
    std::error_code error, other;
    const auto x = std::filesystem::weakly_canonical(std::filesystem::absolute(a, error), error);
    const auto y = std::filesystem::weakly_canonical(std::filesystem::absolute(b, other), other);
    return platform::SameFile(a, b) || (!error && !other && x == y);
}

// --expect's pictures go over no file the run reads or writes, nor the
// run's outputs over an expected frame.
bool CheckExpect(const RomOptions& options, const std::string& state, const std::vector<std::string>& outputs,
                 const ExpectedFrames* expect)
{
    if (!expect)
        return true;
    const std::vector<std::string> inputs = expect->Inputs();
    std::vector<std::string> kept = outputs;
    kept.insert(kept.end(), {state, options.Rom});
    kept.insert(kept.end(), inputs.begin(), inputs.end());
    for (const std::string& picture : expect->Pictures())
        for (const std::string& other : kept)
            if (SamePath(picture, other)) {
                Report(picture, "--expect's picture of a difference would overwrite " + other);
                return false;
            }
    for (const std::string& output : outputs)
        for (const std::string& input : inputs)
            if (SamePath(output, input)) {
                Report(output, "would overwrite the expected frame " + input);
                return false;
            }
    return true;
}

// The console after the last frame, as a state another emulator loads.
bool SaveConsole(const machine::Replay& replay, size_t romSize, const RomOptions& options)
{
    auto moment = std::make_unique<machine::Moment>();
    replay.Snapshot(*moment);
    const std::vector<uint8_t> bytes =
        formats::WriteState(options.SaveStateFormat, *moment, {romSize, machine::IsPal(replay.ConsoleRegion())});
    std::string error;
    if (platform::WriteFileAtomically(options.SaveState, bytes, error))
        return true;
    Report(options.SaveState, error);
    return false;
}

// --symbols' list, read whole (none without it); false with error =
// "FILE: reason".
bool LoadSymbols(const std::string& path, std::vector<watch::Symbol>& symbols, std::string& error)
{
    symbols.clear();
    if (path.empty())
        return true;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (platform::ReadRegularFile(path, bytes, reason) && watch::ReadSymbols(bytes, symbols, reason))
        return true;
    error = path + ": " + reason;
    return false;
}

// Beside each "pc" and "unpacked_by" of the report, the function it lies in
// ("pc_symbol", "unpacked_by_symbol"), when symbols are given.
void NameCode(nlohmann::json& report, const std::vector<watch::Symbol>& symbols)
{
    if (symbols.empty())
        return;
    if (report.is_array()) {
        for (nlohmann::json& item : report)
            NameCode(item, symbols);
        return;
    }
    if (!report.is_object())
        return;
    nlohmann::json named = nlohmann::json::object();
    for (auto& [key, value] : report.items()) {
        if ((key == "pc" || key == "unpacked_by") && value.is_number_unsigned()) {
            const auto pc = value.get<uint32_t>();
            named[key + "_symbol"] = watch::FunctionName(symbols, watch::FunctionStart(symbols, pc));
        } else {
            NameCode(value, symbols);
        }
    }
    report.update(named);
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
    if (!options.SaveState.empty())
        names.Screens.push_back(options.SaveState);
    for (const std::string& file : options.Watch.Outputs())
        names.Screens.push_back(file);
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
    std::vector<std::string> outputs = OutputFiles(options);
    if (!options.RecordInput.empty())
        outputs.push_back(options.RecordInput);
    const std::vector<std::string> screenNames = NamesOf(options).Screens;
    std::unique_ptr<ExpectedFrames> expect;
    if (!options.Expect.empty() && screenNames.empty()) {
        Report("--expect compares the frames by the names --screen gives them: give --screen FILE.png too");
        return 1;
    }
    if (!options.Expect.empty())
        expect = std::make_unique<ExpectedFrames>(options.Expect, screenNames);
    if (!Prepare(options.Rom, state, open, rom, *opened) || !InputsStayWhole(state.Path, options, outputs) ||
        !CheckExpect(options, state.Path, outputs, expect.get()))
        return 1;
    // One PNG a frame (or one for all).
    const size_t screens = screenNames.size();
    const std::unique_ptr<machine::Replay> made = MakeReplay(rom, *opened->Moment, options);
    machine::Replay& replay = *made;
    const std::string name = IsPowerOn(state) ? options.Rom : state.Path;
    input::Movie movie;
    Recording recording;
    std::string movieError;
    if (!LoadMovie(options, state, replay, movie, movieError)) {
        Report(movieError);
        return 1;
    }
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
        const input::Held held = movie.At(static_cast<uint64_t>(n));
        replay.Hold(held);
        recording.Add(held);
        if (!ReplayImage(replay.NextFrame(), image, options.Colours)) {
            Report(name,
                   "frame " + std::to_string(n) + " shows more than 256 colours, more than a palette image holds");
            return 1;
        }
        if (screens > 0 && !WritePng(image, screenNames[std::min(static_cast<size_t>(n), screens) - 1]))
            return 1;
        if (expect && !expect->Check(n, image, error)) {
            Report(error);
            return 1;
        }
        if (!options.Gif.empty() && !gif.Add(image, error)) {
            DiscardGif(gifFile, options.Gif, error);
            return 1;
        }
    }
    WarnReplay(replay, name);
    if (!EndWatching(watching))
        return 1;
    if (!options.Gif.empty() && !gif.Finish(error)) {
        DiscardGif(gifFile, options.Gif, error);
        return 1;
    }
    if (!options.Gif.empty() && !gifFile.Commit(error)) {
        Report(options.Gif, error);
        return 1;
    }
    if (!options.SaveState.empty() && !SaveConsole(replay, rom.size(), options))
        return 1;
    if (!recording.Save(options.RecordInput))
        return 1;
    return expect ? expect->Finish() : 0;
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
            !InputsStayWhole(source.Path, options, options.Watch.Outputs())) {
            status = 1;
            continue;
        }
        origins::Tracker tracker(rom.size());
        const std::unique_ptr<machine::Replay> made = MakeReplay(rom, *opened->Moment, options, &tracker);
        machine::Replay& replay = *made;
        input::Movie movie;
        if (!LoadMovie(options, source, replay, movie, error)) {
            Report(error);
            return 1;
        }
        Watching watching;
        if (!StartWatching(replay, options.Watch, watching))
            return 1;
        replay.Hold(movie.At(1));
        replay.NextFrame();
        WarnReplay(replay, IsPowerOn(source) ? options.Rom : source.Path);
        if (!EndWatching(watching))
            return 1;
        const ReplaySummary replayed = Summarise(replay, 1);
        const std::vector<origins::GraphicsRange> graphics = origins::RomGraphics(tracker, replay.Chip(), rom);
        if (json) {
            nlohmann::json info = rip::InfoJson(*opened->Chip, opened->Facts);
            info["rom"] = RomJson(options.Rom, rom.size(), header);
            info["replay"] = ReplayJson(replayed);
            info["rom_graphics"] = origins::GraphicsJson(graphics);
            reports.push_back(info);
        } else {
            std::fputs((rip::InfoText(*opened->Chip, opened->Facts) + RomText(options.Rom, rom.size(), header) +
                        ReplayText(replayed) + GraphicsText(graphics))
                           .c_str(),
                       stdout);
        }
    }
    // One state: its report; several: an array of those read, [] when none was.
    if (json && (states.size() > 1 || !reports.empty()))
        std::fputs(((states.size() == 1 ? reports[0] : reports).dump(2) + "\n").c_str(), stdout);
    return status;
}

// The raster table as --lines writes it (one frame) and as a picture.
bool WriteLines(int frame, std::span<const watch::LineRow> rows, const vdp::ColourRamp& colours,
                const std::string& jsonPath, const std::string& picturePath)
{
    std::string text;
    watch::LinesFile json([&text](std::string_view part) {
        text += part;
        return true;
    });
    json.Frame(frame, rows);
    json.Finish();
    std::string error;
    if (!platform::WriteFileAtomically(jsonPath, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error)) {
        Report(jsonPath, error);
        return false;
    }
    std::vector<uint8_t> png;
    if (!picture::EncodePng(watch::LinesPicture(rows, colours), png, error) ||
        !platform::WriteFileAtomically(picturePath, png, error)) {
        Report(picturePath, error);
        return false;
    }
    return true;
}

int RunRomExport(const formats::StateSource& state, const std::string& folder, const rip::ExportOptions& kit,
                 const formats::OpenOptions& open, const RomOptions& options)
{
    std::vector<uint8_t> rom;
    auto opened = std::make_unique<formats::OpenedState>();
    if (!Prepare(options.Rom, state, open, rom, *opened))
        return 1;
    const std::string originsPath = folder + "/" + OriginsFile, sheetPath = folder + "/" + OriginSheetFile;
    const std::string linesPath = folder + "/" + LinesFile, picturePath = folder + "/" + LinesPictureFile;
    std::vector<std::string> outputs{originsPath, sheetPath, linesPath, picturePath};
    for (const std::string& file : rip::OutputFiles(kit))
        outputs.push_back(folder + "/" + file);
    if (!InputsStayWhole(state.Path, options, outputs))
        return 1;
    std::vector<watch::Symbol> symbols;
    std::string symbolError;
    if (!LoadSymbols(options.Watch.Symbols, symbols, symbolError)) {
        Report(symbolError);
        return 1;
    }
    origins::Tracker tracker(rom.size());
    const std::unique_ptr<machine::Replay> made = MakeReplay(rom, *opened->Moment, options, &tracker);
    machine::Replay& replay = *made;
    input::Movie movie;
    std::string movieError;
    if (!LoadMovie(options, state, replay, movie, movieError)) {
        Report(movieError);
        return 1;
    }
    // The raster table of the last frame.
    int lastFrame = 0;
    std::vector<watch::LineRow> rows;
    watch::LineTable table([&](int frame, std::span<const watch::LineRow> taken) {
        lastFrame = frame;
        rows.assign(taken.begin(), taken.end());
    });
    replay.Watch(&table);
    for (int frame = 1; frame <= options.Frames; ++frame) {
        replay.Hold(movie.At(static_cast<uint64_t>(frame)));
        replay.NextFrame();
    }
    replay.Watch(nullptr);
    WarnReplay(replay, IsPowerOn(state) ? options.Rom : state.Path);
    std::string error;
    if (!rip::ExportState(replay.Chip(), opened->Facts, folder, kit, error)) {
        Report(error);
        return 1;
    }
    if (!WriteLines(lastFrame, rows, kit.Colours, linesPath, picturePath))
        return 1;
    const std::vector<origins::GraphicsRange> graphics = origins::RomGraphics(tracker, replay.Chip(), rom);
    const origins::Sheet sheet = origins::OriginSheet(graphics, tracker, replay.Chip(), rom);
    std::vector<uint8_t> png;
    if (!picture::EncodePng(sheet.Image, png, error) || !platform::WriteFileAtomically(sheetPath, png, error)) {
        Report(sheetPath, error);
        return 1;
    }
    nlohmann::json report = origins::OriginsJson(tracker, replay.Chip(), rom);
    report["frames"] = options.Frames;
    report["sheet"] = origins::SheetJson(sheet, graphics);
    NameCode(report, symbols);
    const std::string text = report.dump(1) + "\n";
    if (!platform::WriteFileAtomically(originsPath, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                       error)) {
        Report(originsPath, error);
        return 1;
    }
    return 0;
}

std::unique_ptr<Session> Session::Open(const formats::StateSource& state, const formats::OpenOptions& open,
                                       const RomOptions& options, std::string& error)
{
    std::unique_ptr<Session> session(new Session);
    RomHeader header;
    session->state_ = std::make_unique<formats::OpenedState>();
    if (!LoadRom(options.Rom, session->rom_, header, error) ||
        !OpenMoment(state, open, options.Rom, session->rom_, *session->state_, error))
        return nullptr;
    session->origins_ = std::make_unique<origins::Tracker>(session->rom_.size());
    session->replay_ = MakeReplay(session->rom_, *session->state_->Moment, options, session->origins_.get());
    if (!LoadMovie(options, state, *session->replay_, session->movie_, error))
        return nullptr;
    std::vector<watch::Symbol> symbols;
    if (!LoadSymbols(options.Watch.Symbols, symbols, error))
        return nullptr;
    session->StartRecording(std::move(symbols));
    return session;
}

// Every frame is recorded as it runs: the explorer shows the last.
void Session::StartRecording(std::vector<watch::Symbol> symbols)
{
    recorder_ = std::make_unique<watch::Recorder>([this](const machine::Where&, std::span<const watch::Event> events) {
        record_.PreviousEvents = std::move(record_.Events);
        record_.Events.assign(events.begin(), events.end());
    });
    lines_ = std::make_unique<watch::LineTable>([this](int frame, std::span<const watch::LineRow> rows) {
        record_.Frame = frame;
        record_.Lines.assign(rows.begin(), rows.end());
    });
    profiler_ = std::make_unique<watch::Profiler>(
        std::move(symbols), [this](const watch::FrameProfile& frame) { record_.Profile = frame; });
    fan_.Add(recorder_.get());
    fan_.Add(lines_.get());
    fan_.Add(profiler_.get());
    replay_->Watch(fan_.Door());
}

const machine::ReplayFrame& Session::Step()
{
    ++frame_;
    replay_->Hold(movie_.At(static_cast<uint64_t>(frame_)));
    return replay_->NextFrame();
}

}  // namespace replay
