#include "display/SaveNames.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace display;

TEST(SaveNames, StemDropsOnlyTheLastExtensionOfTheName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"demo.gs0", "demo"},           {"dir/demo.gs0", "dir/demo"}, {"a.b/demo", "a.b/demo"},
        {"dir/.hidden", "dir/.hidden"}, {"x.tar.gs1", "x.tar"},       {"plain", "plain"},
    };
    for (const auto& [path, stem] : cases)
        EXPECT_EQ(StateStem(path), stem) << path;
}

TEST(SaveNames, TheFirstFreeNameIsTaken)
{
    std::set<std::string> taken;
    const auto isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
    EXPECT_EQ(FreeName("d/demo", ".screen", ".png", isTaken), "d/demo.screen.png");
    taken = {"d/demo.screen.png", "d/demo.screen-2.png"};
    EXPECT_EQ(FreeName("d/demo", ".screen", ".png", isTaken), "d/demo.screen-3.png");
    EXPECT_EQ(FreeName("d/demo", "-export", "", isTaken), "d/demo-export");
    EXPECT_EQ(FreeName("d/demo", "", "", [](const std::string&) { return true; }), "");
}

TEST(SaveNames, ADanglingLinkCountsAsTaken)
{
    TempDir dir;
    const std::string link = dir / "gone.png";
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), link.c_str()), 0);
    EXPECT_TRUE(NameTaken(link));
    EXPECT_FALSE(NameTaken(dir / "free.png"));
}
