#include "input/Input.h"

#include "../TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace input;

namespace {

const std::string Header = "MovieVersion BizHawk v2.0.0\nPlatform GEN\nGameName test\nCore Genplus-gx\n"
                           "StartsFromSavestate False\nrerecordCount 0\n";
const std::string Key6 = "LogKey:#Reset|Power|#P1 Up|P1 Down|P1 Left|P1 Right|P1 A|P1 B|P1 C|P1 Start|P1 X|P1 Y|"
                         "P1 Z|P1 Mode|#P2 Up|P2 Down|P2 Left|P2 Right|P2 A|P2 B|P2 C|P2 Start|P2 X|P2 Y|P2 Z|P2 Mode|";

// A zip of the named entries, as libzip writes it (deflated).
std::vector<uint8_t> Zip(const std::map<std::string, std::string>& entries)
{
    TempDir dir;
    const std::string path = dir / "movie.bk2";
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

std::vector<uint8_t> Bk2(const std::string& log, const std::string& header = Header)
{
    return Zip({{"Header.txt", header}, {"Input Log.txt", log}, {"Comments.txt", ""}});
}

}  // namespace

TEST(Bk2Movie, MapsTheLogKeysNamesNotPositions)
{
    const std::string log = "[Input]\n" + Key6 +
                            "\n"
                            "|..|............|............|\n"
                            "|..|.......S....|............|\r\n"
                            "|r.|U.....C...ZM|..L.A.......|\n"
                            "|..|xxxxxxxxxxxx|xxxxxxxxxxxx|\n"
                            "[/Input]\n";
    Movie movie;
    std::string error;
    ASSERT_TRUE(ReadBk2(Bk2(log), "m.bk2", movie, error)) << error;
    ASSERT_EQ(movie.Frames.size(), 4u);
    EXPECT_EQ(movie.At(1), Held{});
    EXPECT_EQ(movie.At(2), (Held{{Start, 0}}));
    EXPECT_EQ(movie.At(3), (Held{{Up | C | Z | Mode, Left | A}}));  // Reset is the console's
    EXPECT_EQ(movie.At(4), (Held{{AllButtons, AllButtons}}));
    EXPECT_EQ(movie.Kinds[0], PadKind::SixButton);
    EXPECT_FALSE(movie.FromSavestate || movie.Pal);

    // Another order of names, a 3-button pad 2, no console group, PAL and a
    // savestate start in the header.
    const std::string shuffled = "LogKey:#P2 Start|P2 A|#P1 Mode|P1 Right|P1 B|\n|S.|.R.|\n|.A|M..|\n";
    ASSERT_TRUE(ReadBk2(Bk2(shuffled, "Platform GEN\nStartsFromSavestate True\nPAL True\n"), "m.bk2", movie, error))
        << error;
    EXPECT_EQ(movie.Frames, (std::vector<Held>{Held{{Right, Start}}, Held{{Mode, A}}}));
    EXPECT_EQ(movie.Kinds[0], PadKind::SixButton);
    EXPECT_EQ(movie.Kinds[1], PadKind::ThreeButton);
    EXPECT_TRUE(movie.FromSavestate && movie.Pal);

    // Chosen by content through the one door, and equal through the text form.
    MovieFormat format{};
    ASSERT_TRUE(ReadMovie(Bk2(log), "m.bk2", movie, error, &format)) << error;
    EXPECT_EQ(format, MovieFormat::Bk2);
    Movie back;
    ASSERT_TRUE(ReadTextMovie(WriteTextMovie(movie), "t", back, error)) << error;
    EXPECT_EQ(back, movie);
}

TEST(Bk2Movie, RefusesBrokenAndHostileMovies)
{
    const std::string frame = "|..|............|............|\n";
    std::string blankBomb(3 << 20, '\n');
    std::string longLine = Key6 + "\n|..|" + std::string(100000, '.');
    struct Case {
        std::string Name;
        std::vector<uint8_t> Bytes;
        std::string Error;
        MovieLimits Limits{};
    } cases[] = {
        {"no LogKey", Bk2("[Input]\n[/Input]\n"), "m.bk2: Input Log.txt: no LogKey line names the buttons"},
        {"frame first", Bk2(frame + Key6), "m.bk2: Input Log.txt line 1: a frame before the LogKey line"},
        {"unknown name", Bk2("LogKey:#P1 Up|P1 Turbo|\n|..|\n"),
         "Input Log.txt line 1: the LogKey names 'P1 Turbo', not a button"},
        {"pad 3", Bk2("LogKey:#P3 Up|\n"), "the LogKey names 'P3 Up'"},
        {"empty LogKey", Bk2("LogKey:\n"), "line 1: the LogKey names no buttons"},
        {"two LogKeys", Bk2(Key6 + "\n" + Key6 + "\n"), "line 2: a second LogKey"},
        {"short frame", Bk2(Key6 + "\n" + frame + "|..|....|............|\n"),
         "Input Log.txt line 3: the frame does not fit the LogKey's |..|............|............|"},
        {"trailing text", Bk2(Key6 + "\n|..|............|............|x\n"), "line 2: the frame does not fit"},
        {"garbage line", Bk2(Key6 + "\nFrame 12\n"), "line 2: neither a LogKey nor a frame line"},
        {"line without end", Bk2(longLine), "m.bk2: Input Log.txt line 2: longer than 4096 bytes"},
        {"blank-line bomb", Bk2(blankBomb), "m.bk2: Input Log.txt: inflates past 2 MiB",
         MovieLimits{.MaxInputLogBytes = 2 << 20}},
        {"too many frames", Bk2(Key6 + "\n" + frame + frame + frame), "line 4: more than 2 frames",
         MovieLimits{.MaxFrames = 2}},
        {"other platform", Bk2(Key6, "Platform NES\n"),
         "m.bk2: Header.txt: the platform is 'NES', not GEN: only Genesis / Mega Drive movies are read"},
        {"32X", Bk2(Key6, "Platform 32X\n"), "the platform is '32X'"},
        {"no platform", Bk2(Key6, "GameName x\n"), "m.bk2: Header.txt: no Platform line"},
        {"bad flag", Bk2(Key6, "Platform GEN\nPAL maybe\n"),
         "m.bk2: Header.txt line 2: PAL is 'maybe', not True or False"},
        {"no header", Zip({{"Input Log.txt", Key6}}), "m.bk2: the zip holds no Header.txt"},
        {"no log", Zip({{"Header.txt", Header}}), "m.bk2: the zip holds no Input Log.txt"},
        {"not a zip", std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0, 0}, "m.bk2: not a readable zip"},
    };
    for (const Case& c : cases) {
        Movie movie;
        std::string error;
        EXPECT_FALSE(ReadBk2(c.Bytes, "m.bk2", movie, error, c.Limits)) << c.Name;
        EXPECT_NE(error.find(c.Error), std::string::npos) << c.Name << ": " << error;
        EXPECT_TRUE(movie.Frames.empty()) << c.Name;
    }

