// The Genecyst layout (Gens, Kega Fusion, DGen, BlastEm .gst, Gens/GS 7): the
// regions at fixed offsets, VRAM words high byte first, CRAM and VSRAM as the
// writer left them (low byte first from every current writer).
#include "state/FormatParts.h"

#include "state/GenecystLayout.h"

#include <algorithm>
#include <array>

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

// Copies the file's bytes from offset on, as many as fit; returns how many.
size_t Copy(Bytes bytes, std::span<uint8_t> destination, size_t offset)
{
    if (offset >= bytes.size())
        return 0;
    const size_t available = std::min(bytes.size() - offset, destination.size());
    std::copy_n(bytes.subspan(offset).begin(), available, destination.begin());
    return available;
}

bool Fill(Bytes bytes, std::span<uint8_t> destination, size_t offset)
{
    return Copy(bytes, destination, offset) == destination.size();
}

// CRAM and VSRAM words low byte first, as every current writer stores them;
// a byte past the end reads as 0. Returns the number of whole words read.
size_t FillWords(Bytes bytes, std::span<uint16_t> destination, size_t offset)
{
    std::array<uint8_t, 128> raw{};
    const size_t copied = Copy(bytes, std::span(raw).first(2 * destination.size()), offset);
    for (size_t i = 0; i < destination.size(); ++i)
        destination[i] = static_cast<uint16_t>(raw[2 * i + 1] << 8 | raw[2 * i]);
    return copied / 2;
}

void FillRegions(Bytes bytes, LoadedState& out)
{
    ChipMemories& chip = out.Chip;
    chip = ChipMemories{};
    out.Regions.Registers = Fill(bytes, chip.Registers, RegistersOffset);
    out.Regions.Cram = FillWords(bytes, chip.Cram, CramOffset) == chip.Cram.size();
    out.VsramWordsRead = FillWords(bytes, chip.Vsram, VsramOffset);
    out.Regions.Vsram = out.VsramWordsRead == chip.Vsram.size();
    out.Regions.Vram = Fill(bytes, chip.Vram, VramOffset);
    out.Complete = out.Regions.Registers && out.Regions.Cram && out.Regions.Vsram && out.Regions.Vram;
    out.FileSize = bytes.size();
    out.VsramOrderOpen = true;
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
    info.FormatName = gensGs7                           ? GensGs7Name
                      : emulator == DgenEmulator        ? GenecystDgenName
                      : signature == Signature::Current ? GenecystGensName
                                                        : GenecystOriginalName;
    info.Version = "version byte " + std::to_string(version);
    info.Moment = Moment;
    info.Details = std::string(signature == Signature::Current ? "signature GST 40 E0 at bytes 3-4"
                                                               : "signature GST, E0 40 at bytes 6-7") +
                   "; byte 0x50 = " + Hex(version, 2) + ", byte 0x51 = " + Hex(emulator, 2);
    return true;
}

}  // namespace formats
