// A replay opened from a state file and a ROM file, as --rom and the
// explorer open it: the wrappers a state comes in, and what is refused.
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "replay/RomReplay.h"

#include <gtest/gtest.h>

namespace {

// A Genesis Plus GX state of the size the core serialises, its 68000 at pc
// with the stack in RAM.
std::vector<uint8_t> GenesisPlusGxAt(uint32_t pc)
{
    std::vector<uint8_t> core = WriteGenesisPlusGx(Scene{}, "GENPLUS-GX 1.7.5", false, 0xFD000);
    const auto put = [&core](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            core[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    const size_t cpu = 0x23414;
    put(cpu + 60, 0xFFFF00, 4);  // A7
    put(cpu + 64, pc, 4);
    put(cpu + 68, 0x2700, 2);
    put(cpu + 74, 0xFFFF00, 4);  // ISP
    return core;
}

// A ROM of size bytes whose code at 0x200 loops on itself.
std::vector<uint8_t> LoopRom(size_t size)
{
    std::vector<uint8_t> rom(size, 0);
    rom[0x200] = 0x60, rom[0x201] = 0xFE;  // BRA.S *
    return rom;
}

}  // namespace

// Every wrapper of one Genesis Plus GX moment opens for a replay, RetroArch's
// RZIP at its own 128 KiB chunks too.
TEST(Session, EveryWrapperOfAGenesisPlusGxStateReplays)
{
    TempDir dir;
    WriteBytes(LoopRom(0x1000), dir / "game.bin");
    const std::vector<uint8_t> core = GenesisPlusGxAt(0x200);
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } cases[] = {
        {"bare.gpgx", core},
        {"plain.state", WriteRetroArch(core, RetroArchWrap::Rastate)},
        {"rzip.state", WriteRetroArch(core, RetroArchWrap::Rzip)},
        {"rzip-of-rastate.state", WriteRetroArch(core, RetroArchWrap::RzipOfRastate)},
        {"gzip.gpgx.gz", Gzip(core)},
    };
    for (const auto& c : cases) {
        WriteBytes(c.Bytes, dir / c.Name);
        replay::RomOptions options;
        options.Rom = dir / "game.bin";
        std::string error;
        const auto session = replay::Session::Open(formats::StateSource::File(dir / c.Name), {}, options, error);
        ASSERT_NE(session, nullptr) << c.Name << ": " << error;
        session->Step();
        EXPECT_EQ(session->Frame(), 1) << c.Name;
    }
}

// A PC in the cartridge space past a short ROM's end is refused, naming the
// ROM and its size; in RAM it runs whatever the ROM.
TEST(Session, APcPastTheRomsEndNamesTheRom)
{
    TempDir dir;
    WriteBytes(LoopRom(0x1000), dir / "short.bin");
    WriteBytes(GenesisPlusGxAt(0x2000), dir / "past.gpgx");
    replay::RomOptions options;
    options.Rom = dir / "short.bin";
    std::string error;
    EXPECT_EQ(replay::Session::Open(formats::StateSource::File(dir / "past.gpgx"), {}, options, error), nullptr);
    EXPECT_EQ(error, (dir / "past.gpgx") +
                         ": its 68000 state cannot be replayed: PC 0x002000 is past the end of the ROM " + options.Rom +
                         " (4096 bytes)");
    WriteBytes(GenesisPlusGxAt(0xFF0000), dir / "ram.gpgx");
    EXPECT_NE(replay::Session::Open(formats::StateSource::File(dir / "ram.gpgx"), {}, options, error), nullptr)
        << error;
}
