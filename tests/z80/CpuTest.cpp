// Interrupts, NMI, HALT, EI's delay, R, prefixes in a row, wait states and
// the T-state budget, with small programs in a flat 64 KiB.
#include <gtest/gtest.h>

#include "FlatMemory.h"

namespace z80 {
namespace {

constexpr uint8_t kNop = 0x00, kHalt = 0x76, kEi = 0xFB, kDi = 0xF3;

uint16_t StackTop(const Machine& m)
{
    const Registers r = m.Regs();
    return uint16_t(m.memory->ram[r.sp] | m.memory->ram[uint16_t(r.sp + 1)] << 8);
}

// Each mode from a HALT at 0x100: the pushed PC is past the HALT.
TEST(Interrupts, EachModeFromHalt)
{
    struct Case {
        uint8_t mode, data;
        uint16_t target;
        int tstates;
    } const cases[] = {
        {0, 0xFF, 0x0038, 13},  // RST 38h on the bus
        {0, 0xEF, 0x0028, 13},  // RST 28h
        {1, 0x00, 0x0038, 13},  // the bus is not read
        {2, 0x34, 0x5678, 19},  // through the word at I:data
    };
    for (const Case& c : cases) {
        Machine m;
        m.memory->Load(0x100, {kHalt});
        m.memory->Load(0x1234, {0x78, 0x56});
        m.Change([&](Registers& r) {
            r.pc = 0x100, r.im = c.mode, r.i = 0x12;
            r.iff1 = r.iff2 = true;
        });
        EXPECT_EQ(m.cpu.Step(), 4);
        EXPECT_TRUE(m.Regs().halted);
        EXPECT_EQ(m.cpu.Step(), 4);  // a NOP cycle, PC held
        EXPECT_EQ(m.Regs().pc, 0x101);
        m.cpu.SetInterruptLine(true, c.data);
        EXPECT_EQ(m.cpu.Step(), c.tstates) << int(c.mode);
        Registers r = m.Regs();
        EXPECT_EQ(r.pc, c.target);
        EXPECT_EQ(r.wz, c.target);
        EXPECT_EQ(StackTop(m), 0x101);
        EXPECT_FALSE(r.halted);
        EXPECT_FALSE(r.iff1);
        EXPECT_FALSE(r.iff2);
        EXPECT_EQ(r.r, 3);  // HALT, one NOP cycle, the acknowledge
    }
}

// Not taken with IFF1 clear, nor right after EI (even EI after EI); taken
// once the instruction after the last EI is done. The line is a level.
TEST(Interrupts, EiHoldsThemOffForOneInstruction)
{
    Machine m;
    m.memory->Load(0, {kDi, kEi, kEi, kNop, kNop});
    m.Change([](Registers& r) { r.im = 1; });
    m.cpu.SetInterruptLine(true);
    m.cpu.Step();  // DI
    m.cpu.Step();  // EI
    EXPECT_TRUE(m.Regs().ei);
    m.cpu.Step();  // EI again: still held off
    EXPECT_EQ(m.Regs().pc, 3);
    m.cpu.Step();  // the NOP after the last EI
    EXPECT_EQ(m.Regs().pc, 4);
    EXPECT_EQ(m.cpu.Step(), 13);
    EXPECT_EQ(m.Regs().pc, 0x38);
    EXPECT_EQ(StackTop(m), 4);
    m.memory->Load(0x38, {kNop});
    m.cpu.Step();  // IFF1 now clear: the line stays asserted, nothing taken
    EXPECT_EQ(m.Regs().pc, 0x39);
}

// LD A,I with IFF2 set gives P/V 1, but an interrupt taken right after it
// clears P/V (the NMOS part's quirk).
TEST(Interrupts, AfterLdAIClearsParity)
{
    Machine m;
    m.memory->Load(0, {0xED, 0x57, kNop});
    m.Change([](Registers& r) { r.iff1 = r.iff2 = true, r.im = 1; });
    m.cpu.Step();
    EXPECT_TRUE(m.Regs().af & 0x04);
    m.cpu.SetInterruptLine(true);
    m.cpu.Step();
    EXPECT_EQ(m.Regs().pc, 0x38);
    EXPECT_FALSE(m.Regs().af & 0x04);
}

// NMI: taken even with IFF1 clear or right after EI, 11 T-states, to 0x66;
// IFF2 keeps IFF1 and RETN brings it back.
TEST(Interrupts, NmiAndRetn)
{
    Machine m;
    m.memory->Load(0, {kEi, kNop});
    m.memory->Load(0x66, {0xED, 0x45});
    m.cpu.Step();  // EI
    m.cpu.TriggerNmi();
    EXPECT_EQ(m.cpu.Step(), 11);
    Registers r = m.Regs();
    EXPECT_EQ(r.pc, 0x66);
    EXPECT_FALSE(r.iff1);
    EXPECT_TRUE(r.iff2);
    EXPECT_EQ(m.cpu.Step(), 14);  // RETN
    r = m.Regs();
    EXPECT_EQ(r.pc, 1);
    EXPECT_TRUE(r.iff1);
    EXPECT_EQ(m.cpu.Step(), 4);  // the edge was taken once
}

TEST(Interrupts, NmiEndsHalt)
{
    Machine m;
    m.memory->Load(0x200, {kHalt});
    m.Change([](Registers& r) { r.pc = 0x200; });
    m.cpu.Run(40);
    EXPECT_TRUE(m.Regs().halted);
    m.cpu.TriggerNmi();
    m.cpu.Step();
    EXPECT_EQ(m.Regs().pc, 0x66);
    EXPECT_EQ(StackTop(m), 0x201);
    EXPECT_FALSE(m.Regs().halted);
}

// Halted, Run spends the budget in 4 T-state NOP cycles, R counting each.
TEST(Halt, RunSpendsTheBudget)
{
    Machine m;
    m.memory->Load(0, {kHalt});
    EXPECT_EQ(m.cpu.Run(4), 4);
    EXPECT_EQ(m.cpu.Run(101), 104);
    Registers r = m.Regs();
    EXPECT_EQ(r.pc, 1);
    EXPECT_EQ(r.r, 27);
    EXPECT_EQ(m.cpu.Cycles(), 108);
}

// R: bits 6-0 count M1 cycles (2 for each prefixed form, DD CB d xx too,
// 2 for each round of a repeating block instruction); bit 7 is kept.
TEST(Refresh, CountsM1CyclesAndKeepsBit7)
{
    struct Case {
        const char* name;
        std::initializer_list<uint8_t> program;
        int steps;
        uint8_t r;
    } const cases[] = {
        {"NOP", {kNop}, 1, 1},
        {"LD IX,nn", {0xDD, 0x21, 0, 0}, 1, 2},
        {"RLC (IX+d)", {0xDD, 0xCB, 1, 0x06}, 1, 2},
        {"LDIR 3 rounds", {0x01, 3, 0, 0xED, 0xB0}, 4, 7},
        {"LD R,A with bit 7, then NOPs wrap bits 6-0", {0x3E, 0xFE, 0xED, 0x4F, kNop, kNop, kNop}, 5, 0x81},
    };
    for (const Case& c : cases) {
        Machine m;
        m.memory->Load(0, c.program);
        for (int i = 0; i < c.steps; ++i)
            m.cpu.Step();
        EXPECT_EQ(m.Regs().r, c.r) << c.name;
    }
}

// DD or FD after DD or FD: the first is a 4 T-state NOP, the last one
// counts; no interrupt is taken between a prefix and its opcode.
TEST(Prefixes, InARowTheLastOneCounts)
{
    Machine m;
    m.memory->Load(0, {0xDD, 0xFD, 0x21, 0x34, 0x12});
    m.Change([](Registers& r) { r.iff1 = r.iff2 = true, r.im = 1; });
    EXPECT_EQ(m.cpu.Step(), 8);
    EXPECT_EQ(m.Regs().prefix, 0xFD);
    m.cpu.SetInterruptLine(true);
    EXPECT_EQ(m.cpu.Step(), 10);
    Registers r = m.Regs();
    EXPECT_EQ(r.iy, 0x1234);
    EXPECT_EQ(r.ix, 0);
    EXPECT_EQ(r.pc, 5);
    EXPECT_EQ(r.r, 3);
    m.cpu.Step();
    EXPECT_EQ(m.Regs().pc, 0x38);
}

// A device's wait states count as spent; Cycles() in a callback is the
// start of its bus cycle (LD A,(nn): fetch 4, n 3, n 3, then the read).
TEST(Bus, WaitStatesAndCycleClock)
{
    Machine m;
    m.memory->Load(0, {0x3A, 0x00, 0x40});
    m.memory->recordReads = true;
    EXPECT_EQ(m.cpu.Step(), 13);
    EXPECT_EQ(m.memory->readCycles, (std::vector<int64_t>{0, 4, 7, 10}));
    m.memory->waitPerRead = 2;
    m.memory->Load(3, {0x3A, 0x00, 0x40});
    EXPECT_EQ(m.cpu.Step(), 13 + 4 * 2);
}

// Run stops at the first instruction boundary at or past the budget.
TEST(Bus, RunStopsAtAnInstructionBoundary)
{
    Machine m;
    for (int i = 0; i < 0x1000; i += 3)
        m.memory->Load(uint16_t(i), {0x21, 0x00, 0x00});  // LD HL,nn: 10 T-states
    EXPECT_EQ(m.cpu.Run(25), 30);
    EXPECT_EQ(m.cpu.Run(1), 10);
    EXPECT_EQ(m.Regs().pc, 12);
}

// A pending prefix survives the registers going out and back in.
TEST(Prefixes, PendingOneIsKeptInTheRegisters)
{
    Machine m;
    m.memory->Load(0, {0xFD, 0xDD, 0x21, 0x34, 0x12});
    m.cpu.Step();
    Machine other;
    other.memory->Load(0, {0xFD, 0xDD, 0x21, 0x34, 0x12});
    other.cpu.SetRegisters(m.Regs());
    EXPECT_EQ(other.cpu.Step(), 10);
    EXPECT_EQ(other.Regs().ix, 0x1234);
    EXPECT_EQ(other.Regs().prefix, 0);
}

// A callback's StopRun ends Run after the instruction it came from.
TEST(Bus, StopRunEndsTheRunAfterTheInstruction)
{
    Machine m;
    m.memory->Load(0, {0x32, 0x00, 0x60, 0x18, 0xFB});  // LD (6000h),A; JR back to 0
    m.memory->stopOnWriteTo = 0x6000;
    EXPECT_EQ(m.cpu.Run(1000), 13);
    EXPECT_EQ(m.cpu.Run(30), 12 + 13);  // the JR, then the write again
}

// Reads below DirectEnd come from Direct, masked, with no call; the others
// and every write still go through the callbacks.
TEST(Bus, DirectMemoryIsReadWithoutACall)
{
    FlatMemory calls;
    std::vector<uint8_t> direct(0x100, 0);
    Bus bus = calls.MakeBus();
    bus.Direct = direct.data();
    bus.DirectMask = 0xFF;
    bus.DirectEnd = 0x400;
    Cpu cpu(bus);
    calls.cpu = &cpu;
    calls.recordReads = true;
    // 0000: LD A,(0310h) / LD (8000h),A / LD A,(8001h), in the direct
    // memory; 0310 reads its byte 10 (the mirror).
    const uint8_t program[] = {0x3A, 0x10, 0x03, 0x32, 0x00, 0x80, 0x3A, 0x01, 0x80};
    std::copy(std::begin(program), std::end(program), direct.begin());
    direct[0x10] = 0x5A;
    calls.ram[0x8001] = 0xA5;
    EXPECT_EQ(cpu.Run(13 * 3), 13 * 3);
    EXPECT_EQ(calls.ram[0x8000], 0x5A);
    EXPECT_EQ(cpu.GetRegisters().af >> 8, 0xA5);
    EXPECT_EQ(calls.readCycles, (std::vector<int64_t>{26 + 10}));  // only the read at 8001h called out
}

// A pass of a polling loop, repeated at once, leaves the chip as the passes
// run one by one would (T-states and R too); a pass that read R, or that
// came back otherwise, is no loop.
TEST(Loops, RepeatedPassesMatchRunningThem)
{
    // 0100: LD A,(1000h) / OR A / JR Z,0100h
    const std::initializer_list<uint8_t> poll = {0x3A, 0x00, 0x10, 0xB7, 0x28, 0xFA};
    Machine skipped, stepped;
    for (Machine* m : {&skipped, &stepped}) {
        m->memory->Load(0x100, poll);
        m->Change([](Registers& r) { r.pc = 0x100, r.r = 0xFE; });
    }
    // The first pass sets F and WZ as every later one leaves them: the mark
    // moves to its end, and the second pass closes the loop.
    skipped.cpu.MarkLoop();
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 3; ++i)
            skipped.cpu.Step();
        ASSERT_EQ(skipped.cpu.Looped(), pass == 1);
    }
    EXPECT_EQ(skipped.cpu.LoopTStates(), 13 + 4 + 12);
    skipped.cpu.RepeatLoop(200);
    for (int i = 0; i < 3 * 202; ++i)
        stepped.cpu.Step();
    EXPECT_EQ(skipped.cpu.Cycles(), stepped.cpu.Cycles());
    EXPECT_EQ(skipped.Regs().r, stepped.Regs().r);
    EXPECT_EQ(skipped.Regs().pc, 0x100);

