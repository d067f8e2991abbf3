#include "machine/Map.h"
#include "PortsFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using machine::Map;
using machine::Region;

namespace {

// A ROM of size bytes, byte i = i & 0xFF, with a header region field.
std::vector<uint8_t> Rom(size_t size, const std::string& region = "U  ")
{
    std::vector<uint8_t> rom(size);
    for (size_t i = 0; i < size; ++i)
        rom[i] = static_cast<uint8_t>(i);
    for (size_t i = 0; i < 3 && 0x1F0 + i < size; ++i)
        rom[0x1F0 + i] = static_cast<uint8_t>(region[i]);
    return rom;
}

struct MapFixture : PortsFixture {
    std::vector<uint8_t> Bytes;
    Map M;
    explicit MapFixture(std::vector<uint8_t> rom, Region region = Region::Americas)
        : Bytes(std::move(rom)), M(Bytes, Ports, region)
    {}
};

}  // namespace

TEST(Map, AddressesWrapMirrorOrAreIgnored)
{
    MapFixture f(Rom(0x8000));
    f.M.WriteWord(0xA11200, 0x0100);  // the Z80 out of reset, its bus held
    f.M.WriteWord(0xA11100, 0x0100);
    struct Read {
        uint32_t Address;
        uint8_t Value;
    } reads[] = {
        {0x000202, 0x02}, {0x008202, 0x02},   // the ROM mirrored over its size
        {0x3FFFFF, 0xFF}, {0x1000202, 0x02},  // 24 address lines
        {0x400000, 0x00},                     // nothing there
        {0xA04000, 0x00},                     // YM2612 status: not busy, no timer overflow
        {0xA10001, 0xA0},                     // overseas NTSC, no expansion unit
        {0xA10003, 0x7F},                     // pad 1: nothing pressed
    };
    for (const Read& r : reads)
        EXPECT_EQ(f.M.ReadByte(r.Address), r.Value) << std::hex << r.Address;
    // The ROM is read only.
    f.M.WriteWord(0x000200, 0xFFFF);
    EXPECT_EQ(f.M.ReadWord(0x000200), 0x0001);
    EXPECT_EQ(f.Bytes[0x200], 0x00);
    // Work RAM at 0xFF0000, mirrored from 0xE00000.
    f.M.WriteWord(0xFF1234, 0xBEEF);
    EXPECT_EQ(f.M.ReadWord(0xE01234), 0xBEEF);
    EXPECT_EQ(f.M.ReadByte(0xEF1235), 0xEF);
    // Z80 RAM, twice over 16 KiB; word reads see the byte in both halves.
    f.M.WriteByte(0xA00010, 0x5A);
    EXPECT_EQ(f.M.ReadByte(0xA02010), 0x5A);
    EXPECT_EQ(f.M.ReadWord(0xA00010), 0x5A5A);
    f.M.WriteByte(0xA05000, 0x2B);  // YM2612 address: not a write to the chip
    EXPECT_EQ(f.M.ReadByte(0xA05000), 0x00);
}

TEST(Map, RegionFromTheHeaderOrOverride)
{
    struct Case {
        std::string Field;
        Region Expected;
    } cases[] = {{"J  ", Region::Japan},    {"E  ", Region::Europe},  {"JUE", Region::Americas},
                 {"JE ", Region::Japan},    {"8  ", Region::Europe},  {"1  ", Region::Japan},
                 {"F  ", Region::Americas}, {"   ", Region::Americas}};
    for (const Case& c : cases)
        EXPECT_EQ(machine::RegionFromHeader(Rom(0x400, c.Field)), c.Expected) << c.Field;
    EXPECT_EQ(machine::RegionFromHeader(Rom(0x100)), Region::Americas);
    MapFixture japan(Rom(0x400), Region::Japan), europe(Rom(0x400), Region::Europe);
    EXPECT_EQ(japan.M.ReadByte(0xA10001), 0x20);
    EXPECT_EQ(europe.M.ReadByte(0xA10001), 0xE0);
}

TEST(Map, Z80BusIsGrantedAtOnceToAZ80OutOfReset)
{
    MapFixture f(Rom(0x400));
    EXPECT_EQ(f.M.ReadWord(0xA11100) & 0x100, 0x100);
    f.M.WriteWord(0xA11100, 0x0100);
    EXPECT_TRUE(f.M.Z80().BusRequested());
    // Held in reset, the Z80 grants nothing and its RAM is out of reach.
    EXPECT_EQ(f.M.ReadWord(0xA11100) & 0x100, 0x100);
    f.M.WriteByte(0xA00010, 0x5A);
    EXPECT_EQ(f.M.Z80Ram()[0x10], 0x00);
    f.M.WriteWord(0xA11200, 0x0100);
    EXPECT_TRUE(f.M.Z80().ResetReleased());
    EXPECT_EQ(f.M.ReadWord(0xA11100) & 0x100, 0);
    f.M.WriteByte(0xA02010, 0x5A);  // the 8 KiB mirrored
    EXPECT_EQ(f.M.ReadByte(0xA00010), 0x5A);
    EXPECT_EQ(f.M.ReadWord(0xA00010), 0x5A5A);
}

