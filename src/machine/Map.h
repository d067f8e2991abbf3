// The 68000's address map of the console: cartridge ROM, work RAM, the Z80
// area, I/O, the Z80 bus controls, the VDP and cartridge backup RAM. Every
// access wraps or is ignored as the console decodes it; the ROM is only read.
#pragma once

#include "input/Input.h"
#include "m68k/Cpu.h"
#include "machine/VdpPorts.h"
#include "machine/Z80Side.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace machine {

// The version register's region bits (0xA10001 bits 7-6): overseas, PAL.
enum class Region : uint8_t { Japan, Americas, Europe };
// From the ROM header's region field (0x1F0-0x1F2): "J", "U", "E" letters
// or a hex digit of bits Japan 1, Americas 4, Europe 8. Americas when it says
// none; the first one named of Americas, Japan, Europe wins.
Region RegionFromHeader(std::span<const uint8_t> rom);
inline bool IsPal(Region region) { return region == Region::Europe; }

// Backup RAM a cartridge declares at 0x1B0: "RA", type, start and end.
struct BackupRam {
    uint32_t Start = 0, End = 0;               // inclusive 68000 addresses
    bool OddBytes = false, EvenBytes = false;  // wired on D7-D0 (odd) or D15-D8 (even)
    bool Present() const { return End > Start; }
};
BackupRam BackupRamFromHeader(std::span<const uint8_t> rom);
// The backup RAM the cartridge is taken to have: the header's; else, for a
// ROM of up to 2 MiB, 64 KiB on both byte lanes at 0x200000-0x20FFFF, where
// games (homebrew above all) save without declaring it, as Genesis Plus GX
// gives them; else none.
BackupRam CartridgeBackupRam(std::span<const uint8_t> rom);

// 0xE00000-0xFFFFFF: 64 KiB of work RAM, mirrored.
constexpr uint32_t WorkRamStart = 0xE00000;

class Map {
public:
    // rom stays the caller's and must outlive the map.
    Map(std::span<const uint8_t> rom, VdpPorts& vdp, Region region);
    // The CPU the VDP's interrupt line goes to.
    void Connect(m68k::Cpu* cpu)
    {
        cpu_ = cpu;
        cpuLevel_ = -1;
    }
    // Work RAM's writes told to tracker, while origins are tracked (null: not).
    void Track(origins::Tracker* tracker) { origins_ = tracker; }
    // The master clock the 68000's accesses happen at (the Z80's side and
    // the YM2612 keep time by it).
    void SetClock(ClockSource clock) { clock_ = clock; }
    // The pads on control ports 1 and 2 (0xA10003 / 0xA10005): their kind
    // and what the player holds (the 6-button pad's idle time runs on the
    // clock SetClock gives).
    void PlugPads(input::PadKind first, input::PadKind second);
    input::Pad& PadOn(int port) { return pads_[port & 1]; }
    // The bus the 68000 is built over: its reads and writes come here (and
    // its data reads to the tracker, when one is given before).
    m68k::Bus CpuBus();

    std::array<uint8_t, 0x10000>& Ram() { return ram_; }  // 68000 order
    const std::array<uint8_t, 0x10000>& Ram() const { return ram_; }
    std::array<uint8_t, 0x2000>& Z80Ram() { return z80_.Ram(); }
    // The Z80, its RAM, bus lines, bank register and the YM2612.
    Z80Side& Z80() { return z80_; }
    const Z80Side& Z80() const { return z80_; }
    const std::array<uint8_t, 0x2000>& Z80Ram() const { return z80_.Ram(); }
    // Backup RAM's bytes (blank, 0xFF... unless given), in cartridge order.
    std::vector<uint8_t>& Backup() { return backup_; }

