// Gens .gmv: a 64-byte header, then 3 bytes a frame till the file's end.
//   0x00 "Gens Movie TEST" and a version character ('9', 'A', ...)
//   0x10 rerecord count (32 bits, little-endian)
//   0x14, 0x15 pad 1's and pad 2's kind: '3' or '6'
//   0x16 flags (version A on; 0 before): bit 7 50 frames a second (PAL),
//        bit 6 starts from a savestate, bit 5 a 3-player movie
//   0x18 the movie's name (40 bytes, zero-ended)
// A frame: pad 1, pad 2, then X/Y/Z/Mode of both (the third pad instead in a
// 3-player movie), each bit 1 = released:
//   pad bytes: bit 0 Up, 1 Down, 2 Left, 3 Right, 4 A, 5 B, 6 C, 7 Start
//   extras: bit 0 pad 1 X, 1 Y, 2 Z, 3 Mode, bits 4-7 the same for pad 2
#include "input/Input.h"
#include "text/Hex.h"

#include <cstdio>

namespace input {

namespace {

constexpr size_t HeaderBytes = 64;
constexpr size_t FrameBytes = 3;
constexpr std::string_view Signature = "Gens Movie TEST";

constexpr Buttons PadBits[8] = {Up, Down, Left, Right, A, B, C, Start};
constexpr Buttons ExtraBits[4] = {X, Y, Z, Mode};

Buttons Pressed(uint8_t released, const Buttons* bits, int count, int shift = 0)
{
    Buttons held = 0;
    for (int i = 0; i < count; ++i)
        if (!(released & (1 << (i + shift))))
            held |= bits[i];
    return held;
}

bool Fail(std::string& error, const std::string& name, size_t byte, const std::string& what)
{
    error = name + ": byte " + std::to_string(byte) + ": " + what;
    return false;
}

}  // namespace

bool ReadGmv(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
             const MovieLimits& limits)
{
    movie = Movie{};
    if (bytes.size() < HeaderBytes)
        return Fail(error, name, bytes.size(), "the file ends inside the 64-byte Gens movie header");
    for (size_t i = 0; i < Signature.size(); ++i)
        if (bytes[i] != static_cast<uint8_t>(Signature[i]))
            return Fail(error, name, i, "not a Gens movie (no \"Gens Movie TEST\" signature)");
    const uint8_t version = bytes[15];
    if (!(version == '9' || (version >= 'A' && version <= 'Z')))
        return Fail(error, name, 15, "Gens movie version " + text::Hex(version, 2) + " is not known ('9' or a letter)");
    for (int pad = 0; pad < 2; ++pad) {
        const uint8_t kind = bytes[0x14 + pad];
        if (kind != '3' && kind != '6')
            return Fail(error, name, 0x14 + pad,
                        "pad " + std::to_string(pad + 1) + "'s kind " + text::Hex(kind, 2) + " is not '3' or '6'");
        movie.Kinds[pad] = kind == '6' ? PadKind::SixButton : PadKind::ThreeButton;
    }
    const uint8_t flags = bytes[0x16];
    movie.Pal = flags & 0x80;
    movie.FromSavestate = flags & 0x40;
    const bool threePlayers = flags & 0x20;  // the third byte is pad 3's, which no port here holds

    const size_t data = bytes.size() - HeaderBytes;
    if (data % FrameBytes)
        return Fail(error, name, bytes.size() - data % FrameBytes,
                    "the last frame is cut short (" + std::to_string(data % FrameBytes) + " of 3 bytes)");
    if (data / FrameBytes > limits.MaxFrames)
        return Fail(error, name, HeaderBytes + limits.MaxFrames * FrameBytes,
                    "more than " + std::to_string(limits.MaxFrames) + " frames");
    movie.Frames.resize(data / FrameBytes);
    for (size_t frame = 0; frame < movie.Frames.size(); ++frame) {
        const uint8_t* at = bytes.data() + HeaderBytes + frame * FrameBytes;
        Held& held = movie.Frames[frame];
        const uint8_t extras = threePlayers ? 0xFF : at[2];
        held.Pads[0] = Pressed(at[0], PadBits, 8) | Pressed(extras, ExtraBits, 4);
        held.Pads[1] = Pressed(at[1], PadBits, 8) | Pressed(extras, ExtraBits, 4, 4);
    }
    return true;
}

}  // namespace input
