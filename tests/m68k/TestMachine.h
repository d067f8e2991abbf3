// A 68000 on 1 MiB of RAM (mirrored over the 24-bit bus) that records the
// bus cycles it sees: what the unit tests run programs on.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "m68k/Cpu.h"

struct BusCycle {
    char kind;  // 'r' read, 'w' write, 'i' interrupt acknowledge
    uint32_t address;
    m68k::FunctionCode fc;
    int64_t cycles;  // Cpu::Cycles() when the callback ran
};

class TestMachine {
public:
    explicit TestMachine(bool tasWritesBack = true) : ram_(1 << 20), cpu_(MakeBus(this, tasWritesBack)) {}

    m68k::Cpu& Cpu() { return cpu_; }
    std::vector<BusCycle>& Log() { return log_; }

    void Poke16(uint32_t address, uint16_t v)
    {
        ram_[address & kMask] = uint8_t(v >> 8);
        ram_[(address + 1) & kMask] = uint8_t(v);
    }
    void Poke32(uint32_t address, uint32_t v)
    {
        Poke16(address, uint16_t(v >> 16));
        Poke16(address + 2, uint16_t(v));
    }
    uint16_t Peek16(uint32_t address) const
    {
        return uint16_t(ram_[address & kMask] << 8 | ram_[(address + 1) & kMask]);
    }
    uint32_t Peek32(uint32_t address) const { return uint32_t(Peek16(address)) << 16 | Peek16(address + 2); }
    void Program(uint32_t address, std::initializer_list<uint16_t> words)
    {
        for (uint16_t w : words) {
            Poke16(address, w);
            address += 2;
        }
    }
    // Supervisor mode, mask 0, SSP 0x8000, PC as given; vectors point at
    // 0x1000 + 0x10 * vector.
    void Start(uint32_t pc, uint16_t sr = 0x2000)
    {
        for (uint32_t v = 2; v < 256; ++v)
            Poke32(v * 4, 0x1000 + 0x10 * v);
        m68k::Registers r;
        r.Ssp = r.A[7] = 0x8000;
        r.Usp = 0x7000;
        if (!(sr & 0x2000))
            r.A[7] = r.Usp;
        r.Sr = sr;
        r.Pc = pc;
        cpu_.SetRegisters(r);
        log_.clear();
    }

    int acknowledgeVector = m68k::AutoVector;
    int acknowledgedLevel = 0;
    int eClockPhase = 0;       // what the bus tells of the E clock
    int64_t eClockAsked = -1;  // the cycle it was last asked at
    int resets = 0;
    int waitStates = 0;  // added to every bus cycle at or past waitFrom
    uint32_t waitFrom = 0xFFFFFFFF;
    // A device that asserts raiseLevel on the interrupt line when written at
    // raiseAt.
    uint32_t raiseAt = 0xFFFFFFFF;
    int raiseLevel = 0;

private:
    static constexpr uint32_t kMask = (1 << 20) - 1;

    void Record(char kind, uint32_t address, m68k::FunctionCode fc)
    {
        log_.push_back({kind, address, fc, cpu_.Cycles()});
        if (address >= waitFrom && kind != 'i')
            cpu_.AddWaitCycles(waitStates);
        if (kind == 'w' && address == raiseAt)
            cpu_.SetInterruptLevel(raiseLevel);
    }
    static TestMachine& Of(void* c) { return *static_cast<TestMachine*>(c); }
    static m68k::Bus MakeBus(TestMachine* self, bool tasWritesBack)
    {
        m68k::Bus bus;
        bus.Context = self;
        bus.TasWritesBack = tasWritesBack;
        bus.ReadByte = [](void* c, uint32_t a, m68k::FunctionCode fc) -> uint8_t {
            Of(c).Record('r', a, fc);
            return Of(c).ram_[a & kMask];
        };
        bus.ReadWord = [](void* c, uint32_t a, m68k::FunctionCode fc) -> uint16_t {
            Of(c).Record('r', a, fc);
            return Of(c).Peek16(a);
        };
        bus.WriteByte = [](void* c, uint32_t a, uint8_t v, m68k::FunctionCode fc) {
            Of(c).Record('w', a, fc);
            Of(c).ram_[a & kMask] = v;
        };
        bus.WriteWord = [](void* c, uint32_t a, uint16_t v, m68k::FunctionCode fc) {
            Of(c).Record('w', a, fc);
            Of(c).Poke16(a, v);
        };
        bus.Acknowledge = [](void* c, int level) {
            Of(c).Record('i', uint32_t(level), m68k::FunctionCode::InterruptAcknowledge);
            Of(c).acknowledgedLevel = level;
            return Of(c).acknowledgeVector;
        };
        bus.ResetDevices = [](void* c) { ++Of(c).resets; };
        bus.EClockPhase = [](void* c, int64_t cycles) {
            Of(c).eClockAsked = cycles;
            return Of(c).eClockPhase;
        };
        return bus;
    }

    std::vector<uint8_t> ram_;
    std::vector<BusCycle> log_;
    m68k::Cpu cpu_;
};
