// Writes the seed corpora of the fuzz targets from the fixture builder.
#include "EmulatorMoments.h"
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes)
{
    fs::create_directories(dir);
    WriteBytes(bytes, (dir / name).string());
}

std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

void RunSeeds(const fs::path& dir)
{
    Write(dir, "demo", BuildSaveState(DemoScene()));
    // One byte longer (an odd size): the screen target draws it with layers left out.
    std::vector<uint8_t> odd = BuildSaveState(DemoScene());
    odd.push_back(0x2A);
    Write(dir, "demo-odd", odd);
    for (int side : {256, 512, 1024})
        Write(dir, "dense" + std::to_string(side), BuildSaveState(DenseScene(side, 256)));
    Scene prohibited = DemoScene();
    prohibited.Registers[16] = 0x22;
    Write(dir, "prohibited", BuildSaveState(prohibited));
    for (int64_t length : {0, 260, 482, 74872 + 2048}) {
        Scene cut = DemoScene();
        cut.TruncateTo = length;
        Write(dir, "cut" + std::to_string(length), BuildSaveState(cut));
    }
}

// Seeds of the state loaders' target: a selector byte, then the file. Selector
// 0 passes the file as it is; the others put a signature before the rest.
void FormatSeeds(const fs::path& dir)
{
    const Scene scene = FormatScene();
    auto seed = [&dir](const std::string& name, uint8_t selector, std::vector<uint8_t> bytes, size_t cut = 0) {
        if (cut)
            bytes.resize(cut);
        bytes.insert(bytes.begin(), selector);
        Write(dir, name, bytes);
    };
    const std::vector<uint8_t> gpgx = WriteGenesisPlusGx(scene);
    seed("genecyst", 0, WriteGenecyst(scene, GenecystForm::Current, 5, 9));
    seed("genecyst-original", 0, WriteGenecyst(scene, GenecystForm::Original));
    seed("gens7", 0, WriteGensGs7(scene));
    seed("gpgx", 0, gpgx);
    seed("gpgx-cut", 0, gpgx, 80000);
    seed("rastate", 0, WriteRetroArch(gpgx, RetroArchWrap::Rastate));
    seed("rzip", 0, WriteRetroArch(gpgx, RetroArchWrap::RzipOfRastate, 16384));
    seed("rzip-cut", 0, WriteRetroArch(gpgx, RetroArchWrap::Rzip), 3000);
    seed("blastem", 0, WriteBlastEm(scene));
    seed("blastem-v0", 0, WriteBlastEm(scene, 0));
    seed("rastate-blocks", 2, {'A', 'C', 'H', 'V', 3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 'E', 'N', 'D', ' ', 0, 0, 0, 0});
    seed("blastem-sections", 4, {0, 1, 0, 0, 0, 2, 9, 9, 0, 3, 0, 0, 0, 2, 5, 64});
    seed("blastem-cpu", 0, WriteBlastEmState(machine::Moment{}));
    seed("gst-short", 5, std::vector<uint8_t>(300, 0x11));
    const RawDumpFiles dumps = WriteRawDumps(scene);
    std::vector<uint8_t> raw = {0x10};
    for (const auto* part : {&dumps.Vram, &dumps.Cram, &dumps.Vsram, &dumps.Registers})
        raw.insert(raw.end(), part->begin(), part->end());
    seed("raw", 6, raw);
    const std::vector<uint8_t> pico = WritePicoDrive(scene);
    seed("picodrive", 0, pico);
    seed("picodrive-gz", 0, Gzip(pico));
    seed("picodrive-retroarch", 0, WriteRetroArch(WritePicoDrive(scene, {.PadTo = 200000}), RetroArchWrap::Rzip));
    seed("picodrive-cut", 0, pico, 70000);
    seed("pico-chunks", 7, {5, 4, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0});
    seed("mednafen", 0, WriteMednafen(scene, {.PreviewWidth = 16, .PreviewHeight = 8}));
    seed("mednafen-raw", 0, WriteMednafenStream(scene, {.PreviewWidth = 0, .PreviewHeight = 0}));
    seed("mednafen-header", 8,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x29, 0x10, 0, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'V', 'D', 'P', 0});
    seed("gzip-cut", 0, Gzip(pico), 500);
    seed("mame", 0, WriteMame(scene));
}

