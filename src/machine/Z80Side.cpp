#include "machine/Z80Side.h"

#include "machine/Map.h"

namespace machine {

namespace {

constexpr uint16_t YmStart = 0x4000, BankStart = 0x6000, VdpPage = 0x7F, WindowStart = 0x8000;
constexpr uint32_t VdpBase = 0xC00000;  // 0x7F00-0x7FFF reach 0xC00000-0xC000FF

int64_t NextZ80Cycle(int64_t clock) { return (clock + Z80Divider - 1) / Z80Divider * Z80Divider; }

}  // namespace

Z80Side::Z80Side(Map& map)
    : map_(map), cpu_(z80::Bus{
                     .Context = this,
                     // Its own RAM, the most frequent read, inline.
                     .Read =
                         [](void* c, uint16_t a) {
                             Z80Side* z = static_cast<Z80Side*>(c);
                             return a < YmStart ? z->ram_[a & 0x1FFF] : z->Read(a);
                         },
                     .Write = [](void* c, uint16_t a, uint8_t v) { static_cast<Z80Side*>(c)->Write(a, v); },
                     // No I/O devices answer the Z80's ports on the Mega Drive.
                     .In = [](void*, uint16_t) -> uint8_t { return 0xFF; },
                     .Out = [](void*, uint16_t, uint8_t) {},
                 })
{
    ym_.Reset(0);
}

void Z80Side::HoldAt(int64_t clock) { origin_ = NextZ80Cycle(clock) - cpu_.Cycles() * Z80Divider; }

void Z80Side::Restore(bool busRequested, bool resetReleased, int64_t clock)
{
    busRequested_ = busRequested;
    resetReleased_ = resetReleased;
    HoldAt(clock);
}

void Z80Side::RunTo(int64_t until)
{
    if (!Running()) {
        // Held off its bus or in reset: its time passes without it.
        if (Clock() < until)
            HoldAt(until);
        return;
    }
    while (Clock() < until)
        cpu_.Run(static_cast<int>((until - Clock() + Z80Divider - 1) / Z80Divider));
}

void Z80Side::WriteBusRequest(bool requested, int64_t clock)
{
    if (requested == busRequested_)
        return;
    RunTo(clock);
    busRequested_ = requested;
    // Given its bus back, the Z80 goes on at its next cycle.
    HoldAt(clock);
}

void Z80Side::WriteReset(bool released, int64_t clock)
{
    if (released == resetReleased_)
        return;
    RunTo(clock);
    resetReleased_ = released;
    HoldAt(clock);
    // The reset line goes to the YM2612 too.
    ym_.Reset(clock);
    if (released)
        cpu_.Reset();
}

uint8_t Z80Side::Read68k(uint16_t address, int64_t clock)
{
    if (address < YmStart)
        return ram_[address & 0x1FFF];
    if (address < BankStart)
        return ym_.Read(address & 3, clock);
    return 0xFF;  // the bank register, the VDP and the window answer nothing from this side
}

void Z80Side::Write68k(uint16_t address, uint8_t value, int64_t clock)
{
    if (address < YmStart) {
        ram_[address & 0x1FFF] = value;
        if (origins_)
            origins_->Z80RamWrite(address, value);
    } else if (address < BankStart)
        ym_.Write(address & 3, value, clock);
    else if ((address >> 8) == (BankStart >> 8))
        ShiftBank(value);
}

uint8_t Z80Side::Read(uint16_t address)
{
    if (address < YmStart)
        return ram_[address & 0x1FFF];
    if (address < BankStart)
        return ym_.Read(address & 3, Clock());
    if (address < WindowStart) {
        if ((address >> 8) != VdpPage)
            return 0xFF;
        cpu_.AddWaitStates(Z80WindowWaitStates);
        return map_.ReadForZ80(VdpBase | (address & 0xFF));
    }
    cpu_.AddWaitStates(Z80WindowWaitStates);
    return map_.ReadForZ80(bank_ | (address & 0x7FFF));
}

void Z80Side::Write(uint16_t address, uint8_t value)
{
    if (address < YmStart) {
        ram_[address & 0x1FFF] = value;
        if (origins_)
            origins_->Z80RamWrittenByZ80(address);
        return;
    }
    if (address < BankStart) {
        ym_.Write(address & 3, value, Clock());
        return;
    }
    if (address < WindowStart) {
        if ((address >> 8) == (BankStart >> 8)) {
            ShiftBank(value);
        } else if ((address >> 8) == VdpPage) {
            cpu_.AddWaitStates(Z80WindowWaitStates);
            map_.WriteForZ80(VdpBase | (address & 0xFF), value);
        }
        return;
    }
    cpu_.AddWaitStates(Z80WindowWaitStates);
    map_.WriteForZ80(bank_ | (address & 0x7FFF), value);
}

}  // namespace machine
