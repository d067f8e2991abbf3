// The plane-area run's door: the same stages on files and in memory.
#include "planearea/PlaneAreaRun.h"

#include "FormatWriters.h"
#include "SaveStateBuilder.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The buffer the run draws from these state bytes, in memory and through files.
void ExpectSameBuffer(const std::vector<uint8_t>& state, const std::string& what)
{
    TempDir dir;
    ASSERT_TRUE(WriteBytes(state, dir / "s.gs0"));
    planearea::PlaneAreaOptions options;
    options.HasArguments = options.NoWindow = true;
    options.SaveState = dir / "s.gs0";
    options.Output = dir / "Buffer.vtr";
    testing::internal::CaptureStdout();
    const int onFiles = planearea::RunPlaneArea(options);
    const std::string fileLines = testing::internal::GetCapturedStdout();
    planearea::MemoryPlaneAreaIo memory(state);
    testing::internal::CaptureStdout();
    const int inMemory = planearea::RunPlaneArea(options, memory);
    const std::string memoryLines = testing::internal::GetCapturedStdout();
    EXPECT_EQ(onFiles, 0) << what;
    EXPECT_EQ(inMemory, 0) << what;
    EXPECT_EQ(memoryLines, fileLines) << what;
    EXPECT_TRUE(memory.Store.Memory.Bytes == ReadAll(dir / "Buffer.vtr")) << what;
}

TEST(PlaneAreaRun, InMemoryDrawsTheBufferTheFilesGet)
{
    Scene scene = DemoScene();
    scene.SetPlaneSize(512, 256);
    std::vector<uint8_t> cut = BuildSaveState(scene);
    cut.resize(80000);  // cut inside VRAM: the missing bytes read as -1
    ExpectSameBuffer(BuildSaveState(scene), "Genecyst layout");
    ExpectSameBuffer(cut, "cut short");
    ExpectSameBuffer(WriteGenesisPlusGx(FormatScene()), "Genesis Plus GX");
    ExpectSameBuffer({}, "empty");
}

}  // namespace
