// A flat 64 KiB of RAM and a port space that reads 0xFF, for the core's tests
// and benchmark; a read can add wait states through the CPU it serves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "z80/Cpu.h"

namespace z80 {

struct FlatMemory {
    uint8_t ram[65536]{};
    Cpu* cpu = nullptr;
    int waitPerRead = 0;              // wait states a memory read adds
    std::vector<int64_t> readCycles;  // Cpu::Cycles() at each memory read, when recorded
    bool recordReads = false;
    int stopOnWriteTo = -1;  // an address whose write calls Cpu::StopRun
    std::vector<std::pair<uint16_t, uint8_t>> outs;

    void Load(uint16_t address, std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            ram[address++] = b;
    }
    Bus MakeBus()
    {
        Bus bus;
        bus.Context = this;
        bus.Read = [](void* c, uint16_t a) {
            auto* m = static_cast<FlatMemory*>(c);
            if (m->recordReads)
                m->readCycles.push_back(m->cpu->Cycles());
            if (m->waitPerRead)
                m->cpu->AddWaitStates(m->waitPerRead);
            return m->ram[a];
        };
        bus.Write = [](void* c, uint16_t a, uint8_t v) {
            auto* m = static_cast<FlatMemory*>(c);
            m->ram[a] = v;
            if (a == m->stopOnWriteTo)
                m->cpu->StopRun();
        };
        bus.In = [](void*, uint16_t) -> uint8_t { return 0xFF; };
        bus.Out = [](void* c, uint16_t port, uint8_t v) { static_cast<FlatMemory*>(c)->outs.push_back({port, v}); };
        return bus;
    }
};

// A CPU over its own flat memory, registers zero but SP 0xF000.
struct Machine {
    std::unique_ptr<FlatMemory> memory = std::make_unique<FlatMemory>();
    Cpu cpu{memory->MakeBus()};
    Machine()
    {
        memory->cpu = &cpu;
        Registers r;
        r.af = 0;
        r.sp = 0xF000;
        cpu.SetRegisters(r);
    }
    Registers Regs() const { return cpu.GetRegisters(); }
    template <class Edit> void Change(Edit edit)
    {
        Registers r = cpu.GetRegisters();
        edit(r);
        cpu.SetRegisters(r);
    }
};

}  // namespace z80
