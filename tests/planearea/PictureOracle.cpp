#include "PictureOracle.h"

namespace {

// The file's bytes as the program sees them: -1 past the end of a truncated file.
struct Loaded {
    std::vector<int32_t> Bytes;
    int32_t At(size_t offset) const { return offset < Bytes.size() ? Bytes[offset] : -1; }
    int32_t Vram(int32_t address) const { return At(74872 + (address & 0xFFFF)); }
    int32_t Register(int n) const { return At(250 + n); }
};

struct Layer {
    int32_t Nametable, H, V;
    bool High;
};

int32_t Mod(int32_t a, int32_t m) { return ((a % m) + m) % m; }

int32_t Edge(int32_t code) { return code == 0 ? 256 : code == 1 ? 512 : 1024; }

// The colour index of a layer's pixel at image (x, y), or 0.
int32_t LayerPixel(const Loaded& file, const Layer& layer, int32_t width, int32_t height, int32_t x, int32_t y)
{
    const int32_t px = Mod(x - layer.H, width), py = Mod(y + layer.V, height);
    const int32_t entry = layer.Nametable + 2 * ((py / 8) * (width / 8) + px / 8);
    const int32_t tile = file.Vram(entry) * 256 + (file.Vram(entry + 1) & 0xFF);
    if ((tile > 0x7FFF) != layer.High)
        return 0;
    const bool mirror = (tile >> 11) & 1, flip = (tile >> 12) & 1;
    const int32_t cx = mirror ? 7 - px % 8 : px % 8, cy = flip ? 7 - py % 8 : py % 8;
    const int32_t byte = file.Vram((tile & 0x7FF) * 32 + cy * 4 + cx / 2);
    const int32_t value = cx % 2 == 0 ? (byte >> 4) & 15 : byte & 15;
    return value == 0 ? 0 : ((tile >> 13) & 3) * 16 + value;
}

void PutColour(const Loaded& file, int32_t index, uint8_t* out)
{
    const int32_t lo = file.At(274 + 2 * index), hi = file.At(274 + 2 * index + 1);
    out[0] = static_cast<uint8_t>(((hi >> 1) & 7) * 32);
    out[1] = static_cast<uint8_t>(((lo >> 5) & 7) * 32);
    out[2] = static_cast<uint8_t>(((lo >> 1) & 7) * 32);
}

}  // namespace

std::vector<uint8_t> ExpectedPicture(const Scene& scene)
{
    Loaded file;
    for (uint8_t b : BuildSaveState(scene))
        file.Bytes.push_back(b);
    const int32_t r16 = file.Register(16);
    int32_t wCode = r16 & 3, hCode = (r16 >> 4) & 3;
    wCode = wCode == 2 ? 3 : wCode;
    hCode = hCode == 2 ? 3 : hCode;
    const int32_t width = Edge(wCode), height = Edge(hCode);

    const int32_t hs = (file.Register(13) & 0xFF) * 0x400;
    auto word = [&](int32_t a) { return (file.Vram(a) & 0xFF) * 256 + (file.Vram(a + 1) & 0xFF); };
    auto vword = [&](int32_t i) { return (file.At(402 + 2 * i + 1) & 0xFF) * 256 + (file.At(402 + 2 * i) & 0xFF); };
    const int32_t a = (file.Register(2) & 0xFF) * 0x400, b = (file.Register(4) & 0xFF) * 0x2000;
    const Layer layers[4] = {{a, word(hs), vword(0), true},
                             {b, word(hs + 2), vword(1), true},
                             {a, word(hs), vword(0), false},
                             {b, word(hs + 2), vword(1), false}};

    std::vector<uint8_t> picture(54 + static_cast<size_t>(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            int32_t index = -1;
            for (const Layer& layer : layers)
                if (index < 0) {
                    const int32_t found = LayerPixel(file, layer, width, height, x, y);
                    index = found ? found : -1;
                }
            if (index < 0)
                index = file.Register(7) & 0x3F;
            PutColour(file, index, &picture[54 + (static_cast<size_t>(height - 1 - y) * width + x) * 3]);
        }
    return picture;  // the header is left zero: callers compare pixel data
}
