// Writes the seed corpora of the fuzz targets from the fixture builder.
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
    return 0;
}
