// The rip kit: every picture, map, palette and table one save state holds,
// written into a folder, and the --info report.
#pragma once

#include "state/OpenState.h"
#include "vdp/Colour.h"
#include "vdp/State.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace rip {

struct ExportOptions {
    std::vector<std::string> Only;  // output groups (see OutputGroups); empty = all
    bool HasKey = false;            // pattern pixel 0 opaque in this colour instead of transparent
    uint8_t KeyR = 0, KeyG = 0, KeyB = 0;
    int Workers = 1;                            // threads that write one state's files
    vdp::ColourRamp Colours = vdp::LinearRamp;  // the colour table of every palette written
};

// The names --only takes, in the order they are written.
const std::vector<std::string>& OutputGroups();
bool IsOutputGroup(const std::string& name);

// --only LIST (groups split by commas) and --key RRGGBB (hex); false on a bad value.
bool ParseOnly(const std::string& list, ExportOptions& options);
bool ParseKey(const std::string& text, ExportOptions& options);
// --colours NAME: a table of vdp::ColourTables() by name, or 15 numbers
// 0-255 split by commas, each above the one before; false otherwise.
bool ParseColours(const std::string& text, vdp::ColourRamp& ramp);

// The files ExportState writes for these options, relative to the folder.
std::vector<std::string> OutputFiles(const ExportOptions& options);

// Where the kit's files go: each written whole beside the others.
class FileSink {
public:
    virtual ~FileSink() = default;
    virtual bool MakeFolder(const std::string& folder, std::string& error) = 0;
    // May be called from several workers at once.
    virtual bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error) = 0;
};

// Files on disk: the folder and its parents made, each file replaced whole.
class DiskSink final : public FileSink {
public:
    bool MakeFolder(const std::string& folder, std::string& error) override;
    bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error) override;
};

// Files kept in memory, by path.
class MemorySink final : public FileSink {
public:
    bool MakeFolder(const std::string&, std::string&) override { return true; }
    bool Write(const std::string& path, std::span<const uint8_t> bytes, std::string& error) override;
    std::map<std::string, std::vector<uint8_t>> Files;

private:
    std::mutex Guard;
};

// Writes the rip kit of one state into folder (created if missing), on disk
// or into sink. false with error = "FILE: reason".
// Refuses, before writing anything, when an output is the same file as facts.Path.
bool ExportState(const vdp::VdpState& state, const formats::StateFacts& facts, const std::string& folder,
                 const ExportOptions& options, std::string& error);
bool ExportState(const vdp::VdpState& state, const formats::StateFacts& facts, const std::string& folder,
                 const ExportOptions& options, FileSink& sink, std::string& error);

nlohmann::json InfoJson(const vdp::VdpState& state, const formats::StateFacts& facts);  // the --info --json report
std::string InfoText(const vdp::VdpState& state, const formats::StateFacts& facts);     // the --info report

// --export DIR: one state into DIR, several into DIR/NAME/ (NAME the file's
// name, NAME-2... when taken), one worker per core, each state opened with
// open. Failures are reported as "vistrel: PATH: reason" on stderr and the
// others go on. 0, or 1 when any failed.
int RunExport(const std::vector<formats::StateSource>& states, const std::string& folder, const ExportOptions& options,
              const formats::OpenOptions& open);
// --info [--json]: the report of each state on stdout.
int RunInfo(const std::vector<formats::StateSource>& states, bool json, const formats::OpenOptions& open);
// --screen FILE.png: the frame of one state as ScreenImage draws it, in
// colours. Refused when the PNG would replace the state; failures as RunExport's.
int RunScreen(const formats::StateSource& state, const std::string& png, const formats::OpenOptions& open,
              const vdp::ColourRamp& colours);

}  // namespace rip
