// MAME save states (".sta", src/emu/save.cpp): "MAMESAVE", a format version
// byte, a flags byte (0x02: big-endian data), the system name NUL-padded in
// bytes 10-27, a signature (u32) in 28-31, then one zlib stream. Inflated, the
// body is every registered item's bytes back to back, sorted by item name,
// with no names, lengths or markers; the signature is a CRC of the names and
// sizes. Where the VDP's memories fall moves with the MAME version, the system
// and the cartridge's backup RAM, so the state is recognised and refused.
#include "state/FormatParts.h"

namespace formats {

bool IsMame(Bytes bytes) { return StartsWith(bytes, "MAMESAVE"); }

std::string MameRefusal()
{
    return "a MAME save state: its items carry no names, so the video chip's memories cannot be found in it";
}

}  // namespace formats
