// z80_bench: the core over flat memory running a loop of loads, ALU work,
// (IX+d) operands, CB and ED forms, PUSH/POP and CALL/RET, one NTSC frame
// of T-states (3,579,545 Hz / 60) an iteration; reports emulated MHz.
#include <benchmark/benchmark.h>

#include "FlatMemory.h"

namespace {

// 0000 LD HL,4000h / LD IX,5000h / LD BC,0100h
// 000A loop: LD A,(HL) / ADD A,B / LD (HL),A / ADD A,(IX+1) / LD (IX+0),A
//      SRL A / PUSH BC / CALL 0030h / POP BC / INC HL / INC IX / DEC BC
//      LD A,B / OR C / JR NZ,loop / JP 0000h
// 0030 NEG / BIT 0,A / RET
void LoadProgram(z80::FlatMemory& memory)
{
    memory.Load(0x0000, {0x21, 0x00, 0x40, 0xDD, 0x21, 0x00, 0x50, 0x01, 0x00, 0x01});
    memory.Load(0x000A, {0x7E, 0x80, 0x77, 0xDD, 0x86, 0x01, 0xDD, 0x77, 0x00, 0xCB, 0x3F, 0xC5, 0xCD, 0x30,
                         0x00, 0xC1, 0x23, 0xDD, 0x23, 0x0B, 0x78, 0xB1, 0x20, 0xE8, 0xC3, 0x00, 0x00});
    memory.Load(0x0030, {0xED, 0x44, 0xCB, 0x47, 0xC9});
}

void FrameOfLoop(benchmark::State& state)
{
    z80::Machine m;
    LoadProgram(*m.memory);
    constexpr int kFrame = 3579545 / 60;
    int64_t tstates = 0;
    for (auto _ : state)
        tstates += m.cpu.Run(kFrame);
    state.counters["emulated_MHz"] = benchmark::Counter(double(tstates) / 1e6, benchmark::Counter::kIsRate);
    state.counters["times_real_speed"] = benchmark::Counter(double(tstates) / 3579545.0, benchmark::Counter::kIsRate);
}
BENCHMARK(FrameOfLoop);

}  // namespace

BENCHMARK_MAIN();
