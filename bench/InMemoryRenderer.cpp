#include "InMemoryRenderer.h"

#include "planearea/PlaneBuffer.h"
#include "planearea/PlaneDrawing.h"
#include "planearea/Registers.h"
#include "planearea/TileDrawing.h"

#include <cstdio>

namespace {

void DrawPass(const planearea::SaveStateImage& image, const planearea::PlaneLayout& plane, int32_t priority,
              int32_t nametable, int32_t h, int32_t v, std::vector<uint8_t>& picture)
{
    const int32_t w = plane.Width, ht = plane.Height, stride = 3 * w;
    for (int32_t ty = 0; ty < ht / 8; ++ty)
        for (int32_t tx = 0; tx < w / 8; ++tx) {
            int32_t tile = planearea::GetMapTile(nametable + 2 * (ty * (w / 8) + tx), image.Vram);
            if ((priority == 0) != (tile <= 0x7FFF))
                continue;
            int32_t flip = 0, base = 0;
            planearea::ExtractMapTile(tile, flip, base);
            for (int32_t y = 0; y < 8; ++y) {
                const int32_t py = flip & 2 ? 7 - y : y;
                const int32_t row = ((ty * 8 + y - v) % ht + ht) % ht;  // image row
                uint8_t* line = picture.data() + 54 + (ht - 1 - row) * stride;
                for (int32_t x = 0; x < 8; ++x) {
                    const int32_t px = flip & 1 ? 7 - x : x;
                    const int32_t byte = planearea::ReadVram(image.Vram, tile + py * 4 + px / 2);
                    const int32_t value = px % 2 ? byte & 15 : (byte >> 4) & 15;
                    if (value == 0)
                        continue;
                    const int32_t colour = planearea::GetColour(value + base, image.Cram);
                    uint8_t* out = line + 3 * ((tx * 8 + x + h) & (w - 1));
                    out[0] = static_cast<uint8_t>(colour >> 16);
                    out[1] = static_cast<uint8_t>(colour >> 8);
                    out[2] = static_cast<uint8_t>(colour);
                }
            }
        }
}

}  // namespace

void RenderInMemory(const planearea::SaveStateImage& image, const planearea::PlaneLayout& plane, int32_t backdrop,
                    std::vector<uint8_t>& picture)
{
    planearea::MemoryCanvasFile header;
    {
        planearea::CanvasStream stream(header);
        planearea::WritePlaneBufferHeader(stream, plane.SizeCode);
    }
    const planearea::CanvasSize& size = planearea::CanvasSizeOf(plane.SizeCode);
    picture.assign(header.Bytes.begin(), header.Bytes.end());
    picture.resize(size.FileSize);
    for (int32_t at = 54; at < size.FileSize; at += 3) {
        picture[at] = static_cast<uint8_t>(backdrop >> 16);
        picture[at + 1] = static_cast<uint8_t>(backdrop >> 8);
        picture[at + 2] = static_cast<uint8_t>(backdrop);
    }
    const int32_t hA =
        planearea::ReadHScroll(image.Vram, plane.HScrollTable) & planearea::ScrollMaskTable[plane.SizeCode & 3];
    const int32_t hB =
        planearea::ReadHScroll(image.Vram, plane.HScrollTable + 2) & planearea::ScrollMaskTable[plane.SizeCode & 3];
    const int32_t vA = planearea::ReadVScroll(image.Vsram, 0) & planearea::ScrollMaskTable[(plane.SizeCode >> 2) & 3];
    const int32_t vB = planearea::ReadVScroll(image.Vsram, 2) & planearea::ScrollMaskTable[(plane.SizeCode >> 2) & 3];
    for (int32_t priority = 0; priority < 2; ++priority) {
        DrawPass(image, plane, priority, plane.PlaneBNametable, hB, vB, picture);
        DrawPass(image, plane, priority, plane.PlaneANametable, hA, vA, picture);
    }
}

bool RenderInMemoryToFile(const std::string& path, const planearea::SaveStateImage& image,
                          const planearea::PlaneLayout& plane, int32_t backdrop)
{
    std::vector<uint8_t> picture;
    RenderInMemory(image, plane, backdrop, picture);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(picture.data(), 1, picture.size(), file) == picture.size();
    return std::fclose(file) == 0 && written;
}