TEST(Map, Z80BankRegisterShiftsInOneBitAWrite)
{
    MapFixture f(Rom(0x400));
    f.M.WriteWord(0xA11200, 0x0100);
    f.M.WriteWord(0xA11100, 0x0100);
    // 0x3F8000 >> 15 = 0x7F: bits 0-8 = 1,1,1,1,1,1,1,0,0, written low bit first.
    for (int bit : {1, 1, 1, 1, 1, 1, 1, 0, 0})
        f.M.WriteByte(0xA06000, static_cast<uint8_t>(bit | 0xFE * (bit ^ 1)));
    EXPECT_EQ(f.M.Z80().Bank(), 0x3F8000u);
}

TEST(Map, VdpPortsAndTheirMirrors)
{
    MapFixture f(Rom(0x400));
    f.M.WriteWord(0xC00004, 0x8F04);  // reg 15 = 4
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 4);
    f.M.WriteWord(0xD80104, 0x8F02);  // a mirror
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 2);
    f.M.WriteWord(0xC10004, 0x8F08);  // A16 set: not the VDP
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 2);
    // A byte written to a port reaches both halves.
    f.M.WriteByte(0xC00005, 0x8F);
    EXPECT_EQ(f.Chip.Regs.AutoIncrement, 0x8F);
    f.M.WriteWord(0xC00004, 0x8F02);
    f.M.WriteWord(0xC00004, 0xC000);  // CRAM write 0
    f.M.WriteWord(0xC00006, 0x0000);
    f.M.WriteWord(0xC00000, 0x0ACE);
    EXPECT_EQ(f.Chip.Cram[0], 0x0ACE & 0x0EEE);
    EXPECT_EQ(f.M.ReadWord(0xC00004) & 0x3400, 0x3400);
}

TEST(Map, BackupRamWhereTheHeaderDeclaresIt)
{
    std::vector<uint8_t> rom = Rom(0x100000);
    const uint8_t header[] = {'R', 'A', 0xF8, 0x20, 0x00, 0x20, 0x00, 0x01, 0x00, 0x20, 0x3F, 0xFF};
    std::copy(std::begin(header), std::end(header), rom.begin() + 0x1B0);
    MapFixture f(rom);
    // Odd bytes only, past the ROM: always there, blank until written.
    EXPECT_EQ(f.M.ReadByte(0x200001), 0xFF);
    f.M.WriteByte(0x200001, 0x42);
    f.M.WriteByte(0x200003, 0x43);
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x42);
    EXPECT_EQ(f.M.ReadByte(0x200003), 0x43);
    EXPECT_EQ(f.M.Backup()[1], 0x43);
    EXPECT_EQ(f.M.ReadByte(0x200002), 0xFF);  // even bytes are not wired
    f.M.WriteByte(0x200002, 0x99);            // and a write there is lost
    EXPECT_EQ(f.M.ReadByte(0x200002), 0xFF);
    EXPECT_EQ(f.M.Backup()[1], 0x43);
    EXPECT_EQ(f.M.Backup().size(), 0x2000u);

    // Over a 4 MiB ROM it shows only when 0xA130F1 bit 0 maps it in.
    std::vector<uint8_t> big = Rom(0x400000);
    std::copy(std::begin(header), std::end(header), big.begin() + 0x1B0);
    MapFixture g(big);
    EXPECT_EQ(g.M.ReadByte(0x200001), 0x01);
    g.M.WriteByte(0xA130F1, 1);
    EXPECT_EQ(g.M.ReadByte(0x200001), 0xFF);
    g.M.WriteByte(0xA130F1, 0);
    EXPECT_EQ(g.M.ReadByte(0x200001), 0x01);
}