// A w x h 24-bit BMP, bottom-up or top-down.
std::vector<uint8_t> Bmp(int w, int h, bool topDown)
{
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    std::vector<uint8_t> bytes(54 + stride * h, 0x5A);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<uint32_t>(bytes.size()));
    put(6, 0);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<uint32_t>(w));
    put(22, static_cast<uint32_t>(topDown ? -h : h));
    put(26, 0x00180001);
    put(30, 0);
    put(34, static_cast<uint32_t>(stride * h));
    for (size_t at = 38; at < 54; ++at)
        bytes[at] = 0;
    return bytes;
}

void BmpSeeds(const fs::path& dir)
{
    Write(dir, "small", Bmp(5, 3, false));
    Write(dir, "topdown", Bmp(7, 2, true));
    Write(dir, "plane", Bmp(256, 16, false));
}

void DialogSeeds(const fs::path& dir)
{
    const std::string filters("genecyst (*.gs*)\0*.gs*\0All Files (*.*)\0*.*\0\0", 44);
    for (const char* typed : {"1\n", "2\n", "game\n", "\n", "missing\n\n", "game.gs0\r\n", "other.gs1\n"})
        Write(dir, std::string("typed") + std::to_string(typed[0]) + std::to_string(std::string(typed).size()),
              Text(filters + "\xff" + typed));
}

}  // namespace

// Seeds of the replay's target: a 16-bit little-endian ROM length, the ROM,
// then a state whose 68000 starts at the ROM's code.
void ReplaySeeds(const fs::path& dir)
{
    // Vectors: SSP 0xFFFE00, PC 0x200; "SEGA" at 0x100. At 0x200: display on
    // (reg 1 = 0x44), a CRAM write command, then CRAM words counting up for ever:
    //   move.w #$8144,$C00004 / move.l #$C0000000,$C00004
    //   loop: move.w d0,$C00000 / addq.w #1,d0 / bra.s loop
    std::vector<uint8_t> rom(0x220, 0);
    const uint8_t vectors[] = {0x00, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x00};
    std::copy(std::begin(vectors), std::end(vectors), rom.begin());
    const std::string console = "SEGA MEGA DRIVE ";
    std::copy(console.begin(), console.end(), rom.begin() + 0x100);
    const uint8_t code[] = {0x33, 0xFC, 0x81, 0x44, 0x00, 0xC0, 0x00, 0x04, 0x23, 0xFC, 0xC0, 0x00, 0x00, 0x00,
                            0x00, 0xC0, 0x00, 0x04, 0x33, 0xC0, 0x00, 0xC0, 0x00, 0x00, 0x52, 0x40, 0x60, 0xEC};
    std::copy(std::begin(code), std::end(code), rom.begin() + 0x200);
    const auto seed = [&dir, &rom](const std::string& name, const std::vector<uint8_t>& state) {
        std::vector<uint8_t> bytes = {static_cast<uint8_t>(rom.size()), static_cast<uint8_t>(rom.size() >> 8)};
        bytes.insert(bytes.end(), rom.begin(), rom.end());
        bytes.insert(bytes.end(), state.begin(), state.end());
        Write(dir, name, bytes);
    };
    std::vector<uint8_t> genecyst = WriteGenecyst(DemoScene());
    PutGenecystCpu(genecyst, 0x200, 0xFFFE00);
    seed("genecyst", genecyst);
    seed("genecyst-gz", Gzip(genecyst));
    std::vector<uint8_t> blank = WriteGenecyst(Scene{});
    PutGenecystCpu(blank, 0x200, 0xFFFE00);
    seed("blank", blank);
    // The 68000 at the same code, the Z80 out of reset running a loop in its
    // RAM (ld a,(0x100) / inc a / ld (0x100),a / jr loop), from BlastEm's
    // and Mednafen's parts.
    machine::Moment moment;
    moment.M68k.A[7] = moment.M68k.Ssp = 0xFFFE00;
    moment.M68k.Pc = 0x200;
    moment.M68k.Sr = 0x2700;
    moment.Z80.ResetReleased = true;
    const uint8_t loop[] = {0x3A, 0x00, 0x01, 0x3C, 0x32, 0x00, 0x01, 0x18, 0xF7};
    std::copy(std::begin(loop), std::end(loop), moment.Z80Ram.begin());
    moment.Z80Kept = true;
    moment.Z80Registers.im = 1;
    seed("blastem", WriteBlastEmState(moment));
    seed("blastem-new-core", WriteBlastEmState(moment, {.NewCore = true, .FifoEntries = 2}));
    seed("mednafen", WriteMednafenState(moment));
    seed("mednafen-gz-big", Gzip(WriteMednafenState(moment, {.BigEndianHost = true})));
}

