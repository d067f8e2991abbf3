/*
 * Builds the watchers a replay asks for and writes their output through atomic file writers. Open
 * reads the symbols, opens one Output per requested path and registers each watcher with fan_,
 * whose Door is handed to the replay. Finish must follow the run to end every file and commit them
 * together. Events and trace share one Recorder, and the folded stacks and the profiler each take
 * the symbols.
 */
#include "replay/Watching.h"

namespace replay {

// Symbols is read, not written, so it is left out, and an empty path means the file is not asked
// for.
std::vector<std::string> WatchOptions::Outputs() const
{
    std::vector<std::string> files;
    for (const std::string* f : {&Events, &Trace, &Lines, &Profile, &Folded})
        if (!f->empty())
            files.push_back(*f);
    return files;
}

// Each Output is held through a unique_ptr in outputs_, so the this that Sink captures stays valid
// as the vector grows.
struct Watching::Output {
    std::string Path;
    platform::AtomicFileWriter File;
    watch::Sink Sink()
    {
        return [this](std::string_view text) {
            return File.Write({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        };
    }
};

Watching::Watching() = default;
Watching::~Watching() = default;

// An Output is added even after a failure, so every watcher still gets a sink. Once ok is false,
// later files are not opened, so error keeps the first failure.
Watching::Output& Watching::Add(const std::string& path, std::string& error, bool& ok)
{
    outputs_.push_back(std::make_unique<Output>());
    Output& out = *outputs_.back();
    out.Path = path;
    std::string reason;
    if (ok && !out.File.Open(path, reason)) {
        error = path + ": " + reason;
        ok = false;
    }
    return out;
}

bool Watching::Open(const WatchOptions& options, bool pal, std::string& error)
{
    bool ok = true;
    if (!options.Symbols.empty() && options.Profile.empty() && options.Folded.empty()) {
        error = options.Symbols + ": --symbols names the functions of --profile, which is not given";
        return false;
    }
    std::vector<watch::Symbol> symbols;
    if (!options.Symbols.empty()) {
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!platform::ReadRegularFile(options.Symbols, bytes, reason) || !watch::ReadSymbols(bytes, symbols, reason)) {
            error = options.Symbols + ": " + reason;
            return false;
        }
    }
    if (!options.Events.empty())
        events_ = std::make_unique<watch::EventsFile>(Add(options.Events, error, ok).Sink());
    if (!options.Trace.empty())
        trace_ = std::make_unique<watch::TraceFile>(Add(options.Trace, error, ok).Sink(),
                                                    static_cast<double>(machine::MasterClock(pal)));
    // One Recorder serves both files: each frame's events go to whichever of the two is open.
    if (events_ || trace_) {
        recorder_ =
            std::make_unique<watch::Recorder>([this](const machine::Where& end, std::span<const watch::Event> events) {
                if (events_)
                    events_->Frame(end, events);
                if (trace_)
                    trace_->Frame(end, events);
            });
        fan_.Add(recorder_.get());
    }
    if (!options.Lines.empty()) {
        linesFile_ = std::make_unique<watch::LinesFile>(Add(options.Lines, error, ok).Sink());
        lines_ = std::make_unique<watch::LineTable>(
            [this](int frame, std::span<const watch::LineRow> rows) { linesFile_->Frame(frame, rows); });
        fan_.Add(lines_.get());
    }
    // This must come before Profile, because the CallStacks copy the symbols that the profiler
    // then takes by move.
    if (!options.Folded.empty()) {
        foldedSink_ = Add(options.Folded, error, ok).Sink();
        stacks_ = std::make_unique<watch::CallStacks>(symbols);
        fan_.Add(stacks_.get());
    }
    if (!options.Profile.empty()) {
        Output& out = Add(options.Profile, error, ok);
        profiler_ = std::make_unique<watch::Profiler>(
            std::move(symbols), [this](const watch::FrameProfile& frame) { profileFile_->Frame(frame); });
        // Made after the profiler it reads; the profiler's callback reaches profileFile_ through
        // this when it runs.
        profileFile_ = std::make_unique<watch::ProfileFile>(out.Sink(), *profiler_);
        fan_.Add(profiler_.get());
    }
    return ok;
}

bool Watching::Finish(std::string& error)
{
    bool good = true;
    // Each Finish is called before the &&, so every file is ended even after one fails.
    if (events_)
        good = events_->Finish() && good;
    if (trace_)
        good = trace_->Finish() && good;
    if (linesFile_)
        good = linesFile_->Finish() && good;
    if (profileFile_)
        good = profileFile_->Finish() && good;
    if (stacks_)
        good = foldedSink_(stacks_->Folded()) && good;
    // A write that failed: its reason, and no file is put in place.
    for (auto& output : outputs_) {
        std::string reason;
        // Only the first bad file's reason is kept, and its Commit is called here to learn that
        // reason.
        if (!output->File.Good() && error.empty()) {
            output->File.Commit(reason);
            error = output->Path + ": " + (reason.empty() ? "could not be written" : reason);
        }
    }
    if (!good || !error.empty()) {
        // Any failure drops every output without committing it.
        outputs_.clear();
        return false;
    }
    for (auto& output : outputs_) {
        std::string reason;
        if (!output->File.Commit(reason)) {
            error = output->Path + ": " + reason;
            return false;
        }
    }
    return true;
}

}  // namespace replay
