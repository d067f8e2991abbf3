// The watchers a replay's command asks for (--events, --trace, --lines,
// --profile with --symbols), each writing its JSON file as the frames run.
#pragma once

#include "platform/Files.h"
#include "watch/Watch.h"

#include <memory>
#include <string>
#include <vector>

namespace replay {

struct WatchOptions {
    std::string Events;   // --events FILE.json
    std::string Trace;    // --trace FILE.json
    std::string Lines;    // --lines FILE.json
    std::string Profile;  // --profile FILE.json
    std::string Folded;   // --profile-folded FILE: call paths for flame graphs
    std::string Symbols;  // --symbols FILE: nm-style list or ELF
    bool Any() const
    {
        return !Events.empty() || !Trace.empty() || !Lines.empty() || !Profile.empty() || !Folded.empty() ||
               !Symbols.empty();
    }
    // The files written, for the check that none replaces an input.
    std::vector<std::string> Outputs() const;
};

class Watching {
public:
    Watching();
    ~Watching();
    // Reads the symbols and opens the files asked for; false with error =
    // "PATH: reason".
    bool Open(const WatchOptions& options, bool pal, std::string& error);
    // The watcher to hand the replay: null when nothing is asked.
    machine::Watcher* Door() { return fan_.Door(); }
    // Ends each file and puts it in place; false with error when one failed
    // (none is left half written).
    bool Finish(std::string& error);

private:
    struct Output;
    Output& Add(const std::string& path, std::string& error, bool& ok);
    watch::Fan fan_;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::unique_ptr<watch::Recorder> recorder_;
    std::unique_ptr<watch::EventsFile> events_;
    std::unique_ptr<watch::TraceFile> trace_;
    std::unique_ptr<watch::LineTable> lines_;
    std::unique_ptr<watch::LinesFile> linesFile_;
    std::unique_ptr<watch::Profiler> profiler_;
    std::unique_ptr<watch::ProfileFile> profileFile_;
    std::unique_ptr<watch::CallStacks> stacks_;
    watch::Sink foldedSink_;
};

}  // namespace replay
