// The decode tables, built once per process and shared by every Cpu: a
// handler for each opcode after its prefixes. The base table comes three
// times, for HL and for the DD (IX) and FD (IY) prefixes, whose handlers use
// IXH/IXL/IYH/IYL where HL's use H/L and (IX+d) where HL's use (HL). The CB
// table is for CB xx, the indexed-CB table for DD CB d xx / FD CB d xx (its
// handlers find IX+d in WZ), the ED table for ED xx (holes are 8 T-state
// NOPs).
#pragma once

#include <cstdint>

#include "z80/Core.h"

namespace z80 {

enum class Group : uint8_t {
    Load,        // 8- and 16-bit loads, PUSH, POP
    Exchange,    // EX, EXX
    Arithmetic,  // ADD ADC SUB SBC CP INC DEC NEG DAA CPL SCF CCF
    Logic,       // AND XOR OR
    Rotate,      // rotations and shifts, RLD RRD
    Bit,         // BIT SET RES
    Jump,        // JP JR DJNZ CALL RET RETI RETN RST
    InOut,       // IN OUT
    Block,       // LDI CPI INI OUTI and their repeating forms
    Control,     // NOP HALT DI EI IM, the ED holes
    Prefix,      // CB ED DD FD
};

enum IndexRegister : int { UseHl = 0, UseIx = 1, UseIy = 2 };

struct DecodeTable {
    Handler base[3][256];  // by IndexRegister
    Handler cb[256];
    Handler indexedCb[256];
    Handler ed[256];
    Group baseGroup[256], cbGroup[256], edGroup[256];
};

const DecodeTable& TheDecodeTable();

// What each instruction file offers the table builder.
void InstallBase(DecodeTable& table);
void InstallCb(DecodeTable& table);
void InstallEd(DecodeTable& table);

// A DD or FD met after a DD or FD: the first prefix is spent as a 4 T-state
// NOP and this one is pending for the next Step (no interrupt comes between).
void ContinuePrefix(State& s);

}  // namespace z80
