#include "image/Gif.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Reader {
    const std::vector<uint8_t>* Bytes;
    size_t At = 0;
};

int ReadBytes(GifFileType* gif, GifByteType* to, int length)
{
    auto* reader = static_cast<Reader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(length), reader->Bytes->size() - reader->At);
    std::memcpy(to, reader->Bytes->data() + reader->At, n);
    reader->At += n;
    return static_cast<int>(n);
}

TEST(Gif, FramesReadBackWithTableDelaysAndLoop)
{
    const int w = 5, h = 3;
    std::vector<picture::PaletteColour> palette(192);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3), 255};
    std::vector<std::vector<uint8_t>> pictures(3, std::vector<uint8_t>(w * h));
    for (size_t f = 0; f < pictures.size(); ++f)
        for (size_t i = 0; i < pictures[f].size(); ++i)
            pictures[f][i] = static_cast<uint8_t>((i * 37 + f * 61) % 192);
    const std::vector<int> delays = picture::FrameDelays(3, 60);
    std::vector<picture::GifFrame> frames;
    for (size_t f = 0; f < pictures.size(); ++f)
        frames.push_back({&pictures[f], delays[f]});

    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(picture::EncodeGif(w, h, palette, frames, bytes, error)) << error;
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");

    Reader reader{&bytes};
    int status = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &status);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, w);
    EXPECT_EQ(gif->SHeight, h);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->ColorCount, 256);
    EXPECT_EQ(gif->SColorMap->Colors[191].Red, 191);
    EXPECT_EQ(gif->SColorMap->Colors[191].Green, 64);
    ASSERT_EQ(gif->ImageCount, 3);
    for (int f = 0; f < 3; ++f) {
        const SavedImage& image = gif->SavedImages[f];
        EXPECT_EQ(std::vector<uint8_t>(image.RasterBits, image.RasterBits + w * h), pictures[static_cast<size_t>(f)]);
        GraphicsControlBlock control{};
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, delays[static_cast<size_t>(f)]);
    }
    const SavedImage& first = gif->SavedImages[0];
    bool loops = false;
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e)
        if (first.ExtensionBlocks[e].Function == APPLICATION_EXT_FUNC_CODE &&
            std::memcmp(first.ExtensionBlocks[e].Bytes, "NETSCAPE2.0", 11) == 0)
            loops = first.ExtensionBlocks[e + 1].Bytes[1] == 0 && first.ExtensionBlocks[e + 1].Bytes[2] == 0;
    EXPECT_TRUE(loops);
    DGifCloseFile(gif, &status);
}

TEST(Gif, RefusesFramesOfAnotherSize)
{
    std::vector<uint8_t> small(4), out;
    std::string error;
    EXPECT_FALSE(picture::EncodeGif(5, 3, std::vector<picture::PaletteColour>(192), {{&small, 2}}, out, error));
    EXPECT_FALSE(error.empty());
}

// The delays keep in step with the console's frame clock: over any run of
// frames the shown time never drifts more than half a hundredth.
TEST(Gif, FrameDelaysFollowTheClock)
{
    EXPECT_EQ(picture::FrameDelays(6, 60), (std::vector<int>{2, 1, 2, 2, 1, 2}));
    EXPECT_EQ(picture::FrameDelays(3, 50), (std::vector<int>{2, 2, 2}));
    for (int fps : {50, 60}) {
        const std::vector<int> delays = picture::FrameDelays(600, fps);
        long shown = 0;
        for (size_t k = 0; k < delays.size(); ++k) {
            shown += delays[k];
            EXPECT_LE(std::abs(shown * fps - static_cast<long>(k + 1) * 100), fps / 2 + 1);
        }
    }
}

}  // namespace

TEST(Gif, AFrameWithItsOwnTableKeepsIt)
{
    const std::vector<picture::PaletteColour> global(4, {10, 20, 30, 255}),
        local = {{200, 0, 0, 255}, {0, 200, 0, 255}};
    std::vector<uint8_t> pixels = {0, 1, 1, 0}, bytes;
    std::string error;
    ASSERT_TRUE(picture::EncodeGif(2, 2, global, {{&pixels, 2}, {&pixels, 1, &local}}, bytes, error)) << error;
    Reader reader{&bytes};
    int status = 0;
    GifFileType* gif = DGifOpen(&reader, ReadBytes, &status);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->ImageCount, 2);
    EXPECT_EQ(gif->SavedImages[0].ImageDesc.ColorMap, nullptr);
    ASSERT_NE(gif->SavedImages[1].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(gif->SavedImages[1].ImageDesc.ColorMap->Colors[1].Green, 200);
    DGifCloseFile(gif, &status);
    const std::vector<picture::PaletteColour> none;
    EXPECT_FALSE(picture::EncodeGif(2, 2, global, {{&pixels, 2, &none}}, bytes, error));
}
