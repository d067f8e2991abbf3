// The VDP's ports on a blank chip, with a clock the test sets and a 68000
// memory the test fills: for driving the ports as the 68000 would.
#pragma once

#include "machine/VdpPorts.h"

#include <array>
#include <cstdint>

struct PortsFixture {
    vdp::VdpState Chip;
    machine::ChangeLog Log;
    machine::VdpPorts Ports{Chip, false};
    int64_t Clock = 0;
    std::array<uint16_t, 0x8000> Memory{};  // words at 0x000000-0x00FFFF

    PortsFixture()
    {
        Chip.Regs.Raw[1] = 0x54;   // mode 5, DMA enabled
        Chip.Regs.Raw[12] = 0x81;  // H40
        Chip.Regs.Raw[15] = 2;
        Chip.Regs = vdp::DecodeRegisters(Chip.Regs.Raw);
        Ports.Attach(
            {this, [](void* f) { return static_cast<PortsFixture*>(f)->Clock; }},
            {this, [](void* f, uint32_t a) { return static_cast<PortsFixture*>(f)->Memory[(a >> 1) & 0x7FFF]; }}, &Log);
    }
    void Register(int n, uint8_t v) { Ports.WriteControl(static_cast<uint16_t>(0x8000 | n << 8 | v)); }
    // A command: CD5-CD0 and a 17-bit address, as two control words.
    void Command(uint8_t code, uint32_t address)
    {
        Ports.WriteControl(static_cast<uint16_t>((code & 3) << 14 | (address & 0x3FFF)));
        Ports.WriteControl(static_cast<uint16_t>((code & 0x3C) << 2 | ((address >> 14) & 7)));
    }
    // Puts the beam at a line's start.
    void AtLine(int line, int64_t start)
    {
        Clock = start;
        Ports.StartLine(line, start);
    }
    void DmaRegisters(uint32_t length, uint32_t source, uint8_t type)
    {
        Register(19, static_cast<uint8_t>(length));
        Register(20, static_cast<uint8_t>(length >> 8));
        Register(21, static_cast<uint8_t>(source));
        Register(22, static_cast<uint8_t>(source >> 8));
        Register(23, static_cast<uint8_t>((type << 6) | ((source >> 16) & 0x3F)));
    }
};
