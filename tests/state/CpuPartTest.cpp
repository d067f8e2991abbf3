#include "state/CpuPart.h"

#include <gtest/gtest.h>

#include <vector>

using namespace formats;

namespace {

void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// A Genecyst-layout file with a 68000 in supervisor mode at PC 0x000200.
std::vector<uint8_t> GenecystWithCpu()
{
    std::vector<uint8_t> b(0x22478, 0);
    b[0] = 'G', b[1] = 'S', b[2] = 'T', b[3] = 0x40, b[4] = 0xE0;
    for (uint32_t i = 0; i < 8; ++i) {
        PutLe32(b, 0x80 + 4 * i, 0x100 + i);
        PutLe32(b, 0xA0 + 4 * i, 0xFF0000 + i);
    }
    PutLe32(b, 0xBC, 0xFFFE00);  // A7
    PutLe32(b, 0xC8, 0x000200);
    b[0xD0] = 0x04, b[0xD1] = 0x27;  // SR 0x2704
    PutLe32(b, 0xD2, 0xFFF000);      // USP
    PutLe32(b, 0xD6, 0x123456);      // SSP as written; A7 is the one in use
    b[0x438] = 1;
    b[0x439] = 1;
    b[0x404] = 0x44, b[0x405] = 0x11;    // Z80 F, A
    b[0x40C] = 0x34, b[0x40D] = 0x12;    // E, D
    b[0x42C] = 0x78, b[0x42D] = 0x56;    // E', D'
    b[0x41C] = 0x02, b[0x41D] = 0x01;    // PC 0x0102
    b[0x420] = 0x00, b[0x421] = 0x20;    // SP 0x2000
    b[0x436] = 1;                        // IFF1
    b[0x474] = 0xC3;                     // Z80 RAM
    b[0x2478] = 0x4E, b[0x2479] = 0x71;  // 68000 RAM word 0: NOP, big-endian
    return b;
}

}  // namespace

TEST(CpuPart, GenecystRegistersRamsAndZ80)
{
    machine::Moment part;
    std::string error;
    ASSERT_EQ(ReadGenecystCpuPart(GenecystWithCpu(), part, error), CpuPartResult::Ok) << error;
    EXPECT_EQ(part.M68k.D[3], 0x103u);
    EXPECT_EQ(part.M68k.A[7], 0xFFFE00u);
    EXPECT_EQ(part.M68k.Ssp, 0xFFFE00u);
    EXPECT_EQ(part.M68k.Usp, 0xFFF000u);
    EXPECT_EQ(part.M68k.Pc, 0x200u);
    EXPECT_EQ(part.M68k.Sr, 0x2704);
    EXPECT_EQ(part.Ram[0], 0x4E);
    EXPECT_EQ(part.Ram[1], 0x71);
    EXPECT_EQ(part.Z80Ram[0], 0xC3);
    EXPECT_TRUE(part.Z80.ResetReleased);
    EXPECT_TRUE(part.Z80.BusRequested);
    ASSERT_TRUE(part.Z80Kept);
    const z80::Registers& z = part.Z80Registers;
    EXPECT_EQ(z.af, 0x1144);
    EXPECT_EQ(z.de, 0x1234);
    EXPECT_EQ(z.de_, 0x5678);
    EXPECT_EQ(z.pc, 0x0102);
    EXPECT_EQ(z.sp, 0x2000);
    EXPECT_TRUE(z.iff1 && z.iff2);
    EXPECT_EQ(z.im, 1);
    EXPECT_FALSE(part.Vdp.CommandKnown);
    EXPECT_FALSE(part.HIntCounterKept);
    EXPECT_EQ(part.StartLine, machine::Moment::BlankStart);
}

TEST(CpuPart, GenecystWithoutOrWithBadCpu)
{
    machine::Moment part;
    std::string error;
    std::vector<uint8_t> bytes = GenecystWithCpu();
    // Cut before the 68000 RAM, or with every register zero: no 68000 state.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 0x2000);
    EXPECT_EQ(ReadGenecystCpuPart(cut, part, error), CpuPartResult::NoCpuState);
    std::vector<uint8_t> zero(bytes.size(), 0);
    EXPECT_EQ(ReadGenecystCpuPart(zero, part, error), CpuPartResult::NoCpuState);
    EXPECT_NE(error.find("no 68000 state"), std::string::npos);
    // An odd PC, or SR bits the 68000 lacks.
    std::vector<uint8_t> odd = bytes;
    PutLe32(odd, 0xC8, 0x201);
    EXPECT_EQ(ReadGenecystCpuPart(odd, part, error), CpuPartResult::Invalid);
    EXPECT_NE(error.find("odd"), std::string::npos);
    std::vector<uint8_t> sr = bytes;
    sr[0xD1] = 0x4F;
    EXPECT_EQ(ReadGenecystCpuPart(sr, part, error), CpuPartResult::Invalid);
    std::vector<uint8_t> pc = bytes;
    PutLe32(pc, 0xC8, 0xA00000);
    EXPECT_EQ(ReadGenecystCpuPart(pc, part, error), CpuPartResult::Invalid);
}