    // An entry whose bytes do not match their CRC.
    std::vector<uint8_t> bytes = Bk2(Key6 + "\n" + frame);
    for (size_t at = 0; at + 20 <= bytes.size(); ++at)
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 3] == bytes[at + 2] + 1 &&
            (bytes[at + 2] == 1 || bytes[at + 2] == 3))
            bytes[at + (bytes[at + 2] == 1 ? 16 : 14)] ^= 0xFF;  // the CRC in the central and local headers
    Movie movie;
    std::string error;
    EXPECT_FALSE(ReadBk2(bytes, "m.bk2", movie, error));
    EXPECT_NE(error.find("CRC"), std::string::npos) << error;
}

// The movies beside the checkout: each .bk2 holds the same input as the
// .gmv of the same run.
TEST(RealMovies, Bk2AndGmvOfARunAgree)
{
    const std::filesystem::path dir = std::filesystem::path(VISTREL_SHARED_DIR) / "poweron";
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no " << dir;
    int pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".bk2")
            continue;
        std::filesystem::path gmvPath = entry.path();
        gmvPath.replace_extension(".gmv");
        Movie bk2, gmv;
        std::string error;
        MovieFormat format{};
        ASSERT_TRUE(OpenMovie(entry.path().string(), bk2, error, &format)) << error;
        EXPECT_EQ(format, MovieFormat::Bk2);
        if (!std::filesystem::exists(gmvPath))
            continue;
        ASSERT_TRUE(OpenMovie(gmvPath.string(), gmv, error, &format)) << error;
        EXPECT_EQ(format, MovieFormat::Gmv);
        EXPECT_FALSE(bk2.FromSavestate || bk2.Pal || gmv.FromSavestate || gmv.Pal);
        EXPECT_EQ(bk2.Frames, gmv.Frames) << entry.path();
        EXPECT_EQ(bk2.At(120).Pads[0], Start) << entry.path();
        ++pairs;
    }
    EXPECT_GT(pairs, 0);
}
