// m68k_bench [FRAMES [calls|loop|storm|tracked]]: the core's speed on a flat 16 MiB RAM bus (no
// console), FRAMES frames of 128,000 clocks each, in CPU time (the machine
// may be shared). Four programs:
// - calls: moves, arithmetic, logic, shifts, branches and a subroutine, by
//   Step() to count the instructions and by Run() as a console runs it;
// - loop: a 12-instruction loop of common operations (MOVE.L (An)+, ADD.L,
//   MOVE.W to (An)+, LSL.L, EOR.W, ADDQ, CMP.W #imm, BNE.S, NOT.W, MOVE.B to
//   -(An), ADDQ.W to An, ANDI.W, DBRA) by Run(): emulated Mcycles a second;
// - storm: an address error on every other instruction (the handler resets
//   the stack and faults again) by Run(): ns per fault, ms per frame;
// - tracked: the loop on the core built to follow data, every byte it
//   reads from its table tagged (the join a plain minimum: the core's cost
//   alone, not a tracker's).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include "m68k/Cpu.h"

namespace {

uint8_t ram[1 << 24];

uint8_t ReadByte(void*, uint32_t a, m68k::FunctionCode) { return ram[a]; }
uint16_t ReadWord(void*, uint32_t a, m68k::FunctionCode) { return uint16_t(ram[a] << 8 | ram[a + 1]); }
void WriteByte(void*, uint32_t a, uint8_t v, m68k::FunctionCode) { ram[a] = v; }
void WriteWord(void*, uint32_t a, uint16_t v, m68k::FunctionCode)
{
    ram[a] = uint8_t(v >> 8);
    ram[a + 1] = uint8_t(v);
}

void Put(uint32_t at, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        WriteWord(nullptr, at, w, m68k::FunctionCode::UserData);
        at += 2;
    }
}
void PutLong(uint32_t at, uint32_t v) { Put(at, {uint16_t(v >> 16), uint16_t(v)}); }

constexpr int64_t kFrame = 128000;

double CpuNs(std::clock_t start) { return double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC; }

// A supervisor-mode CPU at pc with the stack at 0xF000.
struct Machine {
    m68k::Cpu cpu;
    explicit Machine(uint32_t pc, m68k::Flow* flow = nullptr) : cpu(MakeBus(), flow)
    {
        m68k::Registers r;
        r.A[7] = r.Ssp = 0xF000;
        r.Pc = pc;
        cpu.SetRegisters(r);
    }
    static m68k::Bus MakeBus()
    {
        m68k::Bus bus;
        bus.ReadByte = ReadByte;
        bus.ReadWord = ReadWord;
        bus.WriteByte = WriteByte;
        bus.WriteWord = WriteWord;
        return bus;
    }
};

void Calls(int frames)
{
    Put(0x1000, {0x41F9, 0x0000, 0x8000,    // loop: LEA $8000,A0
                 0x303C, 0x000F,            // MOVE.w #15,D0
                 0x20C1,                    // inner: MOVE.l D1,(A0)+
                 0xD282,                    // ADD.l D2,D1
                 0x3418,                    // MOVE.w (A0)+,D2
                 0xE349,                    // LSL.w #1,D1
                 0xC243,                    // AND.w D3,D1
                 0x4A41,                    // TST.w D1
                 0x6702,                    // BEQ.s +2
                 0x5283,                    // ADDQ.l #1,D3
                 0x4EB9, 0x0000, 0x2000,    // JSR $2000
                 0x51C8, 0xFFEA,            // DBRA D0,inner
                 0x60D8});                  // BRA loop
    Put(0x2000, {0x2202, 0x4841, 0x4E75});  // MOVE.l D2,D1; SWAP D1; RTS
    Machine m(0x1000);
    int64_t instructions = 0;
    std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f) {
        int64_t end = m.cpu.Cycles() + kFrame;
        while (m.cpu.Cycles() < end) {
            m.cpu.Step();
            ++instructions;
        }
    }
    double ns = CpuNs(start);
    start = std::clock();
    for (int f = 0; f < frames; ++f)
        m.cpu.Run(kFrame);
    double runNs = CpuNs(start);
    std::printf("m68k_bench calls: %d frames, %lld instructions; Step: %.2f ns per instruction, %.3f ms per frame; "
                "Run: %.2f ns per instruction, %.3f ms per frame\n",
                frames, static_cast<long long>(instructions), ns / double(instructions), ns / 1e6 / frames,
                runNs / double(instructions), runNs / 1e6 / frames);
}

