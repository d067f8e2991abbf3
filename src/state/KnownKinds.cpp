// Files of kinds this tool knows but does not read, told by their signature,
// so that the chip commands say what a file is instead of drawing noise.
#include "state/FormatParts.h"

namespace formats {
namespace {

struct Kind {
    size_t At;
    std::string_view Signature;
    const char* What;
};

constexpr Kind Kinds[] = {
    {0, "PK\x03\x04", "a zip archive: take the save state out of it first"},
    {0, "PK\x05\x06", "an empty zip archive"},
    {0, "7z\xBC\xAF\x27\x1C", "a 7-Zip archive: take the save state out of it first"},
    {0, "Rar!\x1A\x07", "a RAR archive: take the save state out of it first"},
    {0,
     "\xFD"
     "7zXZ",
     "an xz-compressed file: inflate it first"},
    {0, "\x28\xB5\x2F\xFD", "a zstd-compressed file: inflate it first"},
    {0, "\x89PNG\r\n\x1A\n", "a PNG picture, not a save state"},
    {0, "#!s9xsnp", "a Snes9x save state (Super Nintendo), not a Mega Drive one"},
    {0, "FCSX", "an FCEUX save state (NES), not a Mega Drive one"},
    {0x100, "SEGA", "a Mega Drive cartridge ROM (\"SEGA\" at byte 0x100), not a save state"},
};

}  // namespace

bool IsUnreadKind(Bytes bytes, std::string& error)
{
    if (IsMame(bytes)) {
        error = MameRefusal();
        return true;
    }
    for (const Kind& kind : Kinds)
        if (bytes.size() > kind.At && StartsWith(bytes.subspan(kind.At), kind.Signature)) {
            error = kind.What;
            return true;
        }
    return false;
}

}  // namespace formats
