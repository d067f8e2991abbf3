// What the single-instruction suite does not reach: interrupts, STOP,
// trace, the double fault, RESET, Run's boundaries and the cycle count seen
// at a bus callback.
#include <gtest/gtest.h>

#include "TestMachine.h"

namespace {

using m68k::FunctionCode;

constexpr uint16_t kNop = 0x4E71;
constexpr uint32_t kStart = 0x400;
uint32_t Handler(int vector) { return 0x1000 + 0x10 * uint32_t(vector); }

struct InterruptCase {
    uint16_t sr;
    int level;
    int deviceVector;  // what the acknowledge returns
    int vector;        // -1: not taken
};

class InterruptTest : public testing::TestWithParam<InterruptCase> {};

TEST_P(InterruptTest, TakesLevelsAboveTheMaskThroughTheirVector)
{
    const InterruptCase& c = GetParam();
    TestMachine m;
    m.Program(kStart, {kNop, kNop, kNop, kNop});
    m.Start(kStart, c.sr);
    m.acknowledgeVector = c.deviceVector;
    m.Cpu().SetInterruptLevel(c.level);
    int cycles = m.Cpu().Step();
    m68k::Registers r = m.Cpu().GetRegisters();
    if (c.vector < 0) {
        EXPECT_EQ(cycles, 4);
        EXPECT_EQ(r.Pc, kStart + 2);
        return;
    }
    // An autovector waits for the E clock: 6 clocks at phase 0.
    const int sync = c.deviceVector == m68k::AutoVector ? 6 : 0;
    EXPECT_EQ(cycles, 44 + sync);
    EXPECT_EQ(r.Pc, Handler(c.vector));
    EXPECT_EQ(r.Sr, 0x2000 | c.level << 8);
    EXPECT_EQ(r.Ssp, 0x8000u - 6);
    EXPECT_EQ(m.Peek16(r.Ssp), c.sr);
    EXPECT_EQ(m.Peek32(r.Ssp + 2), kStart);
    EXPECT_EQ(m.acknowledgedLevel, c.level);
    // 6 internal clocks and the push of the PC's low word come before the
    // acknowledge; stacking is supervisor data, the refill supervisor program.
    int acks = 0;
    for (const BusCycle& b : m.Log()) {
        if (b.kind == 'i') {
            ++acks;
            EXPECT_EQ(b.cycles, 10);
        } else if (b.kind == 'w') {
            EXPECT_EQ(b.fc, FunctionCode::SupervisorData);
        }
    }
    EXPECT_EQ(acks, 1);
    EXPECT_EQ(m.Log().back().fc, FunctionCode::SupervisorProgram);
    EXPECT_EQ(m.Log().back().cycles, 40 + sync);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, InterruptTest,
    testing::Values(InterruptCase{0x2000, 3, m68k::AutoVector, 24 + 3}, InterruptCase{0x2300, 3, m68k::AutoVector, -1},
                    InterruptCase{0x2200, 5, 64, 64}, InterruptCase{0x2600, 6, m68k::AutoVector, -1},
                    InterruptCase{0x2700, 7, m68k::AutoVector, 24 + 7}, InterruptCase{0x2000, 1, 24, 24},  // spurious
                    InterruptCase{0x0000, 4, 15, 15}));  // uninitialised, from user mode

// The autovector's acknowledge waits for the E clock: 15 clocks at phase 1
// down to 7 at phase 9, and 6 at phase 0.
TEST(Interrupt, AnAutovectorWaitsForTheEClockByItsPhase)
{
    const int sync[10] = {6, 15, 14, 13, 12, 11, 10, 9, 8, 7};
    for (int phase = 0; phase < 10; ++phase) {
        TestMachine m;
        m.Program(kStart, {kNop, kNop});
        m.Start(kStart, 0x2000);
        m.eClockPhase = phase;
        m.Cpu().SetInterruptLevel(4);
        const int64_t begin = m.Cpu().Cycles();
        EXPECT_EQ(m.Cpu().Step(), 44 + sync[phase]) << phase;
        EXPECT_EQ(m.eClockAsked, begin);
    }
}

// An interrupt let in by an instruction that lowers the mask counts the E
// clock's phase from that instruction's start; one raised meanwhile, from
// the boundary it is taken at.
TEST(Interrupt, TheEClockPhaseIsTakenWhereTheSequenceBegins)
{
    TestMachine m;
    m.Program(kStart, {0x46FC, 0x2000, kNop, kNop});  // MOVE #$2000,SR
    m.Start(kStart, 0x2700);
    m.Cpu().SetInterruptLevel(4);
    const int64_t moveStart = m.Cpu().Cycles();
    EXPECT_EQ(m.Cpu().Step(), 16);
    m.Cpu().Step();
    EXPECT_EQ(m.eClockAsked, moveStart);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(24 + 4));

