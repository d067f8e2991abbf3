// The console's clocks: lines, the CPUs' dividers, interrupt points, the
// HV counter and the DMA rates. Pure numbers and small functions.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// The master clock drives everything: 53.693175 MHz NTSC, 53.203424 MHz PAL.
constexpr int64_t MasterClockNtsc = 53693175, MasterClockPal = 53203424;  // Hz
constexpr int64_t MasterClock(bool pal) { return pal ? MasterClockPal : MasterClockNtsc; }
constexpr int ClocksPerLine = 3420;    // one line: 342 H32 pixels of 10 clocks, 420 H40 pixels (mixed 8/10)
constexpr int M68kDivider = 7;         // the 68000 runs at the master clock / 7
constexpr int Z80Divider = 15;         // the Z80 runs at the master clock / 15
constexpr int LinesNtsc = 262;         // lines a frame, NTSC
constexpr int LinesPal = 313;          // lines a frame, PAL
constexpr int ActiveLinesV28 = 224;    // reg 1 bit 3 clear: 28 cells
constexpr int ActiveLinesV30 = 240;    // reg 1 bit 3 set: 30 cells (PAL only)
constexpr int Mode4ActiveLines = 192;  // reg 1 bit 2 clear: Mode 4, 24 cells
// A line here starts where the chip raises the H-interrupt: the end of the
// previous line's pixels, the start of its horizontal blank.
constexpr int HBlankClocks = 860;  // 86 H32 pixels of 10 clocks: the blank before the line's pixels
// Writes made this early in a line still reach the line's colours, backdrop,
// name-table bases, 2-cell V-scroll and display enable (the fetch comes later):
// by an instruction begun up to and at this clock.
constexpr int EarlyWriteClocks = HBlankClocks;
// The V-interrupt is raised this far into the first blank line (224 or 240).
constexpr int VIntDelayClocksH32 = 770;
constexpr int VIntDelayClocksH40 = 788;

constexpr int LinesPerFrame(bool pal) { return pal ? LinesPal : LinesNtsc; }
constexpr int ActiveLines(bool v30) { return v30 ? ActiveLinesV30 : ActiveLinesV28; }
constexpr int VIntDelayClocks(bool h40) { return h40 ? VIntDelayClocksH40 : VIntDelayClocksH32; }

// DRAM refresh: every 128 68000 cycles the console's bus arbiter takes the
// bus for a refresh, and the 68000 waits 2 cycles at the start of its next
// instruction; a refresh that falls within a long instruction (a division,
// a shift by a register's count, MOVEM.L, RESET) costs it no wait.
constexpr int RefreshPeriodCycles = 128;
constexpr int RefreshWaitCycles = 2;
// The 68000's reset sequence (reading SSP and PC from 0x000000-0x000007)
// takes 40 cycles before its first instruction.
constexpr int ResetCycles = 40;
// An access from the 68000 to the Z80 area (0xA00000-0xA0FFFF: Z80 RAM, the
// YM2612, the bank register) goes through the bus arbiter: 1 wait cycle.
constexpr int Z80AreaWaitCycles = 1;

// Master clocks to 68000 cycles, rounded up (the CPU finishes whole cycles).
constexpr int64_t ClocksToM68k(int64_t clocks) { return (clocks + M68kDivider - 1) / M68kDivider; }

// The V counter of a line (0 = first active line): it counts up to a
// jump point and then on from a value that makes it reach 0xFF on the last
// line. NTSC V28: 0x00-0xEA, 0xE5-0xFF; PAL V28: 0x00-0x102, 0x1CA-0x1FF;
// PAL V30: 0x00-0x10A, 0x1D2-0x1FF; NTSC V30 (invalid): 0x00-0xFF, 0x00-0x05.
// Mode 4 (reg 1 bit 2 clear, 192 lines, line 0 its first active one): NTSC
// 0x00-0xDA, 0x1D5-0x1FF; PAL 0x00-0xF2, 0x1BA-0x1FF.
// The 9-bit value before interlace folding.
int VCounter9(int line, bool pal, bool v30, bool mode4 = false);
// The 8 bits the HV counter shows: in interlace mode 1 bit 0 shows bit 8;
// in interlace mode 2 the counter is doubled and bit 0 shows bit 8.
uint8_t VCounterByte(int line, bool pal, bool v30, int interlaceMode, bool mode4 = false);
// The H counter at a clock within the line (0 = where the H-interrupt is
// raised, count 0x85 in H32 and 0xA5 in H40): one count for 2 pixels,
// H32 counting 0x00-0x93 then 0xE9-0xFF, H40 0x00-0xB6 then 0xE4-0xFF.
uint8_t HCounterByte(int clockInLine, bool h40);

// The write FIFO: the 68000's writes through the data port wait in 4
// entries for the chip's access slots. In an active line with the display on
// there are 16 slots (H32) or 18 (H40), at these master clocks from the
// line's start; in the blank, or with the display off, a write goes through
// at once. A VRAM word takes two slots (VRAM is byte-wide), a CRAM or VSRAM
// word one. A write finding the FIFO full holds the 68000 until an entry
// leaves.
constexpr int FifoEntries = 4;
constexpr std::array<int16_t, 16> AccessSlotsH32{230,  510,  810,  970,  1130, 1450, 1610, 1770,
                                                 2090, 2250, 2410, 2730, 2890, 3050, 3350, 3370};
constexpr std::array<int16_t, 18> AccessSlotsH40{352,  820,  948,  1076, 1332, 1460, 1588, 1844, 1972,
                                                 2100, 2356, 2484, 2612, 2868, 2996, 3124, 3364, 3380};

// DMA transfer rates: units a line (VRAM and CRAM/VSRAM words, fill and copy
// bytes), in active display and in blank. VRAM is byte-wide and CRAM and
// VSRAM word-wide: one access slot moves a VRAM byte or a CRAM/VSRAM word.
enum class DmaKind : uint8_t { MemoryToVram, MemoryToCram, MemoryToVsram, Fill, Copy };
struct DmaRate {
    int ActiveH32, ActiveH40, BlankH32, BlankH40;
};
// 68000 to VRAM: 8 / 9 words a line in display, 83 / 102 in blank.
constexpr DmaRate VramDmaRate{8, 9, 83, 102};
// 68000 to CRAM or VSRAM: 16 / 18 words in display; in blank each refresh
// slot (5 in H32, 6 in H40) costs one more: 161 / 198.
constexpr DmaRate ColourDmaRate{16, 18, 161, 198};
// VRAM fill: a byte a slot, 16 / 18 in display, 166 / 204 in blank.
constexpr DmaRate FillDmaRate{16, 18, 166, 204};
// VRAM copy (a read and a write a byte): 8 / 9 in display, 83 / 102 in blank.
constexpr DmaRate CopyDmaRate{8, 9, 83, 102};
constexpr DmaRate RateOf(DmaKind kind)
{
    switch (kind) {
    case DmaKind::MemoryToVram: return VramDmaRate;
    case DmaKind::MemoryToCram:
    case DmaKind::MemoryToVsram: return ColourDmaRate;
    case DmaKind::Fill: return FillDmaRate;
    case DmaKind::Copy: break;
    }
    return CopyDmaRate;
}
constexpr int UnitsPerLine(const DmaRate& rate, bool blank, bool h40)
{
    return blank ? (h40 ? rate.BlankH40 : rate.BlankH32) : (h40 ? rate.ActiveH40 : rate.ActiveH32);
}

}  // namespace machine
