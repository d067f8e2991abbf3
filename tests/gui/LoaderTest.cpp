// The loader of the window module, from a program with no module beside it
// (the test binary's folder holds none, nor ../lib/vistrel/).
#include "gui/Loader.h"

#include <gtest/gtest.h>

namespace {

TEST(Loader, WithoutTheModuleEachStageSaysWhyAndFails)
{
    const std::string why = "cannot find vistrel-gui.so beside the program or in ../lib/vistrel/";
    testing::internal::CaptureStderr();
    EXPECT_EQ(gui::RunExplorerWindow(formats::StateSource::File("any.gs0"), {}, vdp::LinearRamp), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vistrel: cannot open the explorer: " + why + "\n");

    testing::internal::CaptureStdout();
    EXPECT_FALSE(gui::ShowPlaneAndScreenWindows(256, 256, "any.bmp"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   > Error: " + why + "\n");
}

}  // namespace
