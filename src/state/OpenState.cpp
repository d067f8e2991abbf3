// Opening a state: its bytes read, its format's loader, the VSRAM byte order
// of the Genecyst layout, and the facts of the file.
#include "state/OpenState.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace formats {

namespace {

const char* OrderName(VsramOrder order) { return order == VsramOrder::High ? "high" : "low"; }

// The Genecyst layout holds VSRAM in either byte order; the other formats'
// loaders put it low byte first.
void SettleVsramOrder(LoadedState& loaded, VsramOrder order, StateFacts& facts)
{
    if (!loaded.VsramOrderOpen)
        return;
    facts.VsramOrder = OrderName(ApplyVsramOrder(loaded, order));
    facts.VsramOrderDetected = order == VsramOrder::Auto;
    const size_t whole = std::min(loaded.VsramWordsRead, loaded.Chip.Vsram.size());
    if (DetectVsramOrder(std::span(loaded.Chip.Vsram).first(whole)) == VsramOrder::High)
        facts.Warnings.push_back("VSRAM values look byte-swapped: read the other way round, more of them fit 11 bits"
                                 " (--vsram-order)");
}

void SetFacts(const LoadedState& loaded, std::span<const uint8_t> bytes, StateFacts& facts)
{
    facts.FileSize = loaded.FileSize;
    facts.Format = loaded.Info.FormatName;
    facts.Version = loaded.Info.Version;
    facts.Details = loaded.Info.Details;
    facts.Moment = loaded.Info.Moment;
    facts.Complete = loaded.Complete;
    facts.RegistersWhole = loaded.Regions.Registers;
    facts.CramWhole = loaded.Regions.Cram;
    facts.VsramWhole = loaded.Regions.Vsram;
    facts.VramWhole = loaded.Regions.Vram;
    facts.Signature = SignatureText(bytes.first(std::min<size_t>(bytes.size(), 8)));
    facts.Byte50 = bytes.size() > 0x50 ? bytes[0x50] : -1;
    facts.Byte51 = bytes.size() > 0x51 ? bytes[0x51] : -1;
}

bool OpenRawDumps(const RawDumpPaths& dumps, LoadedState& loaded, std::string& error)
{
    std::vector<uint8_t> vram, cram, vsram, registers;
    const auto read = [&](const std::string& file, std::vector<uint8_t>& into) {
        if (ReadStateFile(file, into, error))
            return true;
        if (file != dumps.Vram)
            error = file + ": " + error;
        return false;
    };
    const bool withRegisters = !dumps.Registers.empty();
    if (!read(dumps.Vram, vram) || !read(dumps.Cram, cram) || !read(dumps.Vsram, vsram) ||
        (withRegisters && !read(dumps.Registers, registers)))
        return false;
    const std::span<const uint8_t> registerBytes(registers);
    return LoadRawDumps(vram, cram, vsram, withRegisters ? &registerBytes : nullptr, loaded, error);
}

// The moment: the chip as loaded, and the 68000 part from the state's own
// bytes or a wrapped state's inner bytes. A file read at the Genecyst
// layout's fixed offsets is read as one.
void ReadCpu(const LoadedState& loaded, std::span<const uint8_t> bytes, OpenedState& out)
{
    const bool wrapped = !loaded.Inner.empty();
    StateFormat format = wrapped ? loaded.InnerFormat : loaded.Info.Format;
    if (format == StateFormat::Unrecognised)
        format = StateFormat::Genecyst;
    auto moment = std::make_unique<machine::Moment>();
    out.CpuResult =
        formats::ReadCpuPart(format, wrapped ? std::span<const uint8_t>(loaded.Inner) : bytes, *moment, out.CpuError);
    if (out.CpuResult != formats::CpuPartResult::Ok)
        return;
    moment->Chip = *out.Chip;
    out.Moment = std::move(moment);
}

void Finish(LoadedState& loaded, std::span<const uint8_t> bytes, OpenedState& out)
{
    SetFacts(loaded, bytes, out.Facts);
    *out.Chip = ToVdpState(loaded.Chip);
}

}  // namespace

bool OpenStateBytes(std::span<const uint8_t> bytes, const std::string& path, const OpenOptions& options,
                    OpenedState& out, std::string& error)
{
    out.Facts = StateFacts{};
    out.Facts.Path = path;
    out.Moment.reset();
    out.CpuResult = formats::CpuPartResult::NoCpuState;
    out.CpuError = "this kind of state keeps no 68000 state";
    auto loaded = std::make_unique<LoadedState>();
    loaded->KeepInner = options.Cpu;
    std::string why;
    if (!LoadStateBytes(bytes, *loaded, why)) {
        error = why;
        return false;
    }
    SettleVsramOrder(*loaded, options.Order, out.Facts);
    Finish(*loaded, bytes, out);
    if (options.Cpu)
        ReadCpu(*loaded, bytes, out);
    return true;
}

bool OpenState(const StateSource& source, const OpenOptions& options, OpenedState& out, std::string& error)
{
    if (source.IsRawDumps) {
        out.Moment.reset();
        out.CpuResult = formats::CpuPartResult::NoCpuState;
        out.CpuError = "raw dumps keep no 68000 state";
        out.Facts = StateFacts{};
        out.Facts.Path = source.Path;
        auto loaded = std::make_unique<LoadedState>();
        if (!OpenRawDumps(source.Dumps, *loaded, error))
            return false;
        Finish(*loaded, {}, out);
        return true;
    }
    std::vector<uint8_t> bytes;
    return ReadStateFile(source.Path, bytes, error) && OpenStateBytes(bytes, source.Path, options, out, error);
}

vdp::VdpState ToVdpState(const ChipMemories& chip)
{
    vdp::VdpState state = vdp::MakeState(chip.Registers, chip.Vram, chip.Cram, chip.Vsram);
    state.HasSpriteCache = chip.HasSpriteCache;
    state.SpriteCache = chip.SpriteCache;
    return state;
}

std::string SignatureText(std::span<const uint8_t> head)
{
    if (head.size() < 3 || head[0] != 'G' || head[1] != 'S' || head[2] != 'T')
        return "none";
    std::string text = "GST";
    for (size_t i = 3; i < std::min<size_t>(head.size(), 8); ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", head[i]);
        text += hex;
    }
    return text;
}

std::string CutShortWarning() { return "the file is cut short; missing bytes read as 0"; }

}  // namespace formats
