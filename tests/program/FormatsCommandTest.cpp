// The save-state formats as the commands read them: the same scene through
// every format gives the same frame and the same plane-area buffer.
#include "FormatWriters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

struct Written {
    const char* Name;
    std::vector<uint8_t> Bytes;
    const char* Format;  // as --info names it
};

std::vector<Written> EveryFormat(const Scene& scene)
{
    const std::vector<uint8_t> gpgx = WriteGenesisPlusGx(scene);
    return {
        {"state.gs0", WriteGenecyst(scene), "Genecyst"},
        {"state.gs7", WriteGensGs7(scene), "Gens/GS"},
        {"state.gpgx", gpgx, "Genesis Plus GX"},
        {"state.rzip", WriteRetroArch(gpgx, RetroArchWrap::Rzip), "RetroArch (Genesis Plus GX)"},
        {"state.blastem", WriteBlastEm(scene), "BlastEm"},
    };
}

TEST(FormatsCommand, EveryFormatGivesTheSameFrameAndBuffer)
{
    TempDir dir;
    const Scene scene = FormatScene();
    std::vector<uint8_t> frame, buffer;
    for (const Written& w : EveryFormat(scene)) {
        ASSERT_TRUE(WriteBytes(w.Bytes, dir / w.Name));
        const ProcessResult screen = RunVistrel({"--screen", "frame.png", w.Name}, dir.Path);
        ASSERT_EQ(screen.ExitStatus, 0) << w.Name << ": " << screen.Errors;
        EXPECT_EQ(screen.Errors, "") << w.Name;
        const ProcessResult run = RunVistrel({"--no-window", w.Name}, dir.Path);
        ASSERT_EQ(run.ExitStatus, 0) << w.Name << ": " << run.Output;
        if (frame.empty()) {
            frame = ReadAll(dir / "frame.png");
            buffer = ReadAll(dir / "Buffer.vtr");
        }
        EXPECT_EQ(ReadAll(dir / "frame.png"), frame) << w.Name;
        EXPECT_EQ(ReadAll(dir / "Buffer.vtr"), buffer) << w.Name;
        const ProcessResult info = RunVistrel({"--info", "--json", w.Name}, dir.Path);
        ASSERT_EQ(info.ExitStatus, 0) << w.Name;
        const std::string format = nlohmann::json::parse(info.Output)["format"];
        EXPECT_EQ(format.rfind(w.Format, 0), 0u) << w.Name << ": " << format;
    }

    const RawDumpFiles raw = WriteRawDumps(scene);
    ASSERT_TRUE(WriteBytes(raw.Vram, dir / "vram.bin") && WriteBytes(raw.Cram, dir / "cram.bin") &&
                WriteBytes(raw.Vsram, dir / "vsram.bin") && WriteBytes(raw.Registers, dir / "regs.bin"));
    const ProcessResult dumps = RunVistrel(
        {"--screen", "frame.png", "--vram", "vram.bin", "--cram", "cram.bin", "--vsram", "vsram.bin", "--regs", "regs.bin"},
        dir.Path);
    ASSERT_EQ(dumps.ExitStatus, 0) << dumps.Errors;
    EXPECT_EQ(ReadAll(dir / "frame.png"), frame);

    // The rip kit's raw files must not replace the dumps they are read from.
    const ProcessResult kit = RunVistrel(
        {"--export", ".", "--only", "raw", "--vram", "vram.bin", "--cram", "cram.bin", "--vsram", "vsram.bin"}, dir.Path);
    EXPECT_EQ(kit.ExitStatus, 1);
    EXPECT_NE(kit.Errors.find("would overwrite the save state"), std::string::npos) << kit.Errors;
    EXPECT_EQ(ReadAll(dir / "cram.bin"), raw.Cram);
}