    TestMachine n;
    n.Program(kStart, {kNop, kNop});
    n.Start(kStart, 0x2000);
    n.Cpu().Step();
    n.Cpu().SetInterruptLevel(4);
    const int64_t boundary = n.Cpu().Cycles();
    n.Cpu().Step();
    EXPECT_EQ(n.eClockAsked, boundary);
}

TEST(Interrupt, LevelSevenIsTakenOnItsEdgeOnly)
{
    TestMachine m;
    for (uint32_t v = 0; v < 8; ++v)
        m.Program(Handler(31) + 2 * v, {kNop});
    m.Program(kStart, {kNop, kNop});
    m.Start(kStart, 0x2700);
    m.Cpu().SetInterruptLevel(7);
    m.Cpu().Step();
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(31));
    m.Cpu().Step();  // still held at 7: the handler runs
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(31) + 2);
    m.Cpu().SetInterruptLevel(7);  // no new edge
    m.Cpu().Step();
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(31) + 4);
    m.Cpu().SetInterruptLevel(0);
    m.Cpu().SetInterruptLevel(7);
    EXPECT_EQ(m.Cpu().Step(), 50);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(31));
}

TEST(Stop, WaitsForAnInterruptAboveItsMask)
{
    TestMachine m;
    m.Program(kStart, {0x4E72, 0x2300, kNop});  // STOP #$2300
    m.Start(kStart);
    EXPECT_EQ(m.Cpu().Step(), 4);
    EXPECT_TRUE(m.Cpu().GetRegisters().Stopped);
    EXPECT_EQ(m.Cpu().GetRegisters().Sr, 0x2300);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, kStart + 4);  // what runs once woken
    int64_t before = m.Cpu().Cycles();
    EXPECT_EQ(m.Cpu().Run(1000), 1000);
    EXPECT_EQ(m.Cpu().Cycles(), before + 1000);
    m.Cpu().SetInterruptLevel(3);  // not above the mask
    m.Cpu().Run(100);
    EXPECT_TRUE(m.Cpu().GetRegisters().Stopped);
    m.Cpu().SetInterruptLevel(4);
    EXPECT_EQ(m.Cpu().Step(), 50);
    m68k::Registers r = m.Cpu().GetRegisters();
    EXPECT_FALSE(r.Stopped);
    EXPECT_EQ(r.Pc, Handler(24 + 4));
    EXPECT_EQ(m.Peek32(r.Ssp + 2), kStart + 4);  // returns past the STOP
}

TEST(Stop, IsPrivileged)
{
    TestMachine m;
    m.Program(kStart, {0x4E72, 0x2000});
    m.Start(kStart, 0x0000);
    EXPECT_EQ(m.Cpu().Step(), 34);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(8));
    EXPECT_FALSE(m.Cpu().GetRegisters().Stopped);
}

TEST(Trace, TakesVectorNineAfterEachInstructionWithTSet)
{
    TestMachine m;
    m.Program(kStart, {kNop, kNop});
    m.Program(Handler(9), {kNop});
    m.Start(kStart, 0xA000);
    EXPECT_EQ(m.Cpu().Step(), 4);
    EXPECT_EQ(m.Cpu().Step(), 34);
    m68k::Registers r = m.Cpu().GetRegisters();
    EXPECT_EQ(r.Pc, Handler(9));
    EXPECT_EQ(r.Sr, 0x2000);  // T cleared in the handler
    EXPECT_EQ(m.Peek16(r.Ssp), 0xA000);
    EXPECT_EQ(m.Peek32(r.Ssp + 2), kStart + 2);
    EXPECT_EQ(m.Cpu().Step(), 4);  // the handler's NOP is not traced
}

TEST(Trace, ComesBeforeAPendingInterrupt)
{
    TestMachine m;
    m.Program(kStart, {kNop, kNop});
    m.Start(kStart, 0xA000);
    m.Cpu().Step();
    m.Cpu().SetInterruptLevel(5);
    m.Cpu().Step();
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(9));
    m.Cpu().Step();
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(24 + 5));
}

