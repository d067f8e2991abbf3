// --rom without a state: the console from power-on, its pads driven by a
// movie in each form (--input), --record-input, --pads, and the mistakes.
#include "SaveStateBuilder.h"
#include "TestSupport.h"
#include "image/Png.h"
#include "vdp/Colour.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

namespace {

using picture::DecodeIndexedPng;
using picture::IndexedImage;
using picture::PaletteColour;
using platform::ProcessResult;

// power_on shows pad 1's TH-high lines (?1CBRLDU, 0 = held) as CRAM 0 from
// each V-interrupt on: the backdrop a frame is drawn with.
struct PoweredGame {
    TempDir Dir;
    PoweredGame() { WriteBytes(ReadAll(std::string(TEST_ROM_DIR) + "/power_on.bin"), Dir / "game.bin"); }
    ProcessResult Run(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--rom", "game.bin"});
        return RunVistrel(args, Dir.Path.string());
    }
    // The backdrop's CRAM word in frame n of "f-NNN.png" (of 8).
    uint16_t Backdrop(int n) const
    {
        IndexedImage image;
        std::string error;
        EXPECT_TRUE(DecodeIndexedPng(ReadAll(Dir / ("f-00" + std::to_string(n) + ".png")), image, error)) << error;
        const PaletteColour c = image.Palette[image.Pixels[static_cast<size_t>(10 * image.Width + 10)]];
        for (uint16_t cram = 0; cram < 0x1000; cram += 2)
            if (const vdp::Rgb rgb = vdp::CramColour(cram, true); rgb.R == c.R && rgb.G == c.G && rgb.B == c.B)
                return cram & 0x0EEE;
        ADD_FAILURE() << "no CRAM colour";
        return 0xFFFF;
    }
};

// The CRAM word CRAM 0 holds for pad lines with these held (CRAM keeps bits
// 1-3 and 5 of the six: Down, Left, Right, C).
uint16_t Shows(bool right, bool c) { return static_cast<uint16_t>(0x2E & ~((right ? 0x08 : 0) | (c ? 0x20 : 0))); }

std::vector<uint8_t> Zip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    int failure = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &failure);
    EXPECT_NE(archive, nullptr);
    for (const auto& [name, text] : entries) {
        zip_source_t* source = zip_source_buffer(archive, text.data(), text.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return ReadAll(path);
}

// Frames 4-5 hold Right, frame 6 C; frames 1-3 and 7-8 nothing.
void WriteMovies(const TempDir& dir)
{
    WriteText(dir / "m.txt", "# a movie\n4-5 1 Right\n6 1 C\n");
    std::vector<uint8_t> gmv(64, 0);
    const std::string magic = "Gens Movie TEST9";
    std::copy(magic.begin(), magic.end(), gmv.begin());
    gmv[0x14] = gmv[0x15] = '3';
    for (int frame = 1; frame <= 6; ++frame) {
        // 1 = released: bit 3 Right, bit 6 C.
        gmv.push_back(static_cast<uint8_t>(0xFF & ~(frame == 4 || frame == 5 ? 0x08 : 0) & ~(frame == 6 ? 0x40 : 0)));
        gmv.push_back(0xFF);
        gmv.push_back(0xFF);
    }
    WriteBytes(gmv, dir / "m.gmv");
    std::string log = "[Input]\nLogKey:#Reset|Power|#P1 Up|P1 Down|P1 Left|P1 Right|P1 A|P1 B|P1 C|P1 Start|P1 X|P1 Y|"
                      "P1 Z|P1 Mode|#P2 Up|P2 Down|P2 Left|P2 Right|P2 A|P2 B|P2 C|P2 Start|P2 X|P2 Y|P2 Z|P2 Mode|\n";
    for (int frame = 1; frame <= 6; ++frame)
        log += std::string("|..|") + (frame == 4 || frame == 5 ? "...R" : "....") + (frame == 6 ? "..C" : "...") +
               ".....|............|\n";
    log += "[/Input]\n";
    Zip(dir / "m.bk2",
        {{"Header.txt", "MovieVersion BizHawk v2.0\nPlatform GEN\nPAL False\n"}, {"Input Log.txt", log}});
}

TEST(PowerOnCommand, EachMovieFormDrivesThePadsFrameByFrame)
{
    PoweredGame game;
    WriteMovies(game.Dir);
    for (const char* movie : {"m.txt", "m.gmv", "m.bk2"}) {
        SCOPED_TRACE(movie);
        const ProcessResult run =
            game.Run({"--input", movie, "--frames", "8", "--screen", "f.png", "--record-input", "out.txt"});
        ASSERT_EQ(run.ExitStatus, 0) << run.Errors;
        // Frame 3 is the first the chip shows (frames 1-2 set it up).
        EXPECT_EQ(game.Backdrop(3), Shows(false, false));
        EXPECT_EQ(game.Backdrop(4), Shows(true, false));
        EXPECT_EQ(game.Backdrop(5), Shows(true, false));
        EXPECT_EQ(game.Backdrop(6), Shows(false, true));
        EXPECT_EQ(game.Backdrop(7), Shows(false, false));  // past the movie's end
        // The record: the 8 frames run, as the text form reads them back.
        const ProcessResult again = game.Run({"--input", "out.txt", "--frames", "8", "--screen", "g.png"});
        ASSERT_EQ(again.ExitStatus, 0) << again.Errors;
        for (int n = 1; n <= 8; ++n) {
            const std::string suffix = "-00" + std::to_string(n) + ".png";
            EXPECT_EQ(ReadAll(game.Dir / ("f" + suffix)), ReadAll(game.Dir / ("g" + suffix))) << n;
        }
    }
}

TEST(PowerOnCommand, WithoutAStateEveryRomRunStartsFromPowerOn)
{
    PoweredGame game;
    const ProcessResult screen = game.Run({"--screen", "one.png"});
    ASSERT_EQ(screen.ExitStatus, 0) << screen.Errors;
    EXPECT_EQ(screen.Errors, "");  // no state, so no warning of what a state lacks
    IndexedImage first;
    std::string error;
    ASSERT_TRUE(DecodeIndexedPng(ReadAll(game.Dir / "one.png"), first, error)) << error;
    EXPECT_EQ(first.Width, 256);  // the VDP's registers all 0: a Mode 4 frame
    EXPECT_EQ(first.Height, 192);
    const ProcessResult gif = game.Run({"--gif", "a.gif", "--frames", "3", "--pads", "6"});
    EXPECT_EQ(gif.ExitStatus, 0) << gif.Errors;
    EXPECT_TRUE(std::filesystem::exists(game.Dir / "a.gif"));
    const ProcessResult info = game.Run({"--info"});
    EXPECT_EQ(info.ExitStatus, 0) << info.Errors;
    EXPECT_NE(info.Output.find("power-on"), std::string::npos) << info.Output;
    const ProcessResult exported = game.Run({"--export", "kit", "--frames", "4"});
    EXPECT_EQ(exported.ExitStatus, 0) << exported.Errors;
    EXPECT_TRUE(std::filesystem::exists(game.Dir.Path / "kit" / "origins.json"));
    // A state written after power-on frames goes on as the run would have.
    ASSERT_EQ(game.Run({"--frames", "6", "--screen", "f.png"}).ExitStatus, 0);
    ASSERT_EQ(game.Run({"--frames", "3", "--screen", "s.png", "--save-state", "at3.gpgx"}).ExitStatus, 0);
    const ProcessResult resumed = game.Run({"--frames", "3", "--screen", "r.png", "at3.gpgx"});
    ASSERT_EQ(resumed.ExitStatus, 0) << resumed.Errors;
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(ReadAll(game.Dir / ("r-00" + std::to_string(n) + ".png")),
                  ReadAll(game.Dir / ("f-00" + std::to_string(n + 3) + ".png")))
            << n;
}

TEST(PowerOnCommand, MoviesThatDoNotSuitTheRunAreErrorsAndNothingIsWritten)
{
    PoweredGame game;
    WriteText(game.Dir / "bad.txt", "1 1 Right\n2 3 Left\n");
    WriteText(game.Dir / "state.txt", "savestate\n1 1 A\n");
    WriteText(game.Dir / "pal.txt", "pal\n1 1 A\n");
    const struct {
        std::vector<std::string> Args;
        std::string Says;
    } cases[] = {
        {{"--input", "bad.txt"}, "bad.txt: line 2"},
        {{"--input", "missing.bk2"}, "missing.bk2"},
        {{"--input", "state.txt"}, "state.txt: the movie starts from a savestate"},
        {{"--input", "pal.txt"}, "pal.txt: a PAL movie"},
        {{"--input", "bad.txt", "--record-input", "game.bin"}, "would overwrite the ROM"},
        {{"--input", "pal.txt", "--record-input", "pal.txt"}, "would overwrite the movie"},
    };
    const std::vector<uint8_t> pal = ReadAll(game.Dir / "pal.txt");
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        args.insert(args.end(), {"--frames", "2", "--screen", "f.png"});
        const ProcessResult run = game.Run(args);
        EXPECT_EQ(run.ExitStatus, 1) << c.Says;
        EXPECT_NE(run.Errors.find(c.Says), std::string::npos) << run.Errors;
        EXPECT_FALSE(std::filesystem::exists(game.Dir / "f-1.png")) << c.Says;
    }
    EXPECT_EQ(ReadAll(game.Dir / "pal.txt"), pal);
    // A PAL run takes the PAL movie.
    const ProcessResult palRun = game.Run({"--input", "pal.txt", "--region", "pal", "--screen", "f.png"});
    EXPECT_EQ(palRun.ExitStatus, 0) << palRun.Errors;
    const ProcessResult pads = game.Run({"--pads", "4", "--screen", "f.png"});
    EXPECT_EQ(pads.ExitStatus, 2);
    EXPECT_NE(pads.Errors.find("--pads takes 3 or 6"), std::string::npos) << pads.Errors;
}

}  // namespace