    // 0200: LD A,R / XOR A / JR 0200h: the same state each pass, but R read.
    Machine readsR;
    readsR.memory->Load(0x200, {0xED, 0x5F, 0xAF, 0x18, 0xFB});
    readsR.Change([](Registers& r) { r.pc = 0x200; });
    readsR.cpu.MarkLoop();
    for (int i = 0; i < 3; ++i)
        readsR.cpu.Step();
    EXPECT_FALSE(readsR.cpu.Looped());
    // 0300: INC B / JR 0300h: back at the start, B otherwise.
    Machine counts;
    counts.memory->Load(0x300, {0x04, 0x18, 0xFD});
    counts.Change([](Registers& r) { r.pc = 0x300; });
    counts.cpu.MarkLoop();
    counts.cpu.Step();
    counts.cpu.Step();
    EXPECT_FALSE(counts.cpu.Looped());
}

// GoBack returns to what Keep kept: registers, T-states and lines.
TEST(Loops, GoBackReturnsToTheKeptChip)
{
    Machine m;
    m.memory->Load(0, {0x3E, 0x12, 0x06, 0x34, 0x76});  // LD A,12h / LD B,34h / HALT
    m.cpu.Step();
    m.cpu.Keep();
    const Registers kept = m.Regs();
    const int64_t cycles = m.cpu.Cycles();
    m.cpu.Run(40);
    m.cpu.SetInterruptLine(true);
    ASSERT_TRUE(m.Regs().halted);
    m.cpu.GoBack();
    EXPECT_EQ(m.cpu.Cycles(), cycles);
    EXPECT_EQ(m.Regs().pc, kept.pc);
    EXPECT_EQ(m.Regs().bc, kept.bc);
    EXPECT_FALSE(m.Regs().halted);
    m.Change([](Registers& r) { r.iff1 = true; });
    EXPECT_EQ(m.cpu.Step(), 7) << "the INT line went back to low: LD B,n runs";
}

TEST(Reset, ClearsPcInterruptsAndMode)
{
    Machine m;
    m.Change([](Registers& r) {
        r.pc = 0x1234, r.i = 5, r.r = 9, r.im = 2, r.iff1 = r.iff2 = true, r.halted = true, r.bc = 0x4242;
    });
    m.cpu.Reset();
    Registers r = m.Regs();
    EXPECT_EQ(r.pc, 0);
    EXPECT_EQ(r.i, 0);
    EXPECT_EQ(r.r, 0);
    EXPECT_EQ(r.im, 0);
    EXPECT_FALSE(r.iff1 || r.iff2 || r.halted);
    EXPECT_EQ(r.af, 0xFFFF);
    EXPECT_EQ(r.sp, 0xFFFF);
    EXPECT_EQ(r.bc, 0x4242);
}

}  // namespace
}  // namespace z80
