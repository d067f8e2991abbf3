// The rip kit: every picture, map, palette and table one save state holds,
// written into a folder, and the --info report.
#pragma once

#include "vdp/State.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct ExportOptions {
    std::vector<std::string> Only;  // output groups (see OutputGroups); empty = all
    bool HasKey = false;            // pattern pixel 0 opaque in this colour instead of transparent
    uint8_t KeyR = 0, KeyG = 0, KeyB = 0;
    int Workers = 1;                // threads that write one state's files
};

// What the loader knows of the file beyond the chip's state.
struct StateFacts {
    std::string Path;
    uint64_t FileSize = 0;
    std::string Format = "Genecyst";
    std::string Version;
    std::string Details;             // the format's own details: signature form, compression, ...
    std::string Moment;              // where in the frame the state was taken ("" if unknown)
    bool Complete = true;
    bool RegistersWhole = true, CramWhole = true, VsramWhole = true, VramWhole = true;
    std::string Signature;           // the file's first bytes, as InfoText shows them
    int Byte50 = -1, Byte51 = -1;    // bytes 0x50 and 0x51, -1 past the end
    std::string VsramOrder = "low";  // VSRAM words in the file: "low" byte first or "high"
    bool VsramOrderDetected = false; // chosen by looking at the values (--vsram-order auto)
    std::vector<std::string> Warnings;
};

// The names --only takes, in the order they are written.
const std::vector<std::string>& OutputGroups();
bool IsOutputGroup(const std::string& name);

// --only LIST (groups split by commas) and --key RRGGBB (hex); false on a bad value.
bool ParseOnly(const std::string& list, ExportOptions& options);
bool ParseKey(const std::string& text, ExportOptions& options);

// A file's first bytes as --info names its signature: "GST" and the bytes
// after it in hex (the forms seen differ there), or "none".
std::string SignatureText(std::span<const uint8_t> head);

// The files ExportState writes for these options, relative to the folder.
std::vector<std::string> OutputFiles(const ExportOptions& options);

// Writes the rip kit of one state into folder (created if missing). false with error = "FILE: reason".
// Refuses, before writing anything, when an output is the same file as facts.Path.
bool ExportState(const vdp::VdpState& state, const StateFacts& facts, const std::string& folder,
                 const ExportOptions& options, std::string& error);

nlohmann::json InfoJson(const vdp::VdpState& state, const StateFacts& facts);  // the --info --json report
std::string InfoText(const vdp::VdpState& state, const StateFacts& facts);    // the --info report

// Reads one save state; false with a reason.
using StateLoader = std::function<bool(const std::string& path, vdp::VdpState& state, StateFacts& facts,
                                       std::string& error)>;

// --export DIR: one state into DIR, several into DIR/NAME/ (NAME the file's
// name, NAME-2... when taken), one worker per core. Failures are reported as
// "vistrel: PATH: reason" on stderr and the others go on. 0, or 1 when any failed.
int RunExport(const std::vector<std::string>& states, const std::string& folder, const ExportOptions& options,
              const StateLoader& load);
// --info [--json]: the report of each state on stdout.
int RunInfo(const std::vector<std::string>& states, bool json, const StateLoader& load);
