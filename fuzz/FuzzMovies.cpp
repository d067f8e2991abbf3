// The movie readers, and the pad. The first byte picks what the rest goes to:
//   0 the door that chooses by content   1 the .bk2 reader   2 the .gmv reader
//   3 the text form   4 the pad: each byte pair a write or read at a clock
// A movie read must be within the limits and come back equal through the
// text form.
#include "input/Input.h"

#include <cstdlib>
#include <string>

namespace {

const input::MovieLimits Limits{.MaxFrames = 1 << 18, .MaxInputLogBytes = 8 << 20, .MaxLineBytes = 4096};

void Check(bool read, const input::Movie& movie, const std::string& error)
{
    if (!read) {
        if (error.rfind("fuzz: ", 0) != 0 || !movie.Frames.empty())
            std::abort();
        return;
    }
    if (movie.Frames.size() > Limits.MaxFrames || movie.Platform != "GEN")
        std::abort();
    for (const input::Held& held : movie.Frames)
        if ((held.Pads[0] | held.Pads[1]) & ~input::AllButtons)
            std::abort();
    input::Movie back;
    std::string why;
    if (!input::ReadTextMovie(input::WriteTextMovie(movie), "fuzz", back, why, Limits) || !(back == movie))
        std::abort();
}

// Pairs of bytes: the first's low 2 bits pick data write, control write, a
// read or new buttons; its high bits and the second byte advance the clock.
void DrivePad(std::span<const uint8_t> bytes)
{
    input::Pad pads[] = {input::Pad(input::PadKind::ThreeButton), input::Pad(input::PadKind::SixButton, 500)};
    uint8_t written = 0;  // the data register, 0 at power-on
    uint64_t clock = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        clock += (bytes[i] >> 2) * 16u;
        const uint8_t value = bytes[i + 1];
        if ((bytes[i] & 3) == 0)
            written = value;
        for (input::Pad& pad : pads) {
            switch (bytes[i] & 3) {
            case 0: pad.WriteData(value, clock); break;
            case 1: pad.WriteControl(value, clock); break;
            case 2:
                // Bit 7 and the pins set as outputs read the data register.
                if ((pad.ReadData(clock) ^ written) & (0x80 | pad.ReadControl()))
                    std::abort();
                break;
            default: pad.Hold(static_cast<input::Buttons>(value * 17));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    input::Movie movie;
    std::string error;
    switch (data[0] % 5) {
    case 0: Check(input::ReadMovie(rest, "fuzz", movie, error, nullptr, Limits), movie, error); break;
    case 1: Check(input::ReadBk2(rest, "fuzz", movie, error, Limits), movie, error); break;
    case 2: Check(input::ReadGmv(rest, "fuzz", movie, error, Limits), movie, error); break;
    case 3: {
        const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
        Check(input::ReadTextMovie(text, "fuzz", movie, error, Limits), movie, error);
        break;
    }
    default: DrivePad(rest);
    }
    return 0;
}