void Loop(int frames, bool tracked)
{
    Put(0x3000, {0x41F9, 0x0010, 0x0000,  // outer: LEA $100000,A0
                 0x43F9, 0x0020, 0x0000,  // LEA $200000,A1
                 0x45F9, 0x0030, 0x0000,  // LEA $300000,A2
                 0x303C, 0x03FF,          // MOVE.w #1023,D0
                 0x2218,                  // loop: MOVE.l (A0)+,D1
                 0xD481,                  // ADD.l D1,D2
                 0x32C2,                  // MOVE.w D2,(A1)+
                 0xE58A,                  // LSL.l #2,D2
                 0xB343,                  // EOR.w D1,D3
                 0x5284,                  // ADDQ.l #1,D4
                 0xBA7C, 0x1234,          // CMP.w #$1234,D5
                 0x6602,                  // BNE.s +2
                 0x4646,                  // NOT.w D6
                 0x1503,                  // MOVE.b D3,-(A2)
                 0x544B,                  // ADDQ.w #2,A3
                 0x0247, 0x7FFF,          // ANDI.w #$7FFF,D7
                 0x51C8, 0xFFE2,          // DBRA D0,loop
                 0x60C8});                // BRA outer
    for (uint32_t a = 0x100000; a < 0x101000; a += 4)
        PutLong(a, a * 2654435761u);
    m68k::Flow flow;
    flow.Tag = [](void*, uint32_t a) { return a >= 0x100000 && a < 0x101000 ? 0x80000000u | a : 0u; };
    flow.Join = [](void*, uint32_t a, uint32_t b) { return a < b ? a : b; };
    Machine m(0x3000, tracked ? &flow : nullptr);
    int64_t cycles = 0;
    std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f)
        cycles += m.cpu.Run(kFrame);
    double ns = CpuNs(start);
    std::printf(tracked ? "m68k_bench tracked: %d frames, %lld cycles; %.1f emulated Mcycles/s, %.3f ms per frame\n"
                        : "m68k_bench loop: %d frames, %lld cycles; %.1f emulated Mcycles/s, %.3f ms per frame\n",
                frames, static_cast<long long>(cycles), double(cycles) * 1e3 / ns, ns / 1e6 / frames);
}

void Storm(int frames)
{
    PutLong(3 * 4, 0x4000);       // the address error vector
    Put(0x4000, {0x4FEF, 0x000E,  // handler: LEA 14(A7),A7
                 0x3011});        // MOVE.w (A1),D0: A1 odd
    Machine m(0x4004);
    m68k::Registers r = m.cpu.GetRegisters();
    r.A[1] = 0x5001;
    m.cpu.SetRegisters(r);
    int64_t cycles = 0, faults = 0;
    std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f) {
        int64_t end = m.cpu.Cycles() + kFrame;
        while (m.cpu.Cycles() < end) {
            cycles += m.cpu.Step();
            faults += m.cpu.GetRegisters().Pc == 0x4000;
        }
    }
    double ns = CpuNs(start);
    start = std::clock();
    for (int f = 0; f < frames; ++f)
        m.cpu.Run(kFrame);
    double runNs = CpuNs(start);
    std::printf("m68k_bench storm: %d frames, %lld address errors; Step: %.1f ns per fault; Run: %.1f ns per fault, "
                "%.3f ms per frame\n",
                frames, static_cast<long long>(faults), ns / double(faults), runNs / double(faults),
                runNs / 1e6 / frames);
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    const char* only = argc > 2 ? argv[2] : "";
    bool known = !*only || !std::strcmp(only, "calls") || !std::strcmp(only, "loop") || !std::strcmp(only, "storm") ||
                 !std::strcmp(only, "tracked");
    if (argc > 3 || frames < 1 || !known) {
        std::fprintf(stderr, "usage: m68k_bench [FRAMES [calls|loop|storm|tracked]]   (FRAMES a whole number from 1, "
                             "default 600; all four programs unless one is named)\n");
        return 2;
    }
    if (!*only || !std::strcmp(only, "calls"))
        Calls(frames);
    if (!*only || !std::strcmp(only, "loop"))
        Loop(frames, false);
    if (!*only || !std::strcmp(only, "storm"))
        Storm(frames);
    if (!*only || !std::strcmp(only, "tracked"))
        Loop(frames, true);
    return 0;
}
