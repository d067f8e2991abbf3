// The door to a save state: one call reads a file of any format (or the raw
// dumps of the chip's memories) into the chip model, with what the file tells
// beside it. Every command, the export and the explorer open states here.
#pragma once

#include "state/CpuPart.h"
#include "state/StateFormats.h"
#include "vdp/State.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace formats {

// What the loader knows of the file beyond the chip's state.
struct StateFacts {
    std::string Path;
    uint64_t FileSize = 0;
    std::string Format = "Genecyst";
    std::string Version;
    std::string Details;  // the format's own details: signature form, compression, ...
    std::string Moment;   // where in the frame the state was taken ("" if unknown)
    bool Complete = true;
    bool RegistersWhole = true, CramWhole = true, VsramWhole = true, VramWhole = true;
    std::string Signature;            // the file's first bytes, as InfoText shows them
    int Byte50 = -1, Byte51 = -1;     // bytes 0x50 and 0x51, -1 past the end
    std::string VsramOrder = "low";   // VSRAM words in the file: "low" byte first or "high"
    bool VsramOrderDetected = false;  // chosen by looking at the values (--vsram-order auto)
    std::vector<std::string> Warnings;
};

// Raw dumps of the chip's memories, one file each (see LoadRawDumps); the
// registers are optional.
struct RawDumpPaths {
    std::string Vram, Cram, Vsram, Registers;
};

// Where a state comes from: a save-state file, or raw dumps (then Path is the
// VRAM dump, the name the state goes by).
struct StateSource {
    std::string Path;
    bool IsRawDumps = false;
    RawDumpPaths Dumps;

    static StateSource File(const std::string& path) { return {path, false, {}}; }
    static StateSource RawDumps(const RawDumpPaths& dumps) { return {dumps.Vram, true, dumps}; }
};

// How a state is read.
struct OpenOptions {
    VsramOrder Order = VsramOrder::Auto;  // of a Genecyst-layout file
    bool Cpu = false;                     // also read the 68000 part (OpenedState::Moment)
};

// An opened state: the chip's state and the facts of its file.
struct OpenedState {
    std::unique_ptr<vdp::VdpState> Chip = std::make_unique<vdp::VdpState>();
    StateFacts Facts;
    // With OpenOptions::Cpu: the console's moment, the chip's state with the
    // 68000 part the state keeps (a wrapped state's from its inner state), or
    // null with CpuError saying why not.
    std::unique_ptr<machine::Moment> Moment;
    formats::CpuPartResult CpuResult = formats::CpuPartResult::NoCpuState;
    std::string CpuError;
};

// Opens source; false with error set to the reason ("No such file or
// directory", "Genesis Plus GX state cut short at byte ...", or, for a raw
// dump other than the VRAM one, "FILE: reason").
bool OpenState(const StateSource& source, const OpenOptions& options, OpenedState& out, std::string& error);

// What every command says of a state with StateFacts::Complete false.
std::string CutShortWarning();

// As OpenState, from the bytes of a save state already in memory; path names it.
bool OpenStateBytes(std::span<const uint8_t> bytes, const std::string& path, const OpenOptions& options,
                    OpenedState& out, std::string& error);

// The chip model's state of the memories a loader read (CRAM and VSRAM masked
// as the chip keeps them).
vdp::VdpState ToVdpState(const ChipMemories& chip);

// A file's first bytes as --info names its signature: "GST" and the bytes
// after it in hex (the forms seen differ there), or "none".
std::string SignatureText(std::span<const uint8_t> head);

}  // namespace formats
