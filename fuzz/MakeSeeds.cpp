// Writes the seed corpora of the fuzz targets from the fixture builder.
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"

#include <cstdio>
#include <filesystem>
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
    return 0;
}
