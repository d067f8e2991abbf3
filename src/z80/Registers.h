// The Z80's programmer's model and what the chip holds between instructions,
// in a plain struct a console state can keep.
#pragma once

#include <cstdint>

namespace z80 {

struct Registers {
    uint16_t af = 0xFFFF, bc = 0, de = 0, hl = 0;
    uint16_t af_ = 0, bc_ = 0, de_ = 0, hl_ = 0;  // the shadow set (EX AF,AF' and EXX)
    uint16_t ix = 0, iy = 0, sp = 0xFFFF, pc = 0;
    uint8_t i = 0;
    uint8_t r = 0;    // bits 6-0 count M1 cycles; bit 7 only LD R,A sets
    uint16_t wz = 0;  // MEMPTR: the internal address latch (X/Y of BIT n,(HL))
    bool iff1 = false, iff2 = false;
    uint8_t im = 0;  // interrupt mode 0, 1 or 2
    bool halted = false;
    bool ei = false;     // the last instruction was EI: no interrupt is taken before the next one
    bool p = false;      // the last instruction was LD A,I or LD A,R (an interrupt then clears P/V)
    uint8_t q = 0;       // the flags the last instruction set, 0 if it set none (SCF/CCF X/Y)
    uint8_t prefix = 0;  // 0xDD or 0xFD fetched after another prefix: its opcode comes next (PC past it)
};

}  // namespace z80
