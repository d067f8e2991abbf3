// The packing formats' decoders over ROM bytes. The first byte picks the
// format; the rest is the stream. A decoder must stay inside its input,
// stop at its limit and keep what out held before; the guess must name a
// format for what a decoder gave.
#include "origins/Packers.h"

#include <cstdlib>
#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const origins::Packer packer = origins::GuessOrder[data[0] % std::size(origins::GuessOrder)];
    const std::span<const uint8_t> stream(data + 1, size - 1);
    constexpr size_t Limit = 0x4000;
    std::vector<uint8_t> out = {0xA5};
    origins::Unpack(packer, stream, Limit, out);
    if (out.size() > Limit + 1 || out[0] != 0xA5)
        std::abort();
    // A stream that unpacked to 33 bytes or more is one the guess must name
    // (the decoder it went through gives those bytes again).
    if (out.size() > 33) {
        const origins::Landed landed{{std::vector<uint8_t>(out.begin() + 1, out.begin() + 33)}, 1};
        if (origins::GuessPacker(stream, 0, landed, 0) == origins::Packer::Unknown)
            std::abort();
    }
    return 0;
}
