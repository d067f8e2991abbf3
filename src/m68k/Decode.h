// The decode table: 65,536 handlers, one per operation word, built once per
// process and shared by every Cpu. Each instruction group installs the
// operation words it owns; every other word is an illegal instruction
// (line A and line F words take their own vectors).
#pragma once

#include <cstdint>

#include "m68k/Core.h"

namespace m68k {

struct DecodeTable {
    Handler handlers[65536];
    const char* names[65536];
    Group groups[65536];
};

// What each group file offers the table builder.
struct Installer {
    DecodeTable& table;
    void Set(uint32_t opcode, Handler h, const char* name, Group g)
    {
        table.handlers[opcode] = h;
        table.names[opcode] = name;
        table.groups[opcode] = g;
    }
};
inline namespace M68K_FLAVOUR {

// The table of this build's handlers.
const DecodeTable& TheDecodeTable();

void InstallMoves(Installer& in);
void InstallArithmetic(Installer& in);
void InstallLogic(Installer& in);
void InstallShifts(Installer& in);
void InstallBitOps(Installer& in);
void InstallBcd(Installer& in);
void InstallBranches(Installer& in);
void InstallSystem(Installer& in);

// Unassigned words: the illegal instruction, line 1010 and line 1111.
void IllegalInstruction(Core& s);

}  // namespace M68K_FLAVOUR
}  // namespace m68k