TEST(DoubleFault, HaltsUntilReset)
{
    TestMachine m;
    m.Program(kStart, {0x3010});  // MOVE.w (A0),D0
    m.Start(kStart);
    m68k::Registers r = m.Cpu().GetRegisters();
    r.A[0] = 0x2001;          // an address error ...
    r.A[7] = r.Ssp = 0x7FFF;  // ... whose frame faults again
    m.Cpu().SetRegisters(r);
    m.Cpu().Step();
    EXPECT_TRUE(m.Cpu().GetRegisters().Halted);
    int64_t before = m.Cpu().Cycles();
    EXPECT_EQ(m.Cpu().Run(500), 500);
    EXPECT_EQ(m.Cpu().Cycles(), before + 500);
    m.Poke32(0, 0x8000);
    m.Poke32(4, kStart + 2);
    m.Program(kStart + 2, {kNop});
    m.Cpu().Reset();
    r = m.Cpu().GetRegisters();
    EXPECT_FALSE(r.Halted);
    EXPECT_EQ(r.Pc, kStart + 2);
    EXPECT_EQ(r.A[7], 0x8000u);
    EXPECT_EQ(r.Sr, 0x2700);
}

// MOVE.l to an odd abs.L address: the frame's PC is the PC after the source
// from memory (the address's first word fetched or not), past the first
// address word from a register; from memory N and Z come from the low word.
TEST(AddressError, MoveLongToAbsLongStacksThePcAndFlagsOfItsStep)
{
    struct Case {
        const char* name;
        std::initializer_list<uint16_t> code;
        uint32_t stackedPc;  // from kStart
        uint16_t stackedSr;
        uint32_t a0;  // after the fault
    };
    const Case cases[] = {
        {"(A0)", {0x23D0, 0x0003, 0x0001}, 4, 0x2008, 0x2000},
        {"(A0)+", {0x23D8, 0x0003, 0x0001}, 4, 0x2008, 0x2004},
        {"-(A0)", {0x23E0, 0x0003, 0x0001}, 4, 0x2008, 0x1FFC},
        {"d16(A0)", {0x23E8, 0x0000, 0x0003, 0x0001}, 6, 0x2008, 0x2000},
        {"D0", {0x23C0, 0x0003, 0x0001}, 6, 0x2000, 0x2000},
    };
    for (const Case& c : cases) {
        TestMachine m;
        m.Program(kStart, c.code);
        m.Poke32(0x2000, 0x00018000);  // the high word positive, the low word negative
        m.Poke32(0x1FFC, 0x00018000);
        m.Start(kStart);
        m68k::Registers r = m.Cpu().GetRegisters();
        r.A[0] = 0x2000;
        r.D[0] = 0x00018000;
        m.Cpu().SetRegisters(r);
        m.Cpu().Step();
        r = m.Cpu().GetRegisters();
        EXPECT_EQ(r.Pc, Handler(3)) << c.name;
        EXPECT_EQ(r.A[7], 0x8000u - 14) << c.name;
        EXPECT_EQ(m.Peek32(0x8000 - 12), 0x00030001u) << c.name;  // the access address
        EXPECT_EQ(m.Peek16(0x8000 - 6), c.stackedSr) << c.name;
        EXPECT_EQ(m.Peek32(0x8000 - 4), kStart + c.stackedPc) << c.name;
        EXPECT_EQ(r.A[0], c.a0) << c.name;
    }
}

// After the faulted cycle no later cycle of the instruction reaches the bus,
// and the next step runs the handler.
TEST(AddressError, EndsTheInstructionAtTheFaultedCycle)
{
    TestMachine m;
    m.Program(kStart, {0x48D0, 0x00FF,  // MOVEM.l D0-D7,(A0)
                       kNop});
    m.Program(Handler(3), {0x5280, kNop, kNop});  // ADDQ.l #1,D0
    m.Start(kStart);
    m68k::Registers r = m.Cpu().GetRegisters();
    r.A[0] = 0x2001;
    m.Cpu().SetRegisters(r);
    m.Log().clear();
    m.Cpu().Step();
    m.Cpu().Step();
    for (const BusCycle& b : m.Log())
        EXPECT_FALSE(b.address >= 0x2000 && b.address < 0x2040) << std::hex << b.address;
    r = m.Cpu().GetRegisters();
    EXPECT_EQ(r.D[0], 1u);
    EXPECT_EQ(r.Pc, Handler(3) + 2);
    EXPECT_EQ(m.Peek32(0x8000 - 12), 0x2001u);
}

TEST(ResetInstruction, AssertsTheResetLineInSupervisorModeOnly)
{
    TestMachine m;
    m.Program(kStart, {0x4E70, kNop});
    m.Start(kStart);
    EXPECT_EQ(m.Cpu().Step(), 132);
    EXPECT_EQ(m.resets, 1);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, kStart + 2);
    m.Start(kStart, 0x0000);
    EXPECT_EQ(m.Cpu().Step(), 34);
    EXPECT_EQ(m.resets, 1);
    EXPECT_EQ(m.Cpu().GetRegisters().Pc, Handler(8));
}

