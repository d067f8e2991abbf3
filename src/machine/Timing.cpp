#include "machine/Timing.h"

namespace machine {

namespace {

// The last line before the V counter jumps back, or -1 where it only wraps.
int JumpLine(bool pal, bool v30, bool mode4)
{
    if (mode4)
        return pal ? 0xF2 : 0xDA;
    if (pal)
        return v30 ? 0x10A : 0x102;
    return v30 ? -1 : 0xEA;
}

// H counts: the last before the jump, the value it jumps to, and where the
// H-interrupt stands.
struct HCounts {
    int Last, JumpTo, AtLineStart;
};
constexpr HCounts H32Counts{0x93, 0xE9, 0x86};
constexpr HCounts H40Counts{0xB6, 0xE4, 0xA6};

}  // namespace

int VCounter9(int line, bool pal, bool v30, bool mode4)
{
    const int total = LinesPerFrame(pal);
    const int jump = JumpLine(pal, v30, mode4);
    if (jump < 0)
        return line & 0xFF;
    return line <= jump ? line : line - total + 0x200;
}

uint8_t VCounterByte(int line, bool pal, bool v30, int interlaceMode, bool mode4)
{
    const int v = VCounter9(line, pal, v30, mode4);
    if (interlaceMode == 3)
        return static_cast<uint8_t>(((v << 1) & 0xFE) | ((v >> 8) & 1));
    if (interlaceMode == 1)
        return static_cast<uint8_t>((v & 0xFE) | ((v >> 8) & 1));
    return static_cast<uint8_t>(v);
}

uint8_t HCounterByte(int clockInLine, bool h40)
{
    const HCounts& h = h40 ? H40Counts : H32Counts;
    const int counts = h.Last + 1 + 0x100 - h.JumpTo;
    const int stepsIn = static_cast<int>(static_cast<int64_t>(clockInLine) * counts / ClocksPerLine);
    // Position along the count sequence 0 .. counts - 1, counted from 0x00.
    const int position = (h.AtLineStart + stepsIn) % counts;
    return static_cast<uint8_t>(position <= h.Last ? position : position - h.Last - 1 + h.JumpTo);
}

}  // namespace machine