TEST(CpuPart, APcPastTheRomsEndNamesTheRomAndItsSize)
{
    m68k::Registers cpu;
    cpu.Pc = 0x8000;
    std::string error;
    EXPECT_TRUE(CheckM68k(cpu, error));
    EXPECT_TRUE(CheckPcInRom(cpu, "game.bin", 0x10000, error));
    EXPECT_FALSE(CheckPcInRom(cpu, "game.bin", 0x4000, error));
    EXPECT_EQ(error, "PC 0x008000 is past the end of the ROM game.bin (16384 bytes)");
    cpu.Pc = 0xFF0100;  // RAM, whatever the ROM
    EXPECT_TRUE(CheckPcInRom(cpu, "game.bin", 0x4000, error));
    cpu.Pc = 0x400000;  // neither the cartridge nor RAM: the state's own fault
    EXPECT_FALSE(CheckM68k(cpu, error));
    EXPECT_EQ(error, "PC 0x400000 is neither in the ROM nor in RAM");
}

TEST(CpuPart, GenesisPlusGxBlocks)
{
    std::vector<uint8_t> b(0x24000, 0);
    const char* version = "GENPLUS-GX 1.7.6";
    std::copy(version, version + 16, b.begin());
    b[0x10] = 0x71, b[0x11] = 0x4E;        // RAM word 0 in host order: 0x4E71
    b[0x10010] = 0xAA;                     // Z80 RAM
    b[0x12010] = 3;                        // reset released, bus requested
    b[0x12025] = 0x80, b[0x12026] = 0x01;  // sprite cache word 0 in host order: 0x0180
    b[0x22545] = 0x34, b[0x22546] = 0x12;  // addr
    b[0x22549] = 0x21;                     // code
    b[0x2254A] = 1;                        // pending
    b[0x2254B] = 0x60;                     // status: sprite overflow and collision
    b[0x2255D] = 0xD3;                     // h_counter
    b[0x2255E] = 0x10;                     // hint_pending
    const size_t cpu = 0x23414;
    PutLe32(b, cpu + 60, 0xFFFF8C);          // A7
    PutLe32(b, cpu + 64, 0x3836);            // PC
    b[cpu + 68] = 0x04, b[cpu + 69] = 0x23;  // SR 0x2304
    PutLe32(b, cpu + 74, 0xFFFF8C);          // ISP
    PutLe32(b, cpu + 86, 1);                 // stopped
    PutLe32(b, cpu + 78, 1000);              // the 68000's master clock
    const size_t z80 = cpu + 90;
    PutLe32(b, z80 + 0, 0x0123);                        // PC, on a HALT
    PutLe32(b, z80 + 8, 0xA5C3);                        // AF
    PutLe32(b, z80 + 48, 0xBEEF);                       // HL'
    b[z80 + 52] = 0x85, b[z80 + 53] = 0x80;             // R counted 0x05, bit 7 set
    b[z80 + 54] = 1, b[z80 + 56] = 1, b[z80 + 57] = 1;  // IFF1, halted, IM 1
    PutLe32(b, z80 + 64, 1060);                         // the Z80's master clock
    machine::Moment part;
    std::string error;
    ASSERT_EQ(ReadGenesisPlusGxCpuPart(b, part, error), CpuPartResult::Ok) << error;
    EXPECT_EQ(part.M68k.Pc, 0x3836u);
    EXPECT_EQ(part.M68k.Sr, 0x2304);
    EXPECT_TRUE(part.M68k.Stopped);
    EXPECT_EQ(part.Ram[0], 0x4E);
    EXPECT_EQ(part.Z80Ram[0], 0xAA);
    EXPECT_TRUE(part.Z80.ResetReleased && part.Z80.BusRequested);
    EXPECT_TRUE(part.Vdp.CommandKnown);
    EXPECT_EQ(part.Vdp.Address, 0x1234u);
    EXPECT_EQ(part.Vdp.Code, 0x21);
    EXPECT_TRUE(part.Vdp.Pending);
    ASSERT_TRUE(part.Z80Kept);
    EXPECT_EQ(part.Z80Registers.pc, 0x0124);  // past the HALT, as the core keeps it
    EXPECT_TRUE(part.Z80Registers.halted);
    EXPECT_EQ(part.Z80Registers.af, 0xA5C3);
    EXPECT_EQ(part.Z80Registers.hl_, 0xBEEF);
    EXPECT_EQ(part.Z80Registers.r, 0x85);
    EXPECT_TRUE(part.Z80Registers.iff1);
    EXPECT_FALSE(part.Z80Registers.iff2);
    EXPECT_EQ(part.Z80Registers.im, 1);
    EXPECT_EQ(part.Z80ClockAhead, 60);
    EXPECT_TRUE(part.HIntCounterKept);
    EXPECT_EQ(part.Vdp.HIntCounter, 0xD3);
    EXPECT_TRUE(part.Vdp.HIntPending);
    EXPECT_TRUE(part.Vdp.SpriteOverflow && part.Vdp.SpriteCollision);
    EXPECT_FALSE(part.Vdp.OddFrame);

    // A build whose sound block is larger: the 68000 block is found further on.
    std::vector<uint8_t> moved(b.size() + 0x40, 0);
    std::copy(b.begin(), b.begin() + cpu, moved.begin());
    std::copy(b.begin() + cpu, b.end(), moved.begin() + cpu + 0x40);
    ASSERT_EQ(ReadGenesisPlusGxCpuPart(moved, part, error), CpuPartResult::Ok) << error;
    EXPECT_EQ(part.M68k.Pc, 0x3836u);

    // A Z80 block holding what no Z80 can (IM 3): the Z80 starts from reset.
    b[z80 + 57] = 3;
    ASSERT_EQ(ReadGenesisPlusGxCpuPart(b, part, error), CpuPartResult::Ok) << error;
    EXPECT_FALSE(part.Z80Kept);

    std::vector<uint8_t> none(b.begin(), b.begin() + 0x23000);
    EXPECT_EQ(ReadGenesisPlusGxCpuPart(none, part, error), CpuPartResult::Invalid);
    EXPECT_EQ(ReadGenesisPlusGxCpuPart(std::vector<uint8_t>(100, 0), part, error), CpuPartResult::NoCpuState);
}

