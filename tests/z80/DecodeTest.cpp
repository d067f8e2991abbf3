// The decode tables as tables: each opcode's T-states run from a fixed start
// (registers 0, so NZ NC PO P hold and Z C PE M do not; B and BC 0, so DJNZ
// and the repeating block instructions go round again), and each opcode's
// group.
#include <gtest/gtest.h>

#include "FlatMemory.h"
#include "z80/Decode.h"

namespace z80 {
namespace {

int TStates(std::initializer_list<uint8_t> program)
{
    Machine m;
    m.memory->Load(0, program);
    m.memory->Load(0x8000, {});
    return m.cpu.Step();
}

// Unprefixed: with CB, DD, ED, FD followed by 00 (RLC B 8, the DD NOP 8, an
// ED hole 8, the FD NOP 8).
constexpr int kBase[256] = {
    4,  10, 7,  6,  4,  4,  7,  4,  4,  11, 7,  6,  4,  4,  7, 4,   // 0x
    13, 10, 7,  6,  4,  4,  7,  4,  12, 11, 7,  6,  4,  4,  7, 4,   // 1x
    12, 10, 16, 6,  4,  4,  7,  4,  7,  11, 16, 6,  4,  4,  7, 4,   // 2x
    12, 10, 13, 6,  11, 11, 10, 4,  7,  11, 13, 6,  4,  4,  7, 4,   // 3x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 4x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 5x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 6x
    7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7, 4,   // 7x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 8x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // 9x
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Ax
    4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7, 4,   // Bx
    11, 10, 10, 10, 17, 11, 7,  11, 5,  10, 10, 8,  10, 17, 7, 11,  // Cx
    11, 10, 10, 11, 17, 11, 7,  11, 5,  4,  10, 11, 10, 8,  7, 11,  // Dx
    11, 10, 10, 19, 17, 11, 7,  11, 5,  4,  10, 4,  10, 8,  7, 11,  // Ex
    11, 10, 10, 4,  17, 11, 7,  11, 5,  6,  10, 4,  10, 8,  7, 11,  // Fx
};

TEST(DecodeTable, BaseOpcodeTStates)
{
    for (int op = 0; op < 256; ++op)
        EXPECT_EQ(TStates({uint8_t(op), 0, 0}), kBase[op]) << std::hex << "opcode " << op;
}

// ED 40-7F by z (IN r,(C) OUT (C),r SBC/ADC LD (nn)/rp NEG RETN/RETI IM),
// z = 7 by y; A0-BB the block instructions; the rest 8.
TEST(DecodeTable, ExtendedOpcodeTStates)
{
    constexpr int byZ[7] = {12, 12, 15, 20, 8, 14, 8};
    constexpr int special[8] = {9, 9, 9, 9, 18, 18, 8, 8};
    for (int op = 0; op < 256; ++op) {
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7, want = 8;
        if (x == 1)
            want = z < 7 ? byZ[z] : special[y];
        else if (x == 2 && z <= 3 && y >= 4)
            want = y >= 6 ? 21 : 16;
        EXPECT_EQ(TStates({0xED, uint8_t(op), 0, 0}), want) << std::hex << "ED " << op;
    }
}

TEST(DecodeTable, BitOpcodeTStates)
{
    for (int op = 0; op < 256; ++op) {
        bool memory = (op & 7) == 6, bit = (op >> 6) == 1;
        EXPECT_EQ(TStates({0xCB, uint8_t(op)}), memory ? (bit ? 12 : 15) : 8) << std::hex << "CB " << op;
        for (uint8_t prefix : {0xDD, 0xFD})
            EXPECT_EQ(TStates({prefix, 0xCB, 0x05, uint8_t(op)}), bit ? 20 : 23)
                << std::hex << int(prefix) << " CB d " << op;
    }
}

// Under DD/FD: 4 more for the HL forms and for those HL does not touch;
// (IX+d) adds the displacement's 8.
TEST(DecodeTable, IndexedOpcodeTStates)
{
    for (uint8_t prefix : {0xDD, 0xFD})
        for (int op = 0; op < 256; ++op) {
            if (op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD)
                continue;
            int x = op >> 6, y = (op >> 3) & 7, z = op & 7, want = kBase[op] + 4;
            bool memory =
                (x == 1 && (y == 6) != (z == 6)) || (x == 2 && z == 6) || (x == 0 && y == 6 && z >= 4 && z <= 6);
            if (memory)
                want = (x == 0 && z != 6) ? 23 : 19;
            EXPECT_EQ(TStates({prefix, uint8_t(op), 0, 0}), want) << std::hex << int(prefix) << " " << op;
        }
}

TEST(DecodeTable, Groups)
{
    const DecodeTable& t = TheDecodeTable();
    struct Case {
        const Group* groups;
        int op;
        Group want;
    };
    const Case cases[] = {
        {t.baseGroup, 0x00, Group::Control},  {t.baseGroup, 0x76, Group::Control},
        {t.baseGroup, 0x01, Group::Load},     {t.baseGroup, 0x09, Group::Arithmetic},
        {t.baseGroup, 0x07, Group::Rotate},   {t.baseGroup, 0x27, Group::Arithmetic},
        {t.baseGroup, 0x41, Group::Load},     {t.baseGroup, 0x86, Group::Arithmetic},
        {t.baseGroup, 0xA8, Group::Logic},    {t.baseGroup, 0xB8, Group::Arithmetic},
        {t.baseGroup, 0xF6, Group::Logic},    {t.baseGroup, 0x10, Group::Jump},
        {t.baseGroup, 0xC9, Group::Jump},     {t.baseGroup, 0xE9, Group::Jump},
        {t.baseGroup, 0xF9, Group::Load},     {t.baseGroup, 0xC5, Group::Load},
        {t.baseGroup, 0xCD, Group::Jump},     {t.baseGroup, 0xD9, Group::Exchange},
        {t.baseGroup, 0xDB, Group::InOut},    {t.baseGroup, 0xDD, Group::Prefix},
        {t.cbGroup, 0x36, Group::Rotate},     {t.cbGroup, 0x46, Group::Bit},
        {t.cbGroup, 0xFF, Group::Bit},        {t.edGroup, 0x78, Group::InOut},
        {t.edGroup, 0x4A, Group::Arithmetic}, {t.edGroup, 0x44, Group::Arithmetic},
        {t.edGroup, 0x4D, Group::Jump},       {t.edGroup, 0x5E, Group::Control},
        {t.edGroup, 0x57, Group::Load},       {t.edGroup, 0x6F, Group::Rotate},
        {t.edGroup, 0xB0, Group::Block},      {t.edGroup, 0xBB, Group::Block},
        {t.edGroup, 0x00, Group::Control},    {t.edGroup, 0xA4, Group::Control},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.groups[c.op], c.want) << std::hex << c.op;
    for (int x = 0; x < 3; ++x)
        for (int op = 0; op < 256; ++op)
            EXPECT_NE(t.base[x][op], nullptr);
}

}  // namespace
}  // namespace z80
