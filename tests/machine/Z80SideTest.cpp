// The Z80 side run ahead of the 68000 and its idle loops spent at once,
// against the same programs run plainly: every access between the two sides
// must happen where it does in a plain run.
#include "PortsFixture.h"
#include "machine/Map.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using machine::Z80Side;

namespace {

struct Z80Fixture : PortsFixture {
    std::vector<uint8_t> Rom = std::vector<uint8_t>(0x10000, 0);
    machine::Map M{Rom, Ports, machine::Region::Americas};
    Z80Side& Z = M.Z80();

    Z80Fixture(std::initializer_list<uint8_t> program, std::initializer_list<uint8_t> handler = {})
    {
        for (size_t i = 0; i < Rom.size(); ++i)
            Rom[i] = static_cast<uint8_t>(i * 7);
        std::copy(program.begin(), program.end(), Z.Ram().begin());
        std::copy(handler.begin(), handler.end(), Z.Ram().begin() + 0x38);
        Z.Cpu().Reset();
        Z.Restore(false, true, 0);
    }
};

void ExpectSame(Z80Fixture& a, Z80Fixture& b)
{
    const z80::Registers ra = a.Z.Cpu().GetRegisters(), rb = b.Z.Cpu().GetRegisters();
    EXPECT_EQ(a.Z.Clock(), b.Z.Clock());
    EXPECT_EQ(ra.pc, rb.pc);
    EXPECT_EQ(ra.af, rb.af);
    EXPECT_EQ(ra.hl, rb.hl);
    EXPECT_EQ(ra.r, rb.r);
    EXPECT_EQ(ra.halted, rb.halted);
    EXPECT_EQ(a.Z.Bank(), b.Z.Bank());
    EXPECT_EQ(a.Z.Ram(), b.Z.Ram());
}

// 0000 IM 1 / EI
// 0003 loop: LD HL,(1000h) / INC HL / LD (1000h),HL / LD A,L
//      LD (4000h),A (the YM2612's address) / LD (6000h),A (the bank) / JR loop
// 0038 the INT handler: counts at 1002h, EI, RETI.
const std::initializer_list<uint8_t> Counting = {0xED, 0x56, 0xFB, 0x2A, 0x00, 0x10, 0x23, 0x22, 0x00, 0x10,
                                                 0x7D, 0x32, 0x00, 0x40, 0x32, 0x00, 0x60, 0x18, 0xF0};
const std::initializer_list<uint8_t> CountInts = {0xF5, 0x3A, 0x02, 0x10, 0x3C, 0x32,
                                                  0x02, 0x10, 0xF1, 0xFB, 0xED, 0x4D};

enum class Line { BusRequest, Reset, Interrupt };

// Whatever the 68000 changes at clock at, a run ahead before it is taken back
// to that point: the Z80 stands as a plain run leaves it.
TEST(Z80Side, RunningAheadIsTakenBackToThe68000sChange)
{
    struct Case {
        Line line;
        int64_t at;
    };
    const Case cases[] = {{Line::BusRequest, 0},     {Line::BusRequest, 1},     {Line::BusRequest, 7000},
                          {Line::BusRequest, 49999}, {Line::BusRequest, 90000}, {Line::Reset, 3000},
                          {Line::Interrupt, 12345},  {Line::Interrupt, 60000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << int(c.line) << " at " << c.at);
        Z80Fixture ahead(Counting, CountInts), plain(Counting, CountInts);
        ahead.Z.RunAhead(0, 50000);
        ASSERT_GE(ahead.Z.Clock(), 50000) << "nothing here is seen by the 68000";
        for (Z80Fixture* f : {&ahead, &plain}) {
            if (c.line == Line::BusRequest)
                f->Z.WriteBusRequest(true, c.at);
            else if (c.line == Line::Reset)
                f->Z.WriteReset(false, c.at);
            else
                f->Z.SetInterrupt(true, c.at);
        }
        ExpectSame(ahead, plain);
        // And on from there, the interrupt taken back down.
        for (Z80Fixture* f : {&ahead, &plain}) {
            f->Z.RunAhead(c.at, c.at + 30000);
            f->Z.SetInterrupt(false, c.at + 2000);
            f->Z.RunTo(c.at + 40000);
        }
        ExpectSame(ahead, plain);
    }
}

// An access the 68000's side could see ends a run ahead unmade; the plain
// run then makes it. The ROM through the window is read ahead, and a write
// to it (which goes nowhere) made.
TEST(Z80Side, RunningAheadStopsShortOfWhatThe68000Sees)
{
    // LD A,(8010h) / LD (0100h),A / LD (8000h),A / HALT
    const std::initializer_list<uint8_t> program = {0x3A, 0x10, 0x80, 0x32, 0x00, 0x01, 0x32, 0x00, 0x80, 0x76};
    Z80Fixture rom(program);
    rom.Z.RunAhead(0, 30000);
    EXPECT_GE(rom.Z.Clock(), 30000);
    EXPECT_EQ(rom.Z.Ram()[0x100], rom.Rom[0x10]);

    Z80Fixture ram(program);
    ram.Z.SetBank(0xFF0000);  // the window on 68000 RAM
    ram.Z.RunAhead(0, 30000);
    EXPECT_EQ(ram.Z.Clock(), 0) << "its read of 68000 RAM is not made ahead";
    ram.Z.RunTo(30000);
    EXPECT_EQ(ram.Z.Ram()[0x100], ram.M.Ram()[0x0010]);

    // Reads fine, then writes to 68000 RAM: all taken back to the start.
    // LD A,(0100h) / INC A / LD (0100h),A / LD (8000h),A / HALT
    Z80Fixture write({0x3A, 0x00, 0x01, 0x3C, 0x32, 0x00, 0x01, 0x32, 0x00, 0x80, 0x76});
    write.Z.SetBank(0xFF0000);
    write.Z.RunAhead(0, 30000);
    EXPECT_EQ(write.Z.Clock(), 0);
    EXPECT_EQ(write.Z.Ram()[0x100], 0) << "its RAM as it was";
    EXPECT_EQ(write.M.Ram()[0x0000], 0);
    write.Z.RunTo(30000);
    EXPECT_EQ(write.M.Ram()[0x0000], 1);
}

// A loop polling timer A's flag: spent at once up to the overflow, it ends
// where stepping it one Z80 cycle at a time does (T-states and R alike),
// and so does one waiting for the busy flag after each write.
TEST(Z80Side, IdleLoopsEndWhereSteppingThemDoes)
{
    // 0000 timer A = 3C0h (64 samples): regs 24h F0h, 25h 00h, 27h 05h (run A,
    //      its flag on), each write waiting on the busy flag (bit 7)
    // 0020 poll: LD A,(4000h) / RRCA / JR NC,poll
    //      LD A,R / LD (1000h),A / HALT
    const std::initializer_list<uint8_t> program = {
        0x21, 0x00, 0x40,                                                                    // LD HL,4000h
        0x36, 0x24, 0xCB, 0x7E, 0x20, 0xFC, 0x23, 0x36, 0xF0, 0x2B, 0xCB, 0x7E, 0x20, 0xFC,  // reg 24h
        0x36, 0x25, 0x23, 0x36, 0x00, 0x2B, 0xCB, 0x7E, 0x20, 0xFC,                          // reg 25h
        0x36, 0x27, 0x23, 0x36, 0x05, 0x2B,                                                  // reg 27h
        0x3A, 0x00, 0x40, 0x0F, 0x30, 0xFA,                                                  // poll
        0xED, 0x5F, 0x32, 0x00, 0x10, 0x76};
    Z80Fixture spent(program), stepped(program);
    constexpr int64_t end = 15 * 13333;
    spent.Z.RunAhead(0, end);
    spent.Z.RunTo(end);
    for (int64_t clock = 15; clock <= end; clock += 15)
        stepped.Z.RunTo(clock);
    EXPECT_TRUE(spent.Z.Cpu().GetRegisters().halted);
    ExpectSame(spent, stepped);
}

}  // namespace
