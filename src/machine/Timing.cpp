#include "machine/Timing.h"

#include <algorithm>
#include <array>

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

// H32: 0x85 at the line's start, a count every 20 master clocks (2 pixels
// of 10), 0x93 then 0xE9.
std::array<uint8_t, ClocksPerLine> H32Table()
{
    std::array<uint8_t, ClocksPerLine> t{};
    int h = 0x85;
    for (int clock = 0; clock < ClocksPerLine; clock += 20) {
        std::fill_n(t.begin() + clock, 20, static_cast<uint8_t>(h));
        h = h == 0x93 ? 0xE9 : (h + 1) & 0xFF;
    }
    return t;
}

// H40: 0xA5 at the line's start, a count every 16 master clocks (2 pixels
// of 8); the jump from 0xB6 to 0xE4 falls within a count (8 clocks each);
// from 0xE6 to 0xF7 the horizontal sync's slower pixel clock gives counts
// of 17 to 20 clocks (as Genesis Plus GX measures them).
std::array<uint8_t, ClocksPerLine> H40Table()
{
    constexpr int SyncCounts[] = {17, 20, 20, 20, 18, 20, 20, 20, 19, 19, 20, 20, 20, 18, 20, 20, 20, 17};
    std::array<uint8_t, ClocksPerLine> t{};
    int h = 0xA5;
    for (int clock = 0; clock < ClocksPerLine;) {
        int length = 16;
        if (h == 0xB6 || h == 0xE4)
            length = 8;
        else if (h >= 0xE6 && h <= 0xF7)
            length = SyncCounts[h - 0xE6];
        std::fill_n(t.begin() + clock, std::min(length, ClocksPerLine - clock), static_cast<uint8_t>(h));
        clock += length;
        h = h == 0xB6 ? 0xE4 : (h + 1) & 0xFF;
    }
    return t;
}

const std::array<uint8_t, ClocksPerLine> H32Counter = H32Table();
const std::array<uint8_t, ClocksPerLine> H40Counter = H40Table();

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
    const size_t at = static_cast<size_t>(std::clamp(clockInLine, 0, ClocksPerLine - 1));
    return h40 ? H40Counter[at] : H32Counter[at];
}

}  // namespace machine
