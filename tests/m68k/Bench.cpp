// m68k_bench [FRAMES]: the core's speed on a flat RAM bus, running a loop of
// common instructions (moves, arithmetic, logic, shifts, branches, calls) for
// FRAMES frames of 128,000 clocks, by Step() to count the instructions and by
// Run() as a console runs it: reports ns per instruction and ms per frame,
// in CPU time (the machine may be shared).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "m68k/Cpu.h"

namespace {

std::vector<uint8_t> ram(1 << 24);

uint8_t ReadByte(void*, uint32_t a, m68k::FunctionCode) { return ram[a]; }
uint16_t ReadWord(void*, uint32_t a, m68k::FunctionCode) { return uint16_t(ram[a] << 8 | ram[a + 1]); }
void WriteByte(void*, uint32_t a, uint8_t v, m68k::FunctionCode) { ram[a] = v; }
void WriteWord(void*, uint32_t a, uint16_t v, m68k::FunctionCode)
{
    ram[a] = uint8_t(v >> 8);
    ram[a + 1] = uint8_t(v);
}

void Put(uint32_t& at, std::initializer_list<uint16_t> words)
{
    for (uint16_t w : words) {
        WriteWord(nullptr, at, w, m68k::FunctionCode::UserData);
        at += 2;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 600;
    if (argc > 2 || frames < 1) {
        std::fprintf(stderr, "usage: m68k_bench [FRAMES]   (FRAMES a whole number from 1, default 600)\n");
        return 2;
    }
    uint32_t at = 0x1000;
    Put(at, {0x41F9, 0x0000, 0x8000,  // loop: LEA $8000,A0
             0x303C, 0x000F,          // MOVE.w #15,D0
             0x20C1,                  // inner: MOVE.l D1,(A0)+
             0xD282,                  // ADD.l D2,D1
             0x3418,                  // MOVE.w (A0)+,D2
             0xE349,                  // LSL.w #1,D1
             0xC243,                  // AND.w D3,D1
             0x4A41,                  // TST.w D1
             0x6702,                  // BEQ.s +2
             0x5283,                  // ADDQ.l #1,D3
             0x4EB9, 0x0000, 0x2000,  // JSR $2000
             0x51C8, 0xFFEA,          // DBRA D0,inner
             0x60D8});                // BRA loop
    uint32_t sub = 0x2000;
    Put(sub, {0x2202, 0x4841, 0x4E75});  // MOVE.l D2,D1; SWAP D1; RTS
    m68k::Bus bus;
    bus.ReadByte = ReadByte;
    bus.ReadWord = ReadWord;
    bus.WriteByte = WriteByte;
    bus.WriteWord = WriteWord;
    m68k::Cpu cpu(bus);
    m68k::Registers r;
    r.A[7] = r.Ssp = 0xF000;
    r.Pc = 0x1000;
    cpu.SetRegisters(r);
    constexpr int64_t kFrame = 128000;
    int64_t instructions = 0;
    std::clock_t start = std::clock();
    for (int f = 0; f < frames; ++f) {
        int64_t end = cpu.Cycles() + kFrame;
        while (cpu.Cycles() < end) {
            cpu.Step();
            ++instructions;
        }
    }
    double ns = double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    start = std::clock();
    for (int f = 0; f < frames; ++f)
        cpu.Run(kFrame);
    double runNs = double(std::clock() - start) * 1e9 / CLOCKS_PER_SEC;
    std::printf("m68k_bench: %d frames, %lld instructions; Step: %.2f ns per instruction, %.3f ms per frame; "
                "Run: %.2f ns per instruction, %.3f ms per frame\n",
                frames, static_cast<long long>(instructions), ns / double(instructions), ns / 1e6 / frames,
                runNs / double(instructions), runNs / 1e6 / frames);
    return 0;
}
