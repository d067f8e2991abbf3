// The core built to follow data: the tags its registers and writes carry.
// Each byte of a small data window has a tag of its own bit, and a join is
// the union of bits, so a tag shows exactly which bytes a value came from.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "m68k/Cpu.h"

namespace {

// The tag function below gives each of the eight bytes from Data its own bit, 0 to 7, so a test
// can say which byte a value came from; Out receives writes and Code holds the program.
constexpr uint32_t Data = 0x2000, Out = 0x3000, Code = 0x1000;
constexpr uint32_t B(int i) { return 1u << i; }
// Bit 8 lies outside the eight data bits, so a result that carries it shows A0's own tag reaching
// data.
constexpr uint32_t Pointer = B(8);  // the tag A0 carries: a pointer read from a table

using Lanes = std::array<uint32_t, 4>;  // [0] the low byte
// One bus write, with the tags in Flow.Written[0] and [1] when it reached the bus; operator== lets
// a whole list be compared to the expected list.
struct Written {
    uint32_t Address, First, Second;
    bool operator==(const Written&) const = default;
};

struct FlowMachine {
    // 64 KiB; every callback masks its address with 0xFFFF, so no address reads or writes outside
    // the vector.
    std::vector<uint8_t> Ram = std::vector<uint8_t>(0x10000);
    m68k::Flow Flow;
    std::vector<Written> Writes;
    // Declared after Ram, Flow and Writes, so those members are built before the Cpu gets the bus,
    // whose Context is this, and &Flow.
    m68k::Cpu Cpu{MakeBus(this), &Flow};

    static m68k::Bus MakeBus(FlowMachine* m)
    {
        m68k::Bus bus;
        bus.Context = m;
        bus.ReadByte = [](void* c, uint32_t a, m68k::FunctionCode) { return Of(c).Ram[a & 0xFFFF]; };
        bus.ReadWord = [](void* c, uint32_t a, m68k::FunctionCode) {
            const auto& ram = Of(c).Ram;
            return uint16_t(ram[a & 0xFFFF] << 8 | ram[(a + 1) & 0xFFFF]);
        };
        bus.WriteByte = [](void* c, uint32_t a, uint8_t v, m68k::FunctionCode) {
            Of(c).Ram[a & 0xFFFF] = v;
            Of(c).Took(a);
        };
        bus.WriteWord = [](void* c, uint32_t a, uint16_t v, m68k::FunctionCode) {
            Of(c).Ram[a & 0xFFFF] = uint8_t(v >> 8);
            Of(c).Ram[(a + 1) & 0xFFFF] = uint8_t(v);
            Of(c).Took(a);
        };
        // Every interrupt is autovectored.
        bus.Acknowledge = [](void*, int) { return m68k::AutoVector; };
        return bus;
    }
    static FlowMachine& Of(void* c) { return *static_cast<FlowMachine*>(c); }
    // Logs the write and clears both tag slots, so the next record holds only the next write's
    // tags and not what was left from an earlier one.
    void Took(uint32_t address)
    {
        Writes.push_back({address, Flow.Written[0], Flow.Written[1]});
        Flow.Written[0] = Flow.Written[1] = 0;
    }

    FlowMachine()
    {
        // Join is a bitwise OR, so a byte made from data bytes 1 and 3 carries 0b1010; addresses
        // outside the window tag to 0.
        Flow.Tag = [](void*, uint32_t a) { return a >= Data && a < Data + 8 ? B(int(a - Data)) : 0u; };
        Flow.Join = [](void*, uint32_t a, uint32_t b) { return a | b; };
        // The bytes are 0x81, 0x92, …, 0xF8, each with its top bit set, so a sign extension copies
        // a tagged sign byte into the upper lanes, as the EXT.l, MOVEA.w and ASR cases expect.
        for (uint32_t i = 0; i < 8; ++i)
            Ram[Data + i] = uint8_t(0x81 + 0x11 * i);
        for (uint32_t& t : Flow.A[0])
            t = Pointer;
    }
    // Writes the words big-endian from Code, starts in supervisor mode with A0 at Data and A1 at
    // Out, and steps until the PC reaches or passes the last word. A jump to a handler above the
    // code also ends the run.
    void Run(const std::vector<uint16_t>& code)
    {
        uint32_t at = Code;
        for (uint16_t w : code) {
            Ram[at++] = uint8_t(w >> 8);
            Ram[at++] = uint8_t(w);
        }
        m68k::Registers r;
        r.Ssp = r.A[7] = 0x8000;
        r.A[0] = Data;
        r.A[1] = Out;
        r.Pc = Code;
        Cpu.SetRegisters(r);
        while (Cpu.GetRegisters().Pc < at)
            Cpu.Step();
    }
    Lanes Reg(int r) const
    {
        // Numbers 0 to 7 pick D0 to D7 and 8 to 15 pick A0 to A7; lane [0] holds the low byte's
        // tag.
        const uint32_t* t = r < 8 ? Flow.D[r] : Flow.A[r - 8];
        return {t[0], t[1], t[2], t[3]};
    }
};

struct Case {
    const char* Name;
    std::vector<uint16_t> Code;
    std::vector<std::pair<int, Lanes>> Registers;  // D0-D7, then A0-A7 as 8-15
    std::vector<Written> Writes;
};

}  // namespace

