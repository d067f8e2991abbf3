#include "machine/Map.h"

#include <algorithm>

namespace machine {

namespace {

constexpr uint32_t RomEnd = 0x400000;         // the cartridge's 4 MiB
constexpr uint32_t Z80Area = 0xA00000;        // to 0xA0FFFF: the Z80's 64 KiB seen from the 68000 (Z80Side.h)
constexpr uint32_t YmArea = 0xA04000;         // to 0xA05FFF: the YM2612, four ports mirrored
constexpr uint32_t IoArea = 0xA10000;         // to 0xA1001F: version, pads, control, serial
constexpr uint32_t BusRequest = 0xA11100;     // bit 8 (bit 0 of the even byte): Z80 bus request
constexpr uint32_t Z80Reset = 0xA11200;       // bit 8: the Z80's reset line released
constexpr uint32_t BackupControl = 0xA130F1;  // bit 0: backup RAM mapped in, bit 1: write-protected
// The VDP answers where A23-A21 = 110 and A18-A16, A7-A5 are 0: 0xC00000-0xC0001F
// mirrored every 0x100 and at 0xC80000, 0xD00000 and 0xD80000.
constexpr uint32_t VdpDecodeMask = 0xE700E0, VdpDecodeValue = 0xC00000;

bool IsData(m68k::FunctionCode fc)
{
    return fc == m68k::FunctionCode::UserData || fc == m68k::FunctionCode::SupervisorData;
}

uint32_t Be32(std::span<const uint8_t> rom, size_t at)
{
    return static_cast<uint32_t>(rom[at] << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3]);
}

uint8_t HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint8_t>(c - 'A' + 10);
    return 0xFF;
}

}  // namespace

Region RegionFromHeader(std::span<const uint8_t> rom)
{
    if (rom.size() < 0x1F3)
        return Region::Americas;
    bool japan = false, americas = false, europe = false;
    const uint8_t first = rom[0x1F0];
    const bool letters = first == 'J' || first == 'U' || first == 'E' || rom[0x1F1] == 'U' || rom[0x1F1] == 'E';
    if (letters || HexValue(first) == 0xFF) {
        for (size_t i = 0x1F0; i < 0x1F3; ++i) {
            japan |= rom[i] == 'J';
            americas |= rom[i] == 'U';
            europe |= rom[i] == 'E';
        }
    } else {
        // The newer form: one hex digit, bit 0 Japan, bit 2 Americas, bit 3 Europe.
        const uint8_t bits = HexValue(first);
        japan = bits & 1;
        americas = bits & 4;
        europe = bits & 8;
    }
    if (americas || (!japan && !europe))
        return Region::Americas;
    return japan ? Region::Japan : Region::Europe;
}

BackupRam BackupRamFromHeader(std::span<const uint8_t> rom)
{
    BackupRam ram;
    if (rom.size() < 0x1BC || rom[0x1B0] != 'R' || rom[0x1B1] != 'A')
        return ram;
    // Byte 0x1B2 bits 4-3: 10 even bytes, 11 odd bytes, 00 both.
    const int wiring = (rom[0x1B2] >> 3) & 3;
    ram.OddBytes = wiring != 2;
    ram.EvenBytes = wiring != 3;
    ram.Start = Be32(rom, 0x1B4) & 0xFFFFFF;
    ram.End = Be32(rom, 0x1B8) & 0xFFFFFF;
    // Only inside the cartridge's space, and no more than 1 MiB.
    if (ram.End <= ram.Start || ram.End >= RomEnd || ram.End - ram.Start >= 0x100000)
        return {};
    return ram;
}

BackupRam CartridgeBackupRam(std::span<const uint8_t> rom)
{
    constexpr uint32_t DefaultStart = 0x200000, DefaultEnd = 0x20FFFF, DefaultRomLimit = 0x200000;
    const BackupRam declared = BackupRamFromHeader(rom);
    if (declared.Present() || rom.size() > DefaultRomLimit)
        return declared;
    return {DefaultStart, DefaultEnd, true, true};
}

