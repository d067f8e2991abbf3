// make_web_fixtures DIR ROM: the files the page's test opens, written into
// DIR: scenes in several state formats, a broken state, and game.gs0, a
// blank chip with the 68000 at ROM's reset vector (game.bin beside it).
#include "EmulatorWriters.h"
#include "FormatWriters.h"
#include "SaveStateBuilder.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

uint32_t Long(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3]);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_web_fixtures DIR ROM\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<uint8_t> rom{std::istreambuf_iterator<char>(in), {}};
    if (rom.size() < 8) {
        std::fprintf(stderr, "make_web_fixtures: %s: not a ROM\n", argv[2]);
        return 1;
    }
    std::vector<uint8_t> game = WriteGenecyst(Scene{});
    PutGenecystCpu(game, Long(rom, 4), Long(rom, 0));
    std::vector<uint8_t> broken = WriteGenesisPlusGx(FormatScene());
    broken.resize(600);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"demo.gs0", BuildSaveState(DemoScene())},
        {"explorer.gs0", BuildSaveState(ExplorerScene())},
        {"dense.gs0", BuildSaveState(DenseScreenScene())},
        {"format.gp0", WriteGenesisPlusGx(FormatScene())},
        {"format.blastem", WriteBlastEm(FormatScene())},
        {"format.mc0", WriteMednafen(FormatScene())},
        {"format.mds", WritePicoDrive(FormatScene())},
        {"broken.gp0", broken},
        {"game.bin", rom},
        {"game.gs0", game},
    };
    for (const auto& [name, bytes] : files)
        if (!WriteBytes(bytes, dir + "/" + name)) {
            std::fprintf(stderr, "make_web_fixtures: cannot write %s/%s\n", dir.c_str(), name.c_str());
            return 1;
        }
    return 0;
}
