// The --info summary of a replayed frame and the names a run writes.
#include "replay/ReplaySummary.h"
#include "replay/RomReplay.h"

#include <gtest/gtest.h>

using namespace replay;

// One summary, written both ways: the text's ranges and the JSON's lists agree.
TEST(Summary, TextAndJsonComeFromOneSummary)
{
    ReplaySummary s;
    s.Frame = 1;
    s.Region = machine::Region::Europe;
    s.Lines[1] = {0, 5, 6, 7, 224};  // CRAM writes
    s.Dmas.push_back({230, machine::DmaKind::Fill, 0, 0xC000, 0x800});
    s.Halted = true;
    s.HaltedLine = 12;
    const nlohmann::json json = ReplayJson(s);
    EXPECT_EQ(json["cram_lines"], nlohmann::json::array({0, 5, 6, 7, 224}));
    EXPECT_EQ(json["lines_per_frame"], 313);
    EXPECT_EQ(json["region"], "pal");
    EXPECT_EQ(json["dmas"][0]["kind"], "VRAM fill");
    EXPECT_EQ(json["halted_line"], 12);
    const std::string text = ReplayText(s);
    EXPECT_NE(text.find("replayed frame 1: pal, 313 lines a frame\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CRAM writes on lines: 0, 5-7, 224\n"), std::string::npos) << text;
    EXPECT_NE(text.find("register writes on lines: none\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DMA on line 230: VRAM fill, source 0x000000, destination 0xC000, length 2048\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the 68000 halted on line 12;"), std::string::npos) << text;
}

// The numbered PNGs and the GIF, named once for the run.
TEST(Summary, OutputNamesOfARun)
{
    RomOptions options;
    options.Screen = "shot.png";
    options.Gif = "run.gif";
    options.Frames = 3;
    EXPECT_EQ(OutputFiles(options), (std::vector<std::string>{"shot.png", "run.gif"}));
    options.Numbered = true;
    const OutputNames names = NamesOf(options);
    EXPECT_EQ(names.Screens, (std::vector<std::string>{"shot-001.png", "shot-002.png", "shot-003.png"}));
    EXPECT_EQ(names.Gif, "run.gif");
    EXPECT_EQ(OutputFiles(options).back(), "run.gif");
    options.Screen.clear();
    EXPECT_EQ(OutputFiles(options), (std::vector<std::string>{"run.gif"}));
}