TEST(Run, ExecutesWholeInstructionsUntilTheCyclesArePast)
{
    struct Case {
        int64_t ask, spent;
    };
    for (Case c : {Case{0, 0}, Case{1, 4}, Case{4, 4}, Case{10, 12}, Case{12, 12}, Case{13, 20}}) {
        TestMachine m;
        m.Program(kStart, {kNop, kNop, kNop, 0x5280, kNop});  // ADDQ.l #1,D0: 8 clocks
        m.Start(kStart);
        EXPECT_EQ(m.Cpu().Run(c.ask), c.spent) << "asked " << c.ask;
    }
}

// Within a Run, what an instruction or a device changes is seen before the
// next instruction: the line raised by a write, the mask lowered or T set by
// a write to SR.
TEST(Run, TakesTheExceptionDueAfterEachInstruction)
{
    struct Case {
        const char* name;
        uint16_t sr;
        int levelBefore;
        std::initializer_list<uint16_t> code;
        int vector;
        uint32_t stackedPc;  // from kStart
    };
    const Case cases[] = {
        {"a device raises the line", 0x2000, 0, {0x33C0, 0x0000, 0x3000, kNop, kNop}, 24 + 5, 6},
        {"SR lowers the mask", 0x2700, 3, {0x46FC, 0x2000, kNop, kNop}, 24 + 3, 4},
        {"SR sets T", 0x2000, 0, {0x46FC, 0xA000, kNop, kNop}, 9, 6},
    };
    for (const Case& c : cases) {
        TestMachine m;
        m.Program(kStart, c.code);
        m.Start(kStart, c.sr);
        m.raiseAt = 0x3000;
        m.raiseLevel = 5;
        m.Cpu().SetInterruptLevel(c.levelBefore);
        m.Cpu().Run(200);
        uint32_t frame = 0x8000 - 6;
        EXPECT_EQ(m.Peek32(frame + 2), kStart + c.stackedPc) << c.name;
        bool entered = false;
        for (const BusCycle& b : m.Log())
            entered |= b.kind == 'r' && b.address == uint32_t(c.vector) * 4;
        EXPECT_TRUE(entered) << c.name;
    }
}

TEST(Cycles, AreExactAtEachBusCallback)
{
    TestMachine m;
    m.Program(kStart, {0x33C0, 0x00C0, 0x0000,  // MOVE.w D0,($C00000).l
                       0x2080,                  // MOVE.l D0,(A0)
                       kNop});
    m.Start(kStart);
    m68k::Registers r = m.Cpu().GetRegisters();
    r.A[0] = 0xC00004;
    m.Cpu().SetRegisters(r);
    m.Log().clear();
    m.Cpu().Step();
    m.Cpu().Step();
    std::vector<std::pair<char, int64_t>> seen;
    for (const BusCycle& b : m.Log())
        seen.emplace_back(b.kind, b.cycles);
    // MOVE.w Dn to abs.L: both address fetches, the write, the prefetch (16
    // clocks); MOVE.l to (An): two writes, then the prefetch (12 clocks).
    std::vector<std::pair<char, int64_t>> expected = {{'r', 0},  {'r', 4},  {'w', 8}, {'r', 12},
                                                      {'w', 16}, {'w', 20}, {'r', 24}};
    EXPECT_EQ(seen, expected);
}

TEST(Cycles, CountWaitStatesAddedByTheBus)
{
    TestMachine m;
    m.Program(kStart, {0x3080, kNop});  // MOVE.w D0,(A0)
    m.Start(kStart);
    m68k::Registers r = m.Cpu().GetRegisters();
    r.A[0] = 0xC00000;
    m.Cpu().SetRegisters(r);
    m.waitFrom = 0xC00000;
    m.waitStates = 3;
    EXPECT_EQ(m.Cpu().Step(), 8 + 3);
    EXPECT_EQ(m.Log().back().cycles, 4 + 3);  // the fetch after the held write
}

TEST(Tas, LeavesTheByteWhereTheBusDropsItsWrite)
{
    for (bool writesBack : {true, false}) {
        TestMachine m(writesBack);
        m.Program(kStart, {0x4AD0, kNop});  // TAS (A0)
        m.Poke16(0x2000, 0x0001);
        m.Start(kStart);
        m68k::Registers r = m.Cpu().GetRegisters();
        r.A[0] = 0x2000;
        m.Cpu().SetRegisters(r);
        EXPECT_EQ(m.Cpu().Step(), 14);
        EXPECT_EQ(m.Peek16(0x2000), writesBack ? 0x8001 : 0x0001);
        EXPECT_EQ(m.Cpu().GetRegisters().Sr & 0xF, 4);  // Z: the byte was 0
    }
}

}  // namespace