Map::Map(std::span<const uint8_t> rom, VdpPorts& vdp, Region region)
    : rom_(rom), vdp_(vdp), region_(region), backupRam_(CartridgeBackupRam(rom))
{
    if (backupRam_.Present()) {
        const uint32_t span = backupRam_.End - backupRam_.Start + 1;
        const bool both = backupRam_.OddBytes && backupRam_.EvenBytes;
        backup_.assign(both ? span : (span + 1) / 2, 0xFF);
    }
    romDirect_ = static_cast<uint32_t>(std::min<size_t>(rom_.size(), RomEnd)) & ~1u;
    if (backupRam_.Present())
        romDirect_ = std::min(romDirect_, backupRam_.Start & ~1u);
    // Past the ROM it answers from power-on; over the ROM once mapped in.
    backupMapped_ = backupRam_.Present() && backupRam_.Start >= rom_.size();
    // Control ports read back 0 (all lines inputs); the expansion port's data idles high.
    io_[0x07 >> 1] = 0x7F;
    PlugPads(input::PadKindForRom(rom), input::PadKindForRom(rom));
}

uint8_t Map::RomByte(uint32_t address) const
{
    if (rom_.empty())
        return 0xFF;
    return rom_[address % rom_.size()];
}

bool Map::InBackup(uint32_t address) const
{
    if (!backupRam_.Present() || address < backupRam_.Start || address > backupRam_.End)
        return false;
    return backupMapped_;
}

uint8_t* Map::BackupByte(uint32_t address)
{
    // One lane wired: D7-D0 holds the odd bytes, D15-D8 the even ones, and
    // the RAM keeps one byte a word.
    const bool odd = address & 1;
    if ((odd && !backupRam_.OddBytes) || (!odd && !backupRam_.EvenBytes))
        return nullptr;
    const uint32_t offset = address - backupRam_.Start;
    const uint32_t index = backupRam_.OddBytes && backupRam_.EvenBytes ? offset : offset >> 1;
    return index < backup_.size() ? &backup_[index] : nullptr;
}

void Map::PlugPads(input::PadKind first, input::PadKind second)
{
    const uint64_t idle = input::SixButtonIdleClocks(input::NtscMasterClockHz);
    pads_ = {input::Pad(first, idle), input::Pad(second, idle)};
}