TEST(FormatsCommand, ABrokenStateOfAKnownFormatIsAnErrorNeverNoise)
{
    TempDir dir;
    std::vector<uint8_t> cut = WriteGenesisPlusGx(FormatScene());
    cut.resize(100000);
    ASSERT_TRUE(WriteBytes(cut, dir / "cut.gpgx"));
    const ProcessResult screen = RunVistrel({"--screen", "frame.png", "cut.gpgx"}, dir.Path);
    EXPECT_EQ(screen.ExitStatus, 1);
    EXPECT_EQ(screen.Errors.rfind("vistrel: cut.gpgx: Genesis Plus GX state cut short at byte 100000", 0), 0u)
        << screen.Errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "frame.png"));

    const ProcessResult run = RunVistrel({"--no-window", "cut.gpgx"}, dir.Path);
    EXPECT_EQ(run.ExitStatus, 1);
    const std::string expected = " #Status: Loading file data\n #Status: Error, could not open the file:\n   > cut.gpgx\n"
                                 "   > Genesis Plus GX state cut short at byte 100000";
    EXPECT_NE(run.Output.find(expected), std::string::npos) << run.Output;
    EXPECT_FALSE(std::filesystem::exists(dir / "Buffer.vtr"));
}

TEST(FormatsCommand, VsramOrderAutoLowHigh)
{
    TempDir dir;
    Scene scene = FormatScene();
    for (size_t i = 0; i < scene.Vsram.size(); ++i)
        scene.Vsram[i] = static_cast<uint16_t>(0x100 + i * 3);  // 11-bit values either way round only read low
    ASSERT_TRUE(WriteSaveState(scene, dir / "low.gs0"));
    Scene swapped = scene;  // the same values stored high byte first
    for (uint16_t& v : swapped.Vsram)
        v = static_cast<uint16_t>((v >> 8) | (v << 8));
    ASSERT_TRUE(WriteSaveState(swapped, dir / "high.gs0"));

    struct Case { std::string File, Order, Reported; };
    const Case cases[] = {{"low.gs0", "auto", "low"}, {"high.gs0", "auto", "high"}, {"high.gs0", "low", "low"},
                          {"low.gs0", "high", "high"}};
    for (const Case& c : cases) {
        const ProcessResult info = RunVistrel({"--info", "--json", "--vsram-order", c.Order, c.File}, dir.Path);
        ASSERT_EQ(info.ExitStatus, 0) << info.Errors;
        const nlohmann::json json = nlohmann::json::parse(info.Output);
        EXPECT_EQ(json["vsram_order"], c.Reported) << c.File << " " << c.Order;
        EXPECT_EQ(json["vsram_order_detected"], c.Order == "auto");
    }
    ASSERT_EQ(RunVistrel({"--screen", "a.png", "low.gs0"}, dir.Path).ExitStatus, 0);
    ASSERT_EQ(RunVistrel({"--screen", "b.png", "high.gs0"}, dir.Path).ExitStatus, 0);
    EXPECT_EQ(ReadAll(dir / "a.png"), ReadAll(dir / "b.png"));
}

TEST(FormatsCommand, RawDumpAndOrderMistakesAreUsageErrors)
{
    TempDir dir;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--screen", "a.png", "--vram", "v", "--cram", "c"},
             {"--screen", "a.png", "--vram", "v", "--cram", "c", "--vsram", "s", "state.gs0"},
             {"--screen", "a.png", "--vram", "v", "--vram", "w", "--cram", "c", "--vsram", "s"},
             {"--screen", "a.png", "--vsram-order", "sideways", "state.gs0"},
             {"--vram", "v", "--cram", "c", "--vsram", "s"}}) {
        const ProcessResult run = RunVistrel(args, dir.Path);
        EXPECT_EQ(run.ExitStatus, 2) << args[2];
    }
    const ProcessResult missing =
        RunVistrel({"--screen", "a.png", "--vram", "v", "--cram", "c", "--vsram", "s"}, dir.Path);
    EXPECT_EQ(missing.ExitStatus, 1);
    EXPECT_EQ(missing.Errors, "vistrel: v: No such file or directory\n");
}

}  // namespace