    uint8_t ReadByte(uint32_t address);
    // ROM and work RAM, the 68000's most frequent reads, inline.
    uint16_t ReadWord(uint32_t address)
    {
        address &= 0xFFFFFE;
        if (address < romDirect_)
            return static_cast<uint16_t>(rom_[address] << 8 | rom_[address + 1]);
        if (address >= WorkRamStart)
            return static_cast<uint16_t>(ram_[address & 0xFFFF] << 8 | ram_[(address & 0xFFFF) + 1]);
        return ReadOtherWord(address);
    }
    void WriteByte(uint32_t address, uint8_t value);
    void WriteWord(uint32_t address, uint16_t value);
    // The first DRAM refresh wait this many 68000 cycles from now; and how
    // many there are to the next (0: at the next instruction), as a state
    // keeps them.
    void StartRefreshIn(int64_t cycles)
    {
        refreshDue_ = Now() + cycles * M68kDivider;
        UpdateStartDue();
    }
    int64_t RefreshIn() const;
    // The master clock the frame began at (the first blank line's start):
    // the E clock's phase is counted from it.
    void StartFrame(int64_t clock)
    {
        vdp_.StartFrame(clock);
        z80_.Ym().StartFrame(clock);
    }
    // After the 68000 returned from Run: where a hold ended its
    // instruction, its clock is put at the hold's end.
    void SettleHold()
    {
        if (resumeAt_ < 0) [[likely]]
            return;
        const int64_t back = resumeAt_ - Now();
        resumeAt_ = -1;
        Hold(back);
    }
    // Puts the VDP's interrupt level on the CPU's IPL lines.
    void UpdateInterrupt();
    // Reports instructions, interrupts taken, pad reads, the Z80's bus and
    // YM2612 writes to watcher (null: none).
    void Watch(Watcher* watcher)
    {
        watcher_ = watcher;
        instructions_ = watcher ? watcher->InstructionTarget() : nullptr;
        // Between instructions, the one about to run.
        pc_ = cpu_ ? cpu_->NextPc() : 0;
        z80_.Watch(watcher);
        UpdateStartDue();
    }
    // The instruction the 68000 is executing (kept only while watched).
    uint32_t InstructionPc() const { return pc_; }
    // Where a master clock of this line or a later one falls (for watchers).
    Where WhereAt(int64_t clock) const { return vdp_.WhereAt(clock); }
    // Serving the Z80 (its access to the VDP's ports is its own).
    bool ServingZ80() const { return servingZ80_; }
    // The 68000's space as the Z80's window reaches it: the Z80's own area
    // and the bus controls answer nothing there.
    uint8_t ReadForZ80(uint32_t address);
    // A cartridge ROM byte nothing maps over: the same whenever it is read,
    // and a write to it goes nowhere.
    bool RomFixed(uint32_t address) const { return (address & 0xFFFFFF) < romDirect_; }
    void WriteForZ80(uint32_t address, uint8_t value);

private:
    uint16_t ReadOtherWord(uint32_t address);
    uint8_t RomByte(uint32_t address) const;
    bool InBackup(uint32_t address) const;
    // The backup byte at a 68000 address in it, or null where its byte lane
    // is not wired.
    uint8_t* BackupByte(uint32_t address);
    uint8_t ReadIo(uint32_t address);
    void WriteIo(uint32_t address, uint8_t value);
    uint64_t PadClock() const;
    uint8_t ServeZ80Read(uint32_t address);
    void ServeZ80Write(uint32_t address, uint8_t value);
    // by68000: timed as the 68000's access (the Z80's are read as they stand).
    uint16_t ReadVdp(uint32_t address, bool by68000);
    void WriteVdp(uint32_t address, uint16_t value);

    std::span<const uint8_t> rom_;
    VdpPorts& vdp_;
    Region region_;
    m68k::Cpu* cpu_ = nullptr;
    int cpuLevel_ = -1;  // the interrupt level last put on the CPU's lines (-1: none yet)
    origins::Tracker* origins_ = nullptr;
    int64_t refreshDue_ = 0;  // master clock of the next refresh wait
    int EClockPhase(int64_t cycles) const;
    // The 68000 tells StartInstruction of the instructions from this cycle
    // on: the next refresh's, or every one while watched.
    int64_t startDue_ = 0;
    void UpdateStartDue() { startDue_ = watcher_ ? std::numeric_limits<int64_t>::min() : CyclesAt(refreshDue_); }
    // The 68000 cycle that starts at or after a master clock, and the master
    // clock of a 68000 cycle (of the instruction running now or before).
    int64_t CyclesAt(int64_t clock) const;
    int64_t ClockAtCycle(int64_t cycles) const { return Now() - (cpu_->Cycles() - cycles) * M68kDivider; }
    // The instruction begun at heldIn_ was held by the VDP up to heldUntil_
    // (a master clock): its later port accesses are made there.
    int64_t heldUntil_ = 0, heldIn_ = -1;
    void HoldForVdp();
    // Holds the 68000 this many master clocks (fewer than 0: back to a
    // hold's end, the rest of its instruction lost).
    void Hold(int64_t clocks);
    int64_t resumeAt_ = -1;  // the master clock the 68000 goes on at after its instruction, if set
    int64_t AccessClock() const;
    void StartInstruction(uint16_t opcode);
    void LongOperation(int cycles);
    Watcher* watcher_ = nullptr;
    uint32_t pc_ = 0;
    bool servingZ80_ = false;
    Watcher* instructions_ = nullptr;  // the watcher of each instruction, if one wants it
    void WaitForZ80Area();
    // Genesis Plus GX makes a 68000 access to the YM2612 at the clock its
    // instruction began, each Z80-area access of it so far a cycle later.
    int64_t z80AccessesIn_ = -1;
    int z80Accesses_ = 0;
    int64_t YmAccessClock() const { return AccessClock() + int64_t{z80Accesses_} * M68kDivider; }
    int64_t Now() const { return clock_.Now ? clock_.Now(clock_.Context) : (cpu_ ? cpu_->Cycles() * M68kDivider : 0); }
    // What a read nothing answers gives: the prefetched word at the PC.
    uint8_t OpenBus(uint32_t address) const;
    int64_t refreshAt_ = -1;
    void Refresh(uint16_t opcode);
    std::array<uint8_t, 0x10000> ram_{};
    Z80Side z80_{*this};
    ClockSource clock_;
    std::array<uint8_t, 0x20> io_{};  // 0xA10001-0xA1001F, odd bytes
    std::array<input::Pad, 2> pads_;
    BackupRam backupRam_;
    std::vector<uint8_t> backup_;
    bool backupMapped_ = false;     // 0xA130F1 bit 0: backup RAM mapped in
    bool backupProtected_ = false;  // 0xA130F1 bit 1: its writes are lost
    uint32_t romDirect_ = 0;        // below it a word read is the ROM's, whatever is mapped
};

}  // namespace machine
