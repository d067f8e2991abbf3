#include "platform/FindFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseFilterList, ReadsTheDialogsTwoPairs)
{
    const std::vector<platform::FileFilter> filters = platform::ParseFilterList(platform::DialogFilterList);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].Description, "genecyst (*.gs*)");
    EXPECT_EQ(filters[0].Pattern, "*.gs*");
    EXPECT_EQ(filters[1].Description, "All Files (*.*)");
    EXPECT_EQ(filters[1].Pattern, "*.*");
    EXPECT_EQ(platform::DialogFilterList.size(), 44u);
}

TEST(ParseFilterList, StopsAtTheEndOfTheListOrOfTheBytes)
{
    using namespace std::string_literals;
    struct Case {
        std::string List;
        size_t Pairs;
    };
    const Case cases[] = {
        {""s, 0},
        {"\0"s, 0},
        {"Only description\0"s, 0},    // no pattern: dropped
        {"A\0*.a\0"s, 1},              // no closing NUL: the pairs so far
        {"A\0*.a\0\0B\0*.b\0\0"s, 1},  // nothing after the empty string
        {"A\0*.a\0B\0*.b"s, 1},        // unterminated last string
        {"A\0*.a\0B\0\0"s, 1},         // empty pattern ends the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::ParseFilterList(c.List).size(), c.Pairs) << testing::PrintToString(c.List);
}

TEST(MakeDialogRequest, ModeChoosesTheStyleAndTheFlagsHold)
{
    const platform::FileDialogRequest save = platform::MakeDialogRequest(
        1, platform::DialogTitle, platform::DialogFilterList, platform::DialogDefaultExtension);
    EXPECT_TRUE(save.SaveStyle);
    EXPECT_EQ(save.Title, "Please select a savestate");
    EXPECT_EQ(save.DefaultExtension, "gs*");
    EXPECT_TRUE(save.MustExist && save.KeepCurrentDirectory && save.LinksAsThemselves);
    EXPECT_FALSE(platform::MakeDialogRequest(0, platform::DialogTitle, platform::DialogFilterList,
                                             platform::DialogDefaultExtension)
                     .SaveStyle);
    EXPECT_TRUE(platform::MakeDialogRequest(7, platform::DialogTitle, platform::DialogFilterList,
                                            platform::DialogDefaultExtension)
                    .SaveStyle);
}

}  // namespace
