#include "input/Input.h"

#include "../TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace input;

namespace {

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

Movie Text(const std::string& text)
{
    Movie movie;
    std::string error;
    EXPECT_TRUE(ReadTextMovie(text, "hand.txt", movie, error)) << error;
    return movie;
}

// A Gens movie's bytes: the header, then the frames given.
std::vector<uint8_t> Gmv(const std::vector<std::array<uint8_t, 3>>& frames, char kind1 = '6', char kind2 = '3',
                         uint8_t flags = 0, char version = 'A')
{
    std::vector<uint8_t> bytes(64, 0);
    const std::string signature = std::string("Gens Movie TEST") + version;
    std::copy(signature.begin(), signature.end(), bytes.begin());
    bytes[0x14] = static_cast<uint8_t>(kind1);
    bytes[0x15] = static_cast<uint8_t>(kind2);
    bytes[0x16] = flags;
    for (const auto& frame : frames)
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

}  // namespace

TEST(TextMovie, ReadsRangesSettingsAndComments)
{
    const Movie movie = Text("\xEF\xBB\xBF# title screen\n"
                             "frames 10\r\n"
                             "PAL\n"
                             "pads 6 -   # pad 2 as the ROM says\n"
                             "2-4 1 Start\n"
                             "3 1 right a     \n"
                             "\n"
                             "4-5 2 Up Mode\n"
                             "4 1 C\n");
    EXPECT_TRUE(movie.Pal);
    EXPECT_FALSE(movie.FromSavestate);
    EXPECT_EQ(movie.Kinds[0], PadKind::SixButton);
    EXPECT_EQ(movie.Kinds[1], PadKind::Unspecified);
    ASSERT_EQ(movie.Frames.size(), 10u);
    const std::array<Held, 7> expected = {Held{},
                                          Held{},
                                          Held{{Start, 0}},
                                          Held{{Start | Right | A, 0}},
                                          Held{{Start | C, Up | Mode}},
                                          Held{{0, Up | Mode}},
                                          Held{}};
    for (uint64_t frame = 0; frame < expected.size(); ++frame)
        EXPECT_EQ(movie.At(frame), expected[frame]) << "frame " << frame;
    EXPECT_EQ(movie.At(11), Held{});  // past the end nothing is pressed

    // Without "frames" the movie ends on the last frame named.
    EXPECT_EQ(Text("500 2 B\n120-125 1 Start").Frames.size(), 500u);
}

TEST(TextMovie, WriterOutputReadsBackEqual)
{
    Movie movie;
    movie.FromSavestate = true;
    movie.Pal = true;
    movie.Kinds = {PadKind::SixButton, PadKind::ThreeButton};
    movie.Frames.resize(700);
    for (size_t i = 0; i < movie.Frames.size(); ++i) {
        movie.Frames[i].Pads[0] = static_cast<Buttons>((i / 7 * 2654435761u) >> 20) & AllButtons;
        movie.Frames[i].Pads[1] = i % 50 < 10 ? Buttons(Left | X) : Buttons(0);
    }
    movie.Frames.back() = Held{};  // trailing empty frames keep the length
    const std::string text = WriteTextMovie(movie);
    EXPECT_EQ(Text(text), movie);
    EXPECT_NE(text.find("\n8-14 1 "), std::string::npos) << text.substr(0, 300);  // runs share a line

    Movie plain;  // no settings at all, and no frames
    EXPECT_EQ(Text(WriteTextMovie(plain)), plain);

    TempDir dir;
    std::string error;
    ASSERT_TRUE(SaveTextMovie(dir / "run.txt", movie, error)) << error;
    Movie back;
    MovieFormat format{};
    ASSERT_TRUE(OpenMovie(dir / "run.txt", back, error, &format)) << error;
    EXPECT_EQ(format, MovieFormat::Text);
    EXPECT_EQ(back, movie);
}

TEST(TextMovie, RefusesWhatItCannotRead)
{
    const std::string longLine(5000, ' ');
    struct Case {
        std::string Text, Error;
    } cases[] = {
        {"1 1 Start\n2 1 Jump\n", "m.txt: line 2: 'Jump' is not a button"},
        {"5 3 A", "line 1: '3' is not a pad"},
        {"5 1", "line 1: frames, a pad (1 or 2) and at least one button"},
        {"9-3 1 A", "line 1: the range 9-3 ends before it starts"},
        {"0 1 A", "line 1: '0' is not a frame from 1 to 4194304"},
        {"99999999999999999999999 1 A", "line 1: '99999999999999999999999' is not a frame"},
        {"4194305 1 A", "'4194305' is not a frame"},
        {"1-x 1 A", "'x' is not a frame"},
        {"frames 3\n\n5 1 A\n", "line 3: frame 5 is past the movie's 3 frames (line 1)"},
        {"frames 3\nframes 4", "line 2: the length is given twice"},
        {"frames lots", "line 1: 'frames' takes a number"},
        {"pads 6 4", "line 1: '4' is not a pad kind"},
        {"pal yes", "line 1: 'pal' takes no value"},
        {"hold 1 A", "line 1: 'hold' is neither frames"},
        {"1 1 A\n" + longLine + "\n", "line 2: longer than 4096 bytes"},
        {"1 1 A\n" + longLine, "line 2: longer than 4096 bytes"},
    };
    for (const Case& c : cases) {
        Movie movie;
        movie.Frames.resize(3);
        std::string error;
        EXPECT_FALSE(ReadTextMovie(c.Text, "m.txt", movie, error)) << c.Text.substr(0, 80);
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
        EXPECT_EQ(error.rfind("m.txt: ", 0), 0u) << error;
        EXPECT_TRUE(movie.Frames.empty());
    }

    // Overlapping whole-length ranges stop before they cost minutes.
    std::string many;
    for (int i = 0; i < 30; ++i)
        many += "1-4194304 1 A\n";
    Movie movie;
    std::string error;
    EXPECT_FALSE(ReadTextMovie(many, "m.txt", movie, error));
    EXPECT_NE(error.find("line 25: the ranges so far cover more frames"), std::string::npos) << error;
}

// Each bit, 1 = released: pad bytes Up Down Left Right A B C Start from bit
// 0, the third byte X Y Z Mode of pad 1 then of pad 2.
TEST(GmvMovie, ReadsEachBitAndTheHeader)
{
    struct Case {
        std::array<uint8_t, 3> Bytes;
        Held Expected;
    } cases[] = {
        {{0xFF, 0xFF, 0xFF}, Held{}},
        {{0xFE, 0xFF, 0xFF}, Held{{Up, 0}}},
        {{0xFD, 0xFF, 0xFF}, Held{{Down, 0}}},
        {{0xFB, 0xFF, 0xFF}, Held{{Left, 0}}},
        {{0xF7, 0xFF, 0xFF}, Held{{Right, 0}}},
        {{0xEF, 0xFF, 0xFF}, Held{{A, 0}}},
        {{0xDF, 0xFF, 0xFF}, Held{{B, 0}}},
        {{0xBF, 0xFF, 0xFF}, Held{{C, 0}}},
        {{0x7F, 0xFF, 0xFF}, Held{{Start, 0}}},
        {{0xFF, 0x7E, 0xFF}, Held{{0, Start | Up}}},
        {{0xFF, 0xFF, 0xFE}, Held{{X, 0}}},
        {{0xFF, 0xFF, 0xFD}, Held{{Y, 0}}},
        {{0xFF, 0xFF, 0xFB}, Held{{Z, 0}}},
        {{0xFF, 0xFF, 0xF7}, Held{{Mode, 0}}},
        {{0xFF, 0xFF, 0x0F}, Held{{0, X | Y | Z | Mode}}},
        {{0x00, 0x00, 0x00}, Held{{AllButtons, AllButtons}}},
    };
    std::vector<std::array<uint8_t, 3>> frames;
    for (const Case& c : cases)
        frames.push_back(c.Bytes);
    Movie movie;
    std::string error;
    ASSERT_TRUE(ReadGmv(Gmv(frames), "m.gmv", movie, error)) << error;
    ASSERT_EQ(movie.Frames.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(movie.Frames[i], cases[i].Expected) << "frame " << i + 1;
    EXPECT_EQ(movie.Kinds[0], PadKind::SixButton);
    EXPECT_EQ(movie.Kinds[1], PadKind::ThreeButton);
    EXPECT_FALSE(movie.Pal || movie.FromSavestate);

    // 0x16: bit 7 PAL, bit 6 from a savestate, bit 5 three players (the
    // third byte is then pad 3's, not the extras).
    ASSERT_TRUE(ReadGmv(Gmv({{0xFF, 0xFF, 0x00}}, '3', '3', 0xE0), "m.gmv", movie, error)) << error;
    EXPECT_TRUE(movie.Pal && movie.FromSavestate);
    EXPECT_EQ(movie.Frames[0], Held{});
}

TEST(GmvMovie, RefusesBrokenHeadersAndFrames)
{
    std::vector<uint8_t> cut = Gmv({{0xFF, 0xFF, 0xFF}});
    cut.push_back(0xFF);
    std::vector<uint8_t> shortHeader = Gmv({});
    shortHeader.resize(40);
    struct Case {
        std::vector<uint8_t> Bytes;
        std::string Error;
    } cases[] = {
        {shortHeader, "m.gmv: byte 40: the file ends inside"},
        {Gmv({}, 'x'), "m.gmv: byte 20: pad 1's kind 0x78 is not '3' or '6'"},
        {Gmv({}, '6', 0), "byte 21: pad 2's kind 0x00"},
        {Gmv({}, '6', '6', 0, '?'), "byte 15: Gens movie version 0x3F"},
        {cut, "m.gmv: byte 67: the last frame is cut short (1 of 3 bytes)"},
    };
    for (const Case& c : cases) {
        Movie movie;
        std::string error;
        EXPECT_FALSE(ReadGmv(c.Bytes, "m.gmv", movie, error));
        EXPECT_NE(error.find(c.Error), std::string::npos) << error;
    }
    Movie movie;
    std::string error;
    EXPECT_FALSE(ReadGmv(Gmv({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}), "m.gmv", movie, error, MovieLimits{.MaxFrames = 2}));
    EXPECT_NE(error.find("byte 70: more than 2 frames"), std::string::npos) << error;
}

// The content chooses the reader, whatever the file is called.
TEST(Movies, ChosenByContent)
{
    TempDir dir;
    std::string error;
    Movie movie;
    MovieFormat format{};
    const std::vector<uint8_t> gmv = Gmv({{0x7F, 0xFF, 0xFF}});
    std::string gmvText(gmv.begin(), gmv.end());
    WriteText(dir / "movie.bk2", gmvText);
    ASSERT_TRUE(OpenMovie(dir / "movie.bk2", movie, error, &format)) << error;
    EXPECT_EQ(format, MovieFormat::Gmv);
    EXPECT_EQ(movie.At(1), (Held{{Start, 0}}));

    WriteText(dir / "movie.gmv", "1 2 B\n");
    ASSERT_TRUE(OpenMovie(dir / "movie.gmv", movie, error, &format)) << error;
    EXPECT_EQ(format, MovieFormat::Text);

    EXPECT_FALSE(ReadMovie(Bytes(std::string("1 1 A\n\x01\x00zz", 10)), "junk", movie, error));
    EXPECT_EQ(error, "junk: byte 7: not a movie (a BizHawk .bk2, a Gens .gmv or Vistrel's text form)");
    EXPECT_FALSE(OpenMovie(dir / "none.txt", movie, error));
    EXPECT_EQ(error.rfind(dir / "none.txt" + ": ", 0), 0u) << error;
    EXPECT_FALSE(OpenMovie(dir.Path.string(), movie, error));
}