uint64_t Map::PadClock() const
{
    const int64_t now = clock_.Now ? clock_.Now(clock_.Context) : 0;
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

// I/O registers, one a word at the odd byte: 0 version, 1-3 data of ports 1,
// 2 and the expansion port, 4-6 their control (bit 7 TH interrupt, bits 6-0
// 1 = output), 7-15 serial.
uint8_t Map::ReadIo(uint32_t address)
{
    const uint32_t reg = (address & 0x1F) >> 1;
    if (reg == 0) {
        // 0xA10001: bit 7 overseas, bit 6 PAL, bit 5 no expansion unit, bits 3-0 version 0
        const bool overseas = region_ != Region::Japan;
        return static_cast<uint8_t>((overseas ? 0x80 : 0) | (IsPal(region_) ? 0x40 : 0) | 0x20);
    }
    if (reg == 1 || reg == 2)
        return pads_[reg - 1].ReadData(PadClock());
    if (reg == 4 || reg == 5)
        return pads_[reg - 4].ReadControl();
    if (reg == 3) {
        // Expansion port, nothing plugged: lines set as outputs read back, inputs read 1.
        const uint8_t control = io_[6];
        return static_cast<uint8_t>((io_[3] & (control | 0x80)) | (0x7F & ~control));
    }
    return io_[reg];
}

void Map::WriteIo(uint32_t address, uint8_t value)
{
    const uint32_t reg = (address & 0x1F) >> 1;
    if (reg == 1 || reg == 2)
        pads_[reg - 1].WriteData(value, PadClock());
    else if (reg == 4 || reg == 5)
        pads_[reg - 4].WriteControl(value, PadClock());
    else if (reg != 0)
        io_[reg] = value;
}

uint8_t Map::ReadByte(uint32_t address)
{
    address &= 0xFFFFFF;
    if (address < RomEnd) {
        if (InBackup(address)) {
            const uint8_t* byte = BackupByte(address);
            return byte ? *byte : 0xFF;
        }
        return RomByte(address);
    }
    if (address >= WorkRamStart)
        return ram_[address & 0xFFFF];
    if ((address & 0xFF0000) == Z80Area) {
        WaitForZ80Area();
        // Only while the 68000 holds the bus of a Z80 out of reset.
        if (!z80_.BusGranted())
            return OpenBus(address);
        const uint8_t value = z80_.Read68k(static_cast<uint16_t>(address), cpu_ ? YmAccessClock() : Now());
        if (watcher_ && address >= YmArea && address < YmArea + 0x2000) [[unlikely]]
            watcher_->YmRead(vdp_.Here(), static_cast<int>(address & 3), value);
        return value;
    }
    if ((address & 0xFFFFE0) == IoArea) {
        const uint8_t value = ReadIo(address);
        const int port = static_cast<int>((address & 0x1F) >> 1);
        if (watcher_ && port >= 1 && port <= 3) [[unlikely]]
            watcher_->PadRead(vdp_.Here(), port, value);
        return value;
    }
    if ((address & 0xFFFF00) == BusRequest) {
        const bool granted = z80_.BusGranted();
        if (watcher_ && !(address & 1)) [[unlikely]]
            watcher_->Z80Bus(vdp_.Here(), Z80Line::BusGrantRead, granted);
        // bit 0 of the even byte: 0 once the bus is granted (at once here,
        // and only to a Z80 out of reset)
        return (address & 1) ? 0x00 : (granted ? 0x00 : 0x01);
    }
    if ((address & VdpDecodeMask) == VdpDecodeValue) {
        const uint16_t word = ReadVdp(address & ~1u, true);
        return static_cast<uint8_t>((address & 1) ? word : word >> 8);
    }
    return 0x00;  // nothing answers: read as 0
}

uint16_t Map::ReadOtherWord(uint32_t address)
{
    if ((address & VdpDecodeMask) == VdpDecodeValue)
        return ReadVdp(address, true);
    if ((address & 0xFF0000) == Z80Area) {
        // The Z80 bus is 8 bits wide: the byte shows in both halves.
        const uint8_t b = ReadByte(address);
        return static_cast<uint16_t>(b << 8 | b);
    }
    return static_cast<uint16_t>(ReadByte(address) << 8 | ReadByte(address + 1));
}

uint16_t Map::ReadVdp(uint32_t address, bool by68000)
{
    const uint32_t port = address & 0x1F;
    if (port < 0x04)
        return vdp_.ReadData();
    if (port < 0x08) {
        if (!by68000 || !cpu_)
            return vdp_.ReadStatus();
        // Genesis Plus GX reads the status as it stands where the
        // instruction ends: its start and the opcode's cycles.
        vdp_.SetAccessClock(AccessClock() + m68k::OpcodeCycles(cpu_->Opcode()) * M68kDivider);
        const uint16_t status = vdp_.ReadStatus();
        vdp_.SetAccessClock(-1);
        return status;
    }
    if (port < 0x10) {
        if (!by68000 || !cpu_)
            return vdp_.ReadHv();
        vdp_.SetAccessClock(AccessClock());
        const uint16_t hv = vdp_.ReadHv();
        vdp_.SetAccessClock(-1);
        return hv;
    }
    return 0x00;  // PSG and test registers read nothing
}

void Map::WriteVdp(uint32_t address, uint16_t value)
{
    const uint32_t port = address & 0x1F;
    if (port >= 0x08)
        return;  // HV counter, PSG, test registers: nothing the picture needs
    if (cpu_)
        vdp_.SetAccessClock(AccessClock());
    if (port < 0x04)
        vdp_.WriteData(value);
    else
        vdp_.WriteControl(value);
    vdp_.SetAccessClock(-1);
    HoldForVdp();
    UpdateInterrupt();
}

// A memory DMA holds the 68000 off its bus until the transfer ends, a full
// FIFO until its oldest entry is taken.
void Map::HoldForVdp()
{
    bool endsInstruction = false;
    const int64_t hold = vdp_.TakeBusHold(&endsInstruction);
    if (hold <= 0 || !cpu_)
        return;
    const int64_t access = AccessClock();
    heldIn_ = cpu_->InstructionStartCycles();
    heldUntil_ = access + hold;
    Hold(hold);
    if (endsInstruction) {
        resumeAt_ = heldUntil_;
        cpu_->ReturnAfterInstruction();
    }
}

// Without a console's clock to move, in whole cycles.
void Map::Hold(int64_t clocks)
{
    if (clocks == 0 || !cpu_)
        return;
    if (clock_.Hold)
        clock_.Hold(clock_.Context, clocks);
    else if (clocks > 0)
        cpu_->AddWaitCycles(static_cast<int>(ClocksToM68k(clocks)));
    UpdateStartDue();
}

void Map::UpdateInterrupt()
{
    // The lines change only with the level: the same level set again is
    // nothing to the CPU.
    const int level = vdp_.InterruptLevel();
    if (cpu_ && level != cpuLevel_) {
        cpuLevel_ = level;
        cpu_->SetInterruptLevel(level);
    }
}

void Map::WriteByte(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if (address >= WorkRamStart) {
        ram_[address & 0xFFFF] = value;
        if (origins_)
            origins_->RamWrite(address, 1, value);
        return;
    }
    if (address < RomEnd) {
        if (InBackup(address) && !backupProtected_)
            if (uint8_t* byte = BackupByte(address))
                *byte = value;
        return;  // the ROM is read only
    }
    if ((address & 0xFF0000) == Z80Area) {
        WaitForZ80Area();
        if (!z80_.BusGranted())
            return;
        if (watcher_ && address >= YmArea && address < YmArea + 0x2000) [[unlikely]]
            watcher_->YmWrite(vdp_.Here(), static_cast<int>(address & 3), value);
        z80_.Write68k(static_cast<uint16_t>(address), value, cpu_ ? YmAccessClock() : Now());
        return;
    }
    if ((address & 0xFFFFE0) == IoArea) {
        // The I/O chip sits on D7-D0 (/LWR only): an even byte goes nowhere.
        if (address & 1)
            WriteIo(address, value);
        return;
    }
    if ((address & 0xFFFF00) == BusRequest) {
        if (!(address & 1)) {
            z80_.WriteBusRequest(value & 1, cpu_ ? AccessClock() : Now());
            if (watcher_) [[unlikely]]
                watcher_->Z80Bus(vdp_.Here(), (value & 1) ? Z80Line::BusRequest : Z80Line::BusRelease, true);
        }
        return;
    }
    if ((address & 0xFFFF00) == Z80Reset) {
        if (!(address & 1)) {
            z80_.WriteReset(value & 1, cpu_ ? AccessClock() : Now());
            if (watcher_) [[unlikely]]
                watcher_->Z80Bus(vdp_.Here(), (value & 1) ? Z80Line::ResetRelease : Z80Line::ResetAssert, true);
        }
        return;
    }
    if (address == BackupControl) {
        // Bit 0 clear shows the ROM there again (backup RAM past the ROM too).
        backupMapped_ = backupRam_.Present() && (value & 1);
        backupProtected_ = value & 2;
        return;
    }
    if ((address & VdpDecodeMask) == VdpDecodeValue)
        // Quirk: a byte written to the VDP reaches both halves of the word.
        WriteVdp(address, static_cast<uint16_t>(value << 8 | value));
}

void Map::WriteWord(uint32_t address, uint16_t value)
{
    address &= 0xFFFFFE;
    if (address >= WorkRamStart) {
        ram_[address & 0xFFFF] = static_cast<uint8_t>(value >> 8);
        ram_[(address & 0xFFFF) + 1] = static_cast<uint8_t>(value);
        if (origins_)
            origins_->RamWrite(address, 2, value);
        return;
    }
    if ((address & VdpDecodeMask) == VdpDecodeValue) {
        WriteVdp(address, value);
        return;
    }
    if ((address & 0xFF0000) == Z80Area || (address & 0xFFFF00) == BusRequest || (address & 0xFFFF00) == Z80Reset) {
        // 8-bit devices take the high byte at the even address.
        WriteByte(address, static_cast<uint8_t>(value >> 8));
        return;
    }
    if ((address & 0xFFFFE0) == IoArea) {
        WriteIo(address + 1, static_cast<uint8_t>(value));  // the low byte, on D7-D0
        return;
    }
    WriteByte(address, static_cast<uint8_t>(value >> 8));
    WriteByte(address + 1, static_cast<uint8_t>(value));
}

uint8_t Map::OpenBus(uint32_t address) const
{
    const uint32_t pc = cpu_ ? cpu_->GetRegisters().Pc : 0;
    return pc < RomEnd ? RomByte((pc & ~1u) | (address & 1)) : 0xFF;
}

uint8_t Map::ServeZ80Read(uint32_t address)
{
    address &= 0xFFFFFF;
    if ((address & 0xFF0000) == Z80Area || (address & 0xFFF000) == (BusRequest & 0xFFF000))
        return 0xFF;
    if ((address & VdpDecodeMask) == VdpDecodeValue) {
        const uint16_t word = ReadVdp(address & ~1u, false);
        return static_cast<uint8_t>((address & 1) ? word : word >> 8);
    }
    return ReadByte(address);
}

void Map::ServeZ80Write(uint32_t address, uint8_t value)
{
    address &= 0xFFFFFF;
    if ((address & 0xFF0000) == Z80Area || (address & 0xFFF000) == (BusRequest & 0xFFF000))
        return;
    if ((address & VdpDecodeMask) == VdpDecodeValue) {
        const uint32_t port = address & 0x1F;
        const uint16_t word = static_cast<uint16_t>(value << 8 | value);
        if (port < 0x04)
            vdp_.WriteData(word);
        else if (port < 0x08)
            vdp_.WriteControl(word);
        // A DMA the Z80 starts holds the 68000's bus as well.
        Hold(vdp_.TakeBusHold());
        UpdateInterrupt();
        return;
    }
    WriteByte(address, value);
}

// Genesis Plus GX makes a 68000 write to the VDP's ports, and an HV
// counter read, at the clock the instruction began (after its refresh wait
// and the holds the VDP gave it within the instruction), not at the access's
// own bus cycle; a hold then counts from there. Kept so that runs stay frame
// for frame with it: the write FIFO's waits and the counter's values follow.
int64_t Map::AccessClock() const
{
    const int64_t start = cpu_->InstructionStartCycles();
    if (heldIn_ == start)
        return heldUntil_;
    return ClockAtCycle(start);
}

int64_t Map::CyclesAt(int64_t clock) const
{
    const int64_t cycles = cpu_ ? cpu_->Cycles() : 0;
    return cycles + (clock - Now() + M68kDivider - 1) / M68kDivider;
}

// Genesis Plus GX counts the E clock's phase in 68000 cycles from the
// frame's start, not from reset: (master clocks since the first blank line's
// start / 7) mod 10.
int Map::EClockPhase(int64_t cycles) const
{
    const int64_t since = ClockAtCycle(cycles) - vdp_.FrameStart();
    const int64_t m68kCycles = since >= 0 ? since / M68kDivider : -((-since + M68kDivider - 1) / M68kDivider);
    return static_cast<int>(((m68kCycles % 10) + 10) % 10);
}

int64_t Map::RefreshIn() const { return cpu_ ? std::max<int64_t>(0, CyclesAt(refreshDue_) - cpu_->Cycles()) : 0; }

// While watched, what the Z80's accesses reach is reported as the Z80's.
uint8_t Map::ReadForZ80(uint32_t address)
{
    servingZ80_ = watcher_ != nullptr;
    const uint8_t value = ServeZ80Read(address);
    servingZ80_ = false;
    return value;
}

void Map::WriteForZ80(uint32_t address, uint8_t value)
{
    servingZ80_ = watcher_ != nullptr;
    ServeZ80Write(address, value);
    servingZ80_ = false;
}

void Map::StartInstruction(uint16_t opcode)
{
    if (!cpu_)
        return;
    if (watcher_) [[unlikely]] {
        pc_ = cpu_->NextPc();
        if (instructions_)
            instructions_->Instruction(*cpu_, pc_, opcode, vdp_.Clock());
        constexpr uint16_t Rte = 0x4E73;
        if (opcode == Rte)
            watcher_->Returned(vdp_.Here());
    }
    const int64_t clock = Now();
    if (clock < refreshDue_)
        return;
    refreshDue_ = clock + RefreshPeriodCycles * M68kDivider;
    cpu_->AddWaitCycles(RefreshWaitCycles);
    UpdateStartDue();
}

// The refresh due within a long instruction takes the bus without a wait:
// the next one is a period later.
void Map::LongOperation(int cycles)
{
    if (!cpu_)
        return;
    if (ClockAtCycle(cpu_->InstructionStartCycles()) + cycles * M68kDivider >= refreshDue_) {
        refreshDue_ += RefreshPeriodCycles * M68kDivider;
        UpdateStartDue();
    }
}

void Map::WaitForZ80Area()
{
    if (!cpu_)
        return;
    const int64_t start = cpu_->InstructionStartCycles();
    if (z80AccessesIn_ != start) {
        z80AccessesIn_ = start;
        z80Accesses_ = 0;
    }
    ++z80Accesses_;
    cpu_->AddWaitCycles(Z80AreaWaitCycles);
}

m68k::Bus Map::CpuBus()
{
    m68k::Bus bus;
    bus.Context = this;
    bus.ReadByte = [](void* c, uint32_t a, m68k::FunctionCode) { return static_cast<Map*>(c)->ReadByte(a); };
    bus.ReadWord = [](void* c, uint32_t a, m68k::FunctionCode) { return static_cast<Map*>(c)->ReadWord(a); };
    bus.WriteByte = [](void* c, uint32_t a, uint8_t v, m68k::FunctionCode) { static_cast<Map*>(c)->WriteByte(a, v); };
    bus.WriteWord = [](void* c, uint32_t a, uint16_t v, m68k::FunctionCode) { static_cast<Map*>(c)->WriteWord(a, v); };
    // Chip quirk: the Mega Drive's bus arbiter does not complete TAS's
    // read-modify-write cycle, so TAS to memory sets no bit there (the flags
    // still come from the byte read).
    bus.TasWritesBack = false;
    bus.InstructionStart = [](void* c, uint16_t op) { static_cast<Map*>(c)->StartInstruction(op); };
    bus.StartDue = &startDue_;
    bus.LongOperation = [](void* c, int cycles) { static_cast<Map*>(c)->LongOperation(cycles); };
    bus.EClockPhase = [](void* c, int64_t cycles) { return static_cast<const Map*>(c)->EClockPhase(cycles); };
    if (!origins_) {
        // ROM below any backup RAM, and work RAM: read by the core itself.
        bus.Direct = rom_.data();
        bus.DirectEnd = romDirect_;
        bus.DirectRam = ram_.data();
        bus.DirectRamStart = WorkRamStart;
    } else {
        // Data reads told to the tracker too: a value moved keeps its source.
        bus.ReadByte = [](void* c, uint32_t a, m68k::FunctionCode fc) {
            Map* map = static_cast<Map*>(c);
            const uint8_t value = map->ReadByte(a);
            if (IsData(fc))
                map->origins_->DataRead(a, value, 1);
            return value;
        };
        bus.ReadWord = [](void* c, uint32_t a, m68k::FunctionCode fc) {
            Map* map = static_cast<Map*>(c);
            const uint16_t value = map->ReadWord(a);
            if (IsData(fc))
                map->origins_->DataRead(a, value, 2);
            return value;
        };
    }
    bus.Acknowledge = [](void* c, int level) {
        Map* map = static_cast<Map*>(c);
        map->vdp_.Acknowledge(level);
        if (map->watcher_) [[unlikely]]
            map->watcher_->Taken(map->vdp_.Here(), level == 6 ? Interrupt::V : Interrupt::H, level);
        map->UpdateInterrupt();
        return m68k::AutoVector;
    };
    return bus;
}

}  // namespace machine
