// The decode table as a table: operation words to the instruction and group
// installed for them, legal and illegal.
#include <gtest/gtest.h>

#include "m68k/Cpu.h"
#include "m68k/Decode.h"

namespace {

using m68k::Group;

struct Entry {
    uint16_t opcode;
    const char* name;
    Group group;
};

constexpr Entry kTable[] = {
    {0x4E71, "NOP", Group::Branch},
    {0x7001, "MOVEQ", Group::Move},
    {0x2200, "MOVE.l", Group::Move},
    {0x3040, "MOVEA.w", Group::Move},
    {0x1010, "MOVE.b", Group::Move},
    {0x4CDF, "MOVEM.l", Group::Move},  // (A7)+
    {0x48E7, "MOVEM.l", Group::Move},  // -(A7)
    {0x0188, "MOVEP.w", Group::Move},
    {0xC141, "EXG", Group::Move},
    {0xD041, "ADD", Group::Arithmetic},
    {0xD3C8, "ADDA", Group::Arithmetic},
    {0xD388, "ADDX", Group::Arithmetic},
    {0xB308, "CMPM", Group::Arithmetic},
    {0x0C40, "CMPI", Group::Arithmetic},
    {0x5848, "ADDQ", Group::Arithmetic},  // ADDQ.w #4,A0
    {0x81C1, "DIVS", Group::Arithmetic},
    {0xC0FC, "MULU", Group::Arithmetic},
    {0xB141, "EOR", Group::Logic},
    {0x4A40, "TST", Group::Logic},
    {0x4AD0, "TAS", Group::Logic},
    {0x0240, "ANDI", Group::Logic},
    {0xE348, "LSL", Group::Shift},
    {0xE2D0, "LSR", Group::Shift},  // memory, one bit
    {0xE5B8, "ROL", Group::Shift},  // ROL.l D2,D0
    {0x0801, "BTST", Group::Bit},
    {0x013C, "BTST", Group::Bit},  // BTST D0,#imm
    {0x01D0, "BSET", Group::Bit},
    {0xC300, "ABCD", Group::Bcd},
    {0x8308, "SBCD", Group::Bcd},
    {0x4800, "NBCD", Group::Bcd},
    {0x6000, "BRA", Group::Branch},
    {0x6100, "BSR", Group::Branch},
    {0x67FE, "Bcc", Group::Branch},
    {0x51C8, "DBcc", Group::Branch},
    {0x57C0, "Scc", Group::Branch},
    {0x4EBA, "JSR", Group::Branch},  // d16(PC)
    {0x4E56, "LINK", Group::Branch},
    {0x4E73, "RTE", Group::System},
    {0x4E40, "TRAP", Group::System},
    {0x4E76, "TRAPV", Group::System},
    {0x4180, "CHK", Group::System},
    {0x46FC, "MOVE to SR", Group::System},
    {0x027C, "ANDI to SR", Group::System},
    {0x003C, "ORI to CCR", Group::System},
    {0x4E67, "MOVE USP", Group::System},
    {0x4E72, "STOP", Group::System},
    {0x4E70, "RESET", Group::System},
    {0x4AFC, "ILLEGAL", Group::System},
    {0xA123, "LINE A", Group::System},
    {0xFFFF, "LINE F", Group::System},
    // Words no 68000 instruction owns.
    {0x1048, "ILLEGAL", Group::Illegal},      // MOVEA.b
    {0x2E7D, "ILLEGAL", Group::Illegal},      // MOVEA with mode 7 register 5
    {0x4808, "ILLEGAL", Group::Illegal},      // LINK.l (68020)
    {0x4E7A, "ILLEGAL", Group::Illegal},      // MOVEC (68010)
    {0x4EC0, "ILLEGAL", Group::Illegal},      // JMP Dn
    {0x00C0, "ILLEGAL", Group::Illegal},      // ORI of size 3
    {0x41C0, "ILLEGAL", Group::Illegal},      // LEA Dn
    {0x4CE0, "ILLEGAL", Group::Illegal},      // MOVEM to registers from -(An)
    {0x48D8, "ILLEGAL", Group::Illegal},      // MOVEM to memory at (An)+
    {0xE0F8 | 4, "ILLEGAL", Group::Illegal},  // ASR #imm as an EA
    {0x0AFC, "ILLEGAL", Group::Illegal},      // EORI of size 3
    {0x017A, "ILLEGAL", Group::Illegal},      // BCHG D0,d16(PC): not alterable
    {0x013A, "BTST", Group::Bit},             // BTST D0,d16(PC)
};

TEST(DecodeTable, MapsOperationWordsToTheirInstructions)
{
    const m68k::DecodeTable& t = m68k::TheDecodeTable();
    for (const Entry& e : kTable) {
        EXPECT_STREQ(t.names[e.opcode], e.name) << std::hex << e.opcode;
        EXPECT_EQ(t.groups[e.opcode], e.group) << std::hex << e.opcode;
    }
}

TEST(DecodeTable, IsBuiltOnceAndHasAHandlerForEveryWord)
{
    const m68k::DecodeTable& t = m68k::TheDecodeTable();
    EXPECT_EQ(&t, &m68k::TheDecodeTable());
    int illegal = 0;
    for (uint32_t op = 0; op < 0x10000; ++op) {
        ASSERT_NE(t.handlers[op], nullptr);
        illegal += t.groups[op] == Group::Illegal;
    }
    // Lines A and F are their own exceptions, not illegal words.
    EXPECT_EQ(t.groups[0xA000], Group::System);
    EXPECT_GT(illegal, 0);
}

// The 68000's own counts, operands zero: the ones a status-port poll uses.
TEST(OpcodeCycles, TableOfCommonOpcodes)
{
    const struct {
        uint16_t Opcode;
        int Cycles;
        const char* Name;
    } cases[] = {
        {0x4E71, 4, "NOP"},
        {0x3012, 8, "MOVE.W (A2),D0"},
        {0x3039, 16, "MOVE.W (xxx).L,D0"},
        {0x0800, 10, "BTST #n,D0"},
        {0x0839, 20, "BTST #n,(xxx).L"},
        {0x4A52, 8, "TST.W (A2)"},
        {0x2012, 12, "MOVE.L (A2),D0"},
        {0x4AFC, 34, "ILLEGAL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m68k::OpcodeCycles(c.Opcode), c.Cycles) << c.Name;
}

}  // namespace