TEST(FlowTest, RegistersAndWritesCarryTheBytesTheyCameFrom)
{
    // A word read from Data joins bytes 0 and 1, so ADD.w (A0),D2 gives lo in both low lanes.
    const uint32_t lo = B(0) | B(1);
    const Case cases[] = {
        {"a byte load", {0x1018}, {{0, {B(0), 0, 0, 0}}}, {}},
        {"a long load, its last byte lowest", {0x2210}, {{1, {B(3), B(2), B(1), B(0)}}}, {}},
        {"a word built from two bytes", {0x1018, 0xE148, 0x1018}, {{0, {B(1), B(0), 0, 0}}}, {}},
        {"arithmetic joins all it read", {0xD450}, {{2, {lo, lo, 0, 0}}}, {}},
        {"two registers added", {0x1018, 0x1218, 0xD001}, {{0, {lo, 0, 0, 0}}}, {}},
        {"MOVEQ makes its value", {0x1018, 0x7001}, {{0, {0, 0, 0, 0}}}, {}},
        {"logic goes byte by byte", {0x3010, 0x0A40, 0x00FF}, {{0, {B(1), B(0), 0, 0}}}, {}},
        {"NOT keeps each byte", {0x1018, 0x4600}, {{0, {B(0), 0, 0, 0}}}, {}},
        {"MOVEM loads each register its own word",
         {0x4C90, 0x0003},
         {{0, {B(1), B(0), B(0), B(0)}}, {1, {B(3), B(2), B(2), B(2)}}},
         {}},
        {"SWAP swaps the halves", {0x2210, 0x4841}, {{1, {B(1), B(0), B(3), B(2)}}}, {}},
        {"EXT.l spreads the sign byte", {0x3010, 0x48C0}, {{0, {B(1), B(0), B(0), B(0)}}}, {}},
        {"EXG exchanges", {0x1018, 0xC141}, {{0, {0, 0, 0, 0}}, {1, {B(0), 0, 0, 0}}}, {}},
        {"ASR.w #8 keeps the sign byte on top", {0x3010, 0xE040}, {{0, {B(0), B(0), 0, 0}}}, {}},
        {"LSR.l #4 joins neighbours", {0x2210, 0xE889}, {{1, {B(3) | B(2), B(2) | B(1), B(1) | B(0), B(0)}}}, {}},
        {"a displacement is an address, not data", {0x3028, 0x0002}, {{0, {B(3), B(2), 0, 0}}}, {}},
        {"LEA makes an address", {0x47E8, 0x0004}, {{11, {0, 0, 0, 0}}}, {}},
        {"memory to memory", {0x3290}, {}, {{Out, B(0), B(1)}}},
        {"a register written", {0x3010, 0x3280}, {}, {{Out, B(0), B(1)}}},
        {"an immediate written is made", {0x32BC, 0x1234}, {}, {{Out, 0, 0}}},
        {"CLR writes a value made, though it reads first", {0x4250}, {}, {{Data, 0, 0}}},
        {"MOVEA.w sign-extends, and the pointer written",
         {0x3450, 0x228A},
         {{10, {B(1), B(0), B(0), B(0)}}},
         {{Out, B(0), B(0)}, {Out + 2, B(0), B(1)}}},
        {"MOVE.l to -(An) writes its low word first",
         {0x2210, 0x2301},
         {},
         {{Out - 2, B(2), B(3)}, {Out - 4, B(0), B(1)}}},
        {"MOVEM.l to -(An), the last register first",
         {0x2210, 0x7000, 0x48E1, 0xC000},
         {},
         {{Out - 2, B(2), B(3)}, {Out - 4, B(0), B(1)}, {Out - 6, 0, 0}, {Out - 8, 0, 0}}},
        {"MOVEM.l writes each register's bytes",
         {0x2210, 0x7000, 0x48D1, 0x0003},
         {},
         {{Out, 0, 0}, {Out + 2, 0, 0}, {Out + 4, B(0), B(1)}, {Out + 6, B(2), B(3)}}},
    };
    for (const Case& c : cases) {
        // Each case gets a new machine, so no tag or write carries over from the case before.
        FlowMachine m;
        m.Run(c.Code);
        for (const auto& [reg, lanes] : c.Registers)
            EXPECT_EQ(m.Reg(reg), lanes) << c.Name << ": register " << reg;
        EXPECT_EQ(m.Writes, c.Writes) << c.Name;
    }
}

TEST(FlowTest, AnExceptionFrameIsMadeUp)
{
    // After a load, TRAP #0 and a division by zero of the loaded register:
    // the pushed PC and SR carry nothing read.
    const std::vector<uint16_t> programs[] = {{0x1018, 0x4E40}, {0x1018, 0x80FC, 0x0000}};
    for (const auto& code : programs) {
        FlowMachine m;
        // Offset 0x14 is vector 5, divide by zero, and 0x80 is vector 32, TRAP #0. Both point at
        // 0x4000, above the program, so Run stops once the exception is taken.
        for (uint32_t vector : {0x14u, 0x80u}) {
            m.Ram[vector + 2] = 0x40;  // the handler at 0x4000
            m.Ram[vector + 3] = 0x00;
        }
        m.Run(code);
        // The frame stores the PC as two words and the SR as one, which gives three writes, and
        // none of them may carry a data bit.
        ASSERT_EQ(m.Writes.size(), 3u) << code[1];
        for (const Written& w : m.Writes)
            EXPECT_EQ(w, (Written{w.Address, 0, 0})) << code[1];
    }
}