TEST(CpuPart, PicoDriveChunks)
{
    std::vector<uint8_t> b = {'P', 'i', 'c', 'o', 'S', 'E', 'X', 'T', 0x91, 0x01, 0x00, 0x00};
    auto chunk = [&](uint8_t id, const std::vector<uint8_t>& body) {
        const size_t at = b.size();
        b.resize(at + 5);
        b[at] = id;
        PutLe32(b, at + 1, static_cast<uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> cpu(96, 0);
    PutLe32(cpu, 60, 0xFFFE00);          // A7
    PutLe32(cpu, 0x40, 0x000400);        // PC
    cpu[0x44] = 0x00, cpu[0x45] = 0x27;  // SR 0x2700
    PutLe32(cpu, 0x48, 0xFFF000);        // USP, the other one
    std::vector<uint8_t> ram(0x10000, 0);
    ram[0] = 0x71, ram[1] = 0x4E;  // host order
    std::vector<uint8_t> zram(0x2000, 0);
    zram[5] = 0x77;
    std::vector<uint8_t> misc(32, 0);
    misc[0x01] = 1;                        // z80Run: the Z80 has its bus
    misc[0x0A] = 0xFF, misc[0x0B] = 0x01;  // bank 0x1FF
    std::vector<uint8_t> z80(96, 0);
    std::copy_n("Z80a", 4, z80.begin());
    z80[4] = 0x12, z80[5] = 0x34;    // A, F
    z80[22] = 0x78, z80[23] = 0x56;  // IX
    z80[28] = 0x00, z80[29] = 0x01;  // PC 0x0100
    z80[31] = 1, z80[33] = 1;        // IFF1, IM 1
    chunk(1, cpu);
    chunk(2, ram);
    chunk(9, z80);
    chunk(4, zram);
    chunk(7, misc);
    b.insert(b.end(), {0, 0, 0, 0, 0});
    machine::Moment part;
    std::string error;
    ASSERT_EQ(ReadCpuPart(StateFormat::PicoDrive, b, part, error), CpuPartResult::Ok) << error;
    EXPECT_EQ(part.M68k.Pc, 0x400u);
    EXPECT_EQ(part.M68k.Ssp, 0xFFFE00u);
    EXPECT_EQ(part.M68k.Usp, 0xFFF000u);
    EXPECT_EQ(part.Ram[0], 0x4E);
    EXPECT_EQ(part.Z80Ram[5], 0x77);
    EXPECT_FALSE(part.Z80.BusRequested);
    EXPECT_TRUE(part.Z80.ResetReleased);
    EXPECT_EQ(part.Z80.Bank, 0xFF8000u);
    ASSERT_TRUE(part.Z80Kept);
    EXPECT_EQ(part.Z80Registers.af, 0x1234);
    EXPECT_EQ(part.Z80Registers.ix, 0x5678);
    EXPECT_EQ(part.Z80Registers.pc, 0x0100);
    EXPECT_TRUE(part.Z80Registers.iff1);
    EXPECT_EQ(part.Z80Registers.im, 1);

    // Without its 68000 chunk: no 68000 state.
    std::vector<uint8_t> bare = {'P', 'i', 'c', 'o', 'S', 'E', 'X', 'T', 0x91, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0};
    EXPECT_EQ(ReadCpuPart(StateFormat::PicoDrive, bare, part, error), CpuPartResult::NoCpuState);
}
