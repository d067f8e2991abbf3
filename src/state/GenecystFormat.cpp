// The Genecyst layout (Gens, Kega Fusion, DGen, BlastEm .gst, Gens/GS 7): the
// regions at fixed offsets, VRAM words high byte first, CRAM and VSRAM as the
// writer left them (low byte first from every current writer).
#include "state/FormatParts.h"

#include <algorithm>

namespace formats {
namespace {

constexpr size_t VersionAt = 0x50, EmulatorAt = 0x51;
// Gens/GS version 7 follows the regions with a block of its own from 0x2247C
// (YM2612, PSG, Z80, 68000, controllers, ...), 0x11ED2 bytes long.
constexpr size_t GensGs7Size = 0x2247C + 0x11ED2;
constexpr uint8_t DgenEmulator = 9;
// The layout does not say when it was taken; its writers save at the start of
// the vertical blank.
constexpr const char* Moment = "start of V-blank (line 224, the V-interrupt not yet taken)";

enum class Signature { None, Current, Original };

Signature SignatureOf(Bytes bytes)
{
    if (!StartsWith(bytes, "GST"))
        return Signature::None;
    if (bytes.size() >= 5 && bytes[3] == 0x40 && bytes[4] == 0xE0)
        return Signature::Current;  // Gens, BlastEm, DGen
    if (bytes.size() >= 8 && bytes[6] == 0xE0 && bytes[7] == 0x40)
        return Signature::Original;  // Genecyst itself, old DGen
    return Signature::None;
}

// One entry per file byte from offset on, -1 past the end; false if any is.
bool Fill(Bytes bytes, std::span<int32_t> destination, size_t offset)
{
    const size_t available = offset < bytes.size() ? std::min(bytes.size() - offset, destination.size()) : 0;
    for (size_t i = 0; i < available; ++i)
        destination[i] = bytes[offset + i];
    std::fill(destination.begin() + static_cast<std::ptrdiff_t>(available), destination.end(), -1);
    return available == destination.size();
}

void FillRegions(Bytes bytes, LoadedState& out)
{
    out.Regions.Registers = Fill(bytes, out.Image.VdpRegisters, RegistersOffset);
    out.Regions.Cram = Fill(bytes, out.Image.Cram, CramOffset);
    out.Regions.Vsram = Fill(bytes, out.Image.Vsram, VsramOffset);
    out.Regions.Vram = Fill(bytes, out.Image.Vram, VramOffset);
    out.Complete = out.Regions.Registers && out.Regions.Cram && out.Regions.Vsram && out.Regions.Vram;
    out.FileSize = bytes.size();
}

}  // namespace

bool IsGenecystSigned(Bytes bytes) { return SignatureOf(bytes) != Signature::None; }

void LoadFixedOffsets(Bytes bytes, LoadedState& out)
{
    FillRegions(bytes, out);
    out.Info.Format = StateFormat::Unrecognised;
    out.Info.FormatName = "unrecognised (read as the Genecyst layout)";
    out.Info.Moment = Moment;
}

bool LoadGenecyst(Bytes bytes, LoadedState& out, std::string& error)
{
    const Signature signature = SignatureOf(bytes);
    const bool gensGs7 = bytes.size() > VersionAt && bytes[VersionAt] == 7;
    if (gensGs7) {
        if (!Reaches(bytes, GensGs7Size, "Gens/GS 7 state", "its version 7 block", error))
            return false;
    } else if (!Reaches(bytes, SaveStateSize, "Genecyst state", "its VRAM", error)) {
        return false;
    }
    FillRegions(bytes, out);
    const uint8_t version = bytes[VersionAt], emulator = bytes[EmulatorAt];
    StateInfo& info = out.Info;
    info.Format = gensGs7 ? StateFormat::GensGs7 : StateFormat::Genecyst;
    info.FormatName = gensGs7                         ? "Gens/GS 7"
                      : emulator == DgenEmulator      ? "Genecyst (DGen)"
                      : signature == Signature::Current ? "Genecyst (Gens)"
                                                      : "Genecyst (original layout)";
    info.Version = "version byte " + std::to_string(version);
    info.Moment = Moment;
    info.Details = std::string(signature == Signature::Current ? "signature GST 40 E0 at bytes 3-4"
                                                               : "signature GST, E0 40 at bytes 6-7") +
                   "; byte 0x50 = " + Hex(version, 2) + ", byte 0x51 = " + Hex(emulator, 2);
    return true;
}

}  // namespace formats