// A cartridge of up to 2 MiB that declares nothing has 64 KiB on both lanes
// at 0x200000; 0xA130F1 bit 0 clear shows the ROM there, bit 1 write-protects.
TEST(Map, UndeclaredBackupRamOnSmallCartridges)
{
    MapFixture f(Rom(0x100000));
    EXPECT_EQ(f.M.ReadWord(0x200000), 0xFFFF);
    f.M.WriteWord(0x20FFFE, 0x1337);
    f.M.WriteByte(0x200001, 0x42);
    EXPECT_EQ(f.M.ReadWord(0x20FFFE), 0x1337);
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x42);
    EXPECT_EQ(f.M.Backup().size(), 0x10000u);
    EXPECT_EQ(f.M.ReadByte(0x210001), 0x01);  // past its 64 KiB: the ROM's mirror

    f.M.WriteByte(0xA130F1, 3);  // mapped, write-protected
    f.M.WriteByte(0x200001, 0x99);
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x42);
    f.M.WriteByte(0xA130F1, 0);  // the ROM shows, and writes go nowhere
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x01);
    f.M.WriteByte(0x200001, 0x77);
    f.M.WriteByte(0xA130F1, 1);  // mapped and writable again
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x42);
    f.M.WriteByte(0x200001, 0x55);
    EXPECT_EQ(f.M.ReadByte(0x200001), 0x55);

    // A larger ROM fills the space itself: no backup RAM unless declared.
    MapFixture g(Rom(0x300000));
    g.M.WriteByte(0x200001, 0x42);
    EXPECT_EQ(g.M.ReadByte(0x200001), 0x01);
    EXPECT_TRUE(g.M.Backup().empty());
}

// A 68000 HV counter read counts from the clock its instruction began, not
// from the read's bus cycle 8 cycles (3 H32 counts) on.
TEST(Map, HvReadAtTheInstructionsStart)
{
    std::vector<uint8_t> rom = Rom(0x400);
    const uint8_t read[] = {0x30, 0x39, 0x00, 0xC0, 0x00, 0x08};  // MOVE.W ($C00008).L,D0
    std::copy(std::begin(read), std::end(read), rom.begin() + 0x200);
    MapFixture f(std::move(rom));
    f.Register(12, 0x00);  // H32: 20 clocks a count
    m68k::Cpu cpu(f.M.CpuBus());
    f.M.Connect(&cpu);
    const machine::ClockSource clock{&cpu, [](void* c) { return static_cast<m68k::Cpu*>(c)->Cycles() * 7; }};
    f.Ports.Attach(clock, {}, &f.Log);
    f.M.SetClock(clock);
    f.M.StartRefreshIn(100);
    m68k::Registers r;
    r.Pc = 0x200;
    cpu.SetRegisters(r);
    const int64_t start = cpu.Cycles() * 7;
    f.Ports.StartLine(100, start - 1000);
    cpu.Step();
    EXPECT_EQ(cpu.GetRegisters().D[0] & 0xFF, machine::HCounterByte(1000, false));
    EXPECT_NE(cpu.GetRegisters().D[0] & 0xFF, machine::HCounterByte(1000 + 8 * 7, false));
}

// The bus's own waits, timed with the 68000 running from the map: a refresh
// wait of 2 cycles at the first instruction starting 128 cycles or more after
// the last one (none when it fell within a long instruction), and 1 wait
// cycle an access to the Z80 area.
TEST(Map, RefreshAndZ80AreaWaits)
{
    struct Case {
        const char* What;
        std::vector<uint16_t> Loop;  // at 0x200, then BRA.S back
        int Instructions;            // how many to run
        int64_t Cycles;
    } cases[] = {
        // NOP: 4 cycles; refreshes before the 1st and the 33rd (at cycle 130).
        {"nops", {0x4E71}, 64, 64 * 4 + 2 * 2},
        // MOVE.B ($A00000).L,D0: 16 cycles and a wait; refreshes before the 1st and the 9th.
        {"z80 reads", {0x1039, 0x00A0, 0x0000}, 16, 16 * 17 + 2 * 2},
        // MOVEM.L D0-D7/A0-A7,(A0): 136 cycles, its 128 a register phase
        // long enough to hold each next refresh: only the first waits.
        {"movem.l", {0x48D0, 0xFFFF}, 4, 4 * 136 + 2},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> rom = Rom(0x400);
        for (size_t i = 0; i < 0x200; i += 2)  // NOPs up to the loop
            rom[i] = 0x4E, rom[i + 1] = 0x71;
        for (size_t i = 0; i < 64; ++i) {  // the loop repeated
            const uint16_t word = c.Loop[i % c.Loop.size()];
            rom[0x200 + 2 * i] = static_cast<uint8_t>(word >> 8);
            rom[0x201 + 2 * i] = static_cast<uint8_t>(word);
        }
        MapFixture f(std::move(rom));
        m68k::Cpu cpu(f.M.CpuBus());
        f.M.Connect(&cpu);
        m68k::Registers r;
        r.Pc = 0x200;
        cpu.SetRegisters(r);
        const int64_t start = cpu.Cycles();
        for (int i = 0; i < c.Instructions; ++i)
            cpu.Step();
        EXPECT_EQ(cpu.Cycles() - start, c.Cycles) << c.What;
    }
}
