// Writes COUNT dense save states (both planes 64 x 64 cells, every map tile
// set, sprites on) into FOLDER, for bench/export_bench.sh.
#include "SaveStateBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: make_dense_states FOLDER COUNT\n", stderr);
        return 2;
    }
    Scene scene = DenseScene(512, 512);
    scene.Registers[1] = 0x44;  // display on
    scene.Registers[5] = 0x78;  // sprite table at 0xF000
    for (int n = 0; n < 64; ++n) {
        const int at = 0xF000 + n * 8;
        scene.SetWord(at, static_cast<uint16_t>(128 + (n * 37) % 240));
        scene.SetWord(at + 2, static_cast<uint16_t>(0x0F00 | (n + 1 < 64 ? n + 1 : 0)));
        scene.SetWord(at + 4, static_cast<uint16_t>(n * 16));
        scene.SetWord(at + 6, static_cast<uint16_t>(128 + (n * 53) % 280));
    }
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        scene.Colours[0] = static_cast<uint16_t>(i * 2);  // each state its own file
        if (!WriteSaveState(scene, std::string(argv[1]) + "/state" + std::to_string(i) + ".gs0"))
            return 1;
    }
    return 0;
}