namespace {

// A zip of the named entries, deflated, built in memory.
std::vector<uint8_t> Zip(const std::map<std::string, std::string>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, text] : entries)
        zip_file_add(archive, name.c_str(), zip_source_buffer(archive, text.data(), text.size(), 0), 0);
    zip_close(archive);
    std::vector<uint8_t> bytes;
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        bytes.resize(static_cast<size_t>(std::max<zip_int64_t>(0, zip_source_read(buffer, bytes.data(), stat.size))));
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

// Seeds of the movie readers' target: a selector byte (0 the door, 1 .bk2,
// 2 .gmv, 3 text, 4 the pad), then the bytes.
void MovieSeeds(const fs::path& dir)
{
    const auto seed = [&dir](const std::string& name, uint8_t selector, const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> seeded = {selector};
        seeded.insert(seeded.end(), bytes.begin(), bytes.end());
        Write(dir, name, seeded);
    };
    std::string log = "[Input]\nLogKey:#Reset|Power|#P1 Up|P1 Down|P1 Left|P1 Right|P1 A|P1 B|P1 C|P1 Start|P1 X|"
                      "P1 Y|P1 Z|P1 Mode|#P2 Up|P2 Down|P2 Left|P2 Right|P2 A|P2 B|P2 C|P2 Start|\n";
    for (int frame = 0; frame < 40; ++frame)
        log += frame % 7 ? "|..|....A.....ZM|...R....|\n" : "|..|............|........|\n";
    log += "[/Input]\n";
    const std::vector<uint8_t> bk2 =
        Zip({{"Header.txt", "Platform GEN\nStartsFromSavestate False\nPAL False\n"}, {"Input Log.txt", log}});
    seed("bk2", 1, bk2);
    seed("bk2-door", 0, bk2);

    std::vector<uint8_t> gmv = Text("Gens Movie TESTA");
    gmv.resize(64, 0);
    gmv[0x14] = '6';
    gmv[0x15] = '3';
    for (int frame = 0; frame < 40; ++frame)
        gmv.insert(gmv.end(), {static_cast<uint8_t>(0xFF - frame), 0xFF, static_cast<uint8_t>(0xF0 | frame)});
    seed("gmv", 2, gmv);
    seed("gmv-door", 0, gmv);

    const std::vector<uint8_t> text = Text("# a run\nframes 30\npads 6 3\n2-4 1 Start\n10 2 Up A # jump\n");
    seed("text", 3, text);
    seed("text-door", 0, text);
    // The pad: TH as output, then toggles with reads between.
    seed("pad", 4, {0x00, 0x40, 0x05, 0x40, 0x06, 0x00, 0x04, 0x00, 0x06, 0x00, 0x04, 0x40, 0x06,
                    0x00, 0x04, 0x00, 0x06, 0x00, 0x04, 0x40, 0x06, 0x00, 0x07, 0x5A, 0x06, 0x00});
}

// Seeds of the packers' target: a selector byte (the format, in the
// guess's order: Nemesis, Kosinski, Enigma, LZ4W, aPLib, PackBits), then a
// small stream of it.
void PackerSeeds(const fs::path& dir)
{
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"nemesis", {0, 0x00, 0x01, 0x80, 0x71, 0x00, 0x81, 0x72, 0x02, 0xFF, 0x5F, 0xF2, 0x00}},
        {"kosinski", {1, 0x53, 0x01, 'A', 'B', 0xFE, 'C', 0x00, 0x00, 0x00}},
        {"enigma", {2, 0x08, 0x03, 0x01, 0x00, 0x00, 0x00, 0x08, 0x51, 0x29, 0x20, 0xFE}},
        {"lz4w", {3, 0x21, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x00, 0x03, 0x7F, 0xFE, 0x00, 0x00, 0x80, 0xEE}},
        {"aplib", {4, 'a', 0x6E, 'b', 0x05, 0x1C, 0x68, 0x05, 0x41, 'z', 0x80, 0x00}},
        {"rle", {5, 0x02, 'A', 'B', 'C', 0xC0, 'D', 0x80, 0x00, 'E'}},
    };
    for (const auto& [name, bytes] : seeds)
        Write(dir, name, bytes);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_seeds FOLDER\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    RunSeeds(root / "run");
    BmpSeeds(root / "bmp");
    DialogSeeds(root / "dialog");
    FormatSeeds(root / "formats");
    ReplaySeeds(root / "replay");
    MovieSeeds(root / "movies");
    PackerSeeds(root / "packers");
    return 0;
}
