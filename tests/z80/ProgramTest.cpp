// Programs assembled at build time (z80asm) run on the flat memory.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "FlatMemory.h"

namespace z80 {
namespace {

void LoadFile(FlatMemory& memory, const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bytes.empty()) << path;
    ASSERT_LE(bytes.size(), sizeof memory.ram);
    std::copy(bytes.begin(), bytes.end(), memory.ram);
}

// The line held 40 T-states each time: long enough to be taken from HALT,
// short enough to be gone by the handler's RETI (a level held past it would
// be taken again).
void Pulse(Machine& m, int times)
{
    for (int i = 0; i < times; ++i) {
        m.cpu.SetInterruptLine(true, 0x34);
        m.cpu.Run(40);
        m.cpu.SetInterruptLine(false);
        m.cpu.Run(3000);
    }
}

TEST(Programs, InterruptsWakeHaltThroughIm2AndNmi)
{
    Machine m;
    LoadFile(*m.memory, Z80_PROGRAM_DIR "/interrupts.bin");
    m.cpu.Reset();
    m.cpu.Run(1000);
    EXPECT_TRUE(m.Regs().halted);
    Pulse(m, 5);
    EXPECT_EQ(m.memory->ram[0x2000], 5);
    EXPECT_EQ(m.Regs().bc >> 8, 5);  // each woke the HALT once
    EXPECT_EQ(m.Regs().sp, 0xF000);
    EXPECT_EQ(m.Regs().im, 2);

    m.cpu.TriggerNmi();
    m.cpu.Run(3000);
    EXPECT_EQ(m.memory->ram[0x2001], 1);
    EXPECT_EQ(m.Regs().bc >> 8, 6);
    EXPECT_TRUE(m.Regs().iff1);  // RETN brought IFF1 back from IFF2
    Pulse(m, 1);
    EXPECT_EQ(m.memory->ram[0x2000], 6);
    EXPECT_TRUE(m.Regs().halted);
}

}  // namespace
}  // namespace z80
