// The 24 VDP registers decoded into named fields, with the bits each field
// takes in each mode. Invalid settings are kept as values of their own.
#pragma once

#include <array>
#include <cstdint>

namespace vdp {

enum class HScrollMode : uint8_t { FullScreen, Prohibited, PerCell, PerLine };  // reg 11 bits 1-0
enum class VScrollMode : uint8_t { FullScreen, TwoCell };                       // reg 11 bit 2
enum class InterlaceMode : uint8_t { None, Mode1, Prohibited, Mode2 };          // reg 12 bits 2-1

// Plane dimension codes of reg 16: 0 = 32 cells, 1 = 64, 2 = prohibited, 3 = 128.
enum class PlaneSizeCode : uint8_t { Cells32, Cells64, Prohibited, Cells128 };

struct VdpRegisters {
    std::array<uint8_t, 24> Raw{};

    // reg 0
    bool LeftColumnBlank = false;  // bit 5: the first 8 pixels of each line show the backdrop
    bool HIntEnabled = false;      // bit 4
    bool FullColour = false;       // bit 2: clear keeps only the low bit of each CRAM level
    bool HvCounterLatch = false;   // bit 1
    // reg 1
    bool Vram128k = false;     // bit 7
    bool DisplayOn = false;    // bit 6
    bool VIntEnabled = false;  // bit 5
    bool DmaEnabled = false;   // bit 4
    bool V30 = false;          // bit 3: 240 lines
    bool Mode5 = false;        // bit 2
    // reg 2, 3, 4, 5, 13: table addresses in VRAM
    uint16_t PlaneANametable = 0;  // reg 2 bits 5-3, x 0x400
    uint16_t WindowNametable = 0;  // reg 3 bits 5-1 x 0x400; H40 ignores bit 1
    uint16_t PlaneBNametable = 0;  // reg 4 bits 2-0, x 0x2000
    uint16_t SpriteTable = 0;      // reg 5 bits 6-0 x 0x200; H40 ignores bit 0
    uint16_t HScrollTable = 0;     // reg 13 bits 5-0, x 0x400
    // reg 7
    uint8_t Backdrop = 0;  // bits 5-0: palette line and entry
    // reg 10
    uint8_t HIntCounter = 0;
    // reg 11
    bool ExternalInt = false;  // bit 3
    VScrollMode VScroll = VScrollMode::FullScreen;
    HScrollMode HScroll = HScrollMode::FullScreen;
    // reg 12
    bool H40 = false;              // bit 0 (RS1): 40 cells across; bit 7 (RS0) sets the dot clock
    bool ShadowHighlight = false;  // bit 3
    InterlaceMode Interlace = InterlaceMode::None;
    // reg 15
    uint8_t AutoIncrement = 0;
    // reg 16
    PlaneSizeCode WidthCode = PlaneSizeCode::Cells32;   // bits 1-0
    PlaneSizeCode HeightCode = PlaneSizeCode::Cells32;  // bits 5-4
    // reg 17
    bool WindowRight = false;  // bit 7: the window stands right of the position
    uint8_t WindowColumn = 0;  // bits 4-0: position in 2-cell units
    // reg 18
    bool WindowDown = false;  // bit 7: the window stands below the position
    uint8_t WindowRow = 0;    // bits 4-0: position in 8-line units
    // reg 19-23
    uint16_t DmaLength = 0;  // reg 20:19
    uint32_t DmaSource = 0;  // reg 23 bits 6-0 : 22 : 21, in words
    uint8_t DmaType = 0;     // reg 23 bits 7-6
};

VdpRegisters DecodeRegisters(const std::array<uint8_t, 24>& raw);

// Derived geometry, as the chip addresses the planes.
struct PlaneGeometry {
    int WidthCells;      // 32, 64 or 128 (the prohibited width addresses as 32)
    int HeightCells;     // rows the chip can reach
    uint8_t RowShift;    // log2 of a nametable row's bytes; 0 for the prohibited width
    uint8_t ColumnMask;  // 2-cell column mask
    uint16_t RowMask;    // line mask before interlace doubling
};
PlaneGeometry GetPlaneGeometry(const VdpRegisters& regs);

// Screen size in pixels and lines of one field.
inline int ScreenWidth(const VdpRegisters& regs) { return regs.H40 ? 320 : 256; }
inline int FieldLines(const VdpRegisters& regs) { return regs.V30 ? 240 : 224; }
inline bool DoubleInterlace(const VdpRegisters& regs) { return regs.Interlace == InterlaceMode::Mode2; }
// Fields a frame shows: both, interleaved, in interlace mode 2.
inline int FrameFields(const VdpRegisters& regs) { return DoubleInterlace(regs) ? 2 : 1; }
inline int FrameLines(const VdpRegisters& regs) { return FieldLines(regs) * FrameFields(regs); }
inline int SpritesPerLine(const VdpRegisters& regs) { return regs.H40 ? 20 : 16; }
inline int SpriteTableEntries(const VdpRegisters& regs) { return regs.H40 ? 80 : 64; }
inline int SpritePixelsPerLine(const VdpRegisters& regs) { return ScreenWidth(regs); }
const char* Name(HScrollMode mode);
const char* Name(VScrollMode mode);
const char* Name(InterlaceMode mode);
const char* Name(PlaneSizeCode code);

}  // namespace vdp

#include "text/Hex.h"

#include <string>
#include <vector>

namespace vdp {

// One register in words: its number, name and value, and what each of its
// fields sets ("display on", "plane A nametable 0xC000"). Registers 19-23
// describe the DMA length and source on the register holding their top byte.
struct RegisterDescription {
    int Number = 0;
    const char* Name = "";
    uint8_t Value = 0;
    std::vector<std::string> Fields;
    std::string Meaning() const;  // the fields, joined by ", "
};
std::vector<RegisterDescription> DescribeRegisters(const VdpRegisters& regs);

// How every report writes a register value or an address (text/Hex.h).
using text::Hex;

}  // namespace vdp
