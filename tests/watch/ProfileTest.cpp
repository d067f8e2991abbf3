// The profile: a frame's cycles by function add up to the frame's, with
// stops, polling loops and DMA holds apart; the symbol readers.
#include "RomFixture.h"
#include "watch/Watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Reads the whole file as raw bytes; binary mode keeps newline translation from changing them,
// which matters for the ELF object read below.
std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files are looked up under TEST_ROM_DIR. A failed read records a test failure carrying the
// reader's error text, but the caller still gets whatever symbols were gathered.
std::vector<watch::Symbol> Symbols(const std::string& file)
{
    std::vector<watch::Symbol> symbols;
    std::string error;
    EXPECT_TRUE(watch::ReadSymbols(FileBytes(std::string(TEST_ROM_DIR) + "/" + file), symbols, error)) << error;
    return symbols;
}

// Gives the first symbol with that name. A missing name fails the test and returns 0, so the
// checks that follow compare against 0 rather than stopping.
uint32_t StartOf(const std::vector<watch::Symbol>& symbols, const std::string& name)
{
    for (const watch::Symbol& s : symbols)
        if (s.Name == name)
            return s.Start;
    ADD_FAILURE() << name;
    return 0;
}

// Frames is declared before Profiler, so the vector exists before the profiler's callback can
// append to it. The callback captures this, so a Profiled must stay where it was built. Watching
// starts only after both members are constructed.
struct Profiled {
    RomReplay Game;
    std::vector<watch::FrameProfile> Frames;
    watch::Profiler Profiler;
    Profiled(const std::string& rom, std::vector<watch::Symbol> symbols)
        : Game(rom), Profiler(std::move(symbols), [this](const watch::FrameProfile& f) { Frames.push_back(f); })
    {
        Game.Run->Watch(&Profiler);
    }
};

// The test expects this total to equal the frame's cycles. That holds only if every cycle lands in
// exactly one bucket: the stop, poll, DMA and FIFO waits, or a function.
int64_t Sum(const watch::FrameProfile& f)
{
    int64_t sum = f.Stop + f.Poll + f.Dma + f.Fifo;
    for (const auto& [start, cycles] : f.Functions)
        sum += cycles;
    return sum;
}

}  // namespace

TEST(Profile, AFrameAddsUpToItsCyclesWithTheWaitsApart)
{
    // Gives, for each ROM, which kinds of waiting its last profiled frame should show.
    const struct {
        const char* Rom;
        bool Stops, Polls, HeldByDma;
    } cases[] = {
        {"stop_spin", true, false, false},
        {"busy", false, true, true},
        {"hint_cram", false, true, false},  // bra.s loop: one instruction going round
    };
    for (const auto& c : cases) {
        Profiled p(c.Rom, {});
        for (int n = 0; n < 3; ++n)
            p.Game.Run->NextFrame();
        ASSERT_EQ(p.Frames.size(), 3u) << c.Rom;
        for (const watch::FrameProfile& f : p.Frames) {
            // 262 × 3420 / 7 is about 128005.7 cycles. A tolerance of 2 lets a frame's count land
            // on either side of that fraction.
            EXPECT_EQ(Sum(f), f.Cycles) << c.Rom;
            // A frame of 262 lines of 3420 master clocks, in 68000 cycles.
            EXPECT_NEAR(static_cast<double>(f.Cycles), 262.0 * 3420 / 7, 2) << c.Rom << " frame " << f.Frame;
        }
        const watch::FrameProfile& f = p.Frames.back();
        EXPECT_EQ(f.Stop > 0, c.Stops) << c.Rom;
        EXPECT_EQ(f.Poll > 0, c.Polls) << c.Rom;
        EXPECT_EQ(f.Dma > 0, c.HeldByDma) << c.Rom;
        // Busy() has to stay under half the frame for all three ROMs, since each spends much of
        // its time waiting.
        EXPECT_LT(f.Busy(), f.Cycles / 2) << c.Rom;
    }
}

TEST(Profile, ALoopOfKnownLengthFallsInItsFunction)
{
    const std::vector<watch::Symbol> symbols = Symbols("stop_spin.sym");
    Profiled p("stop_spin", symbols);
    p.Game.SecondFrame();
    const watch::FrameProfile& f = p.Frames.back();
    // 99 DBRA rounds of 10 cycles and the last of 14, and the refresh's 2
    // cycles every 128.
    const int64_t spin = f.Functions.at(StartOf(symbols, "spin"));
    // The lower bound is 99 × 10 + 14 = 1004 cycles. The upper bound adds 2 cycles for each
    // refresh that can fall in that span: 1004 / 128 = 7, plus 2, gives 9 refreshes and 1022
    // cycles in all.
    EXPECT_GE(spin, 99 * 10 + 14);
    EXPECT_LE(spin, 99 * 10 + 14 + 2 * (1004 / 128 + 2));
    EXPECT_GT(f.Functions.at(StartOf(symbols, "vint")), 0);
    const nlohmann::json j = watch::ProfileJson(f, p.Profiler);
    EXPECT_EQ(j["cycles"], f.Cycles);
    // The JSON is expected to list spin at index 0.
    EXPECT_EQ(j["functions"][0]["name"], "spin");
    int64_t sum = 0;
    for (const nlohmann::json& fn : j["functions"])
        sum += fn["cycles"].get<int64_t>();
    // The waiting kinds are added to the function cycles, so the JSON must account for the whole
    // frame just as the struct does.
    for (const auto& [kind, cycles] : j["waiting"].items())
        sum += cycles.get<int64_t>();
    EXPECT_EQ(sum, f.Cycles);
    EXPECT_EQ(j["busy"], f.Busy());
    // The file writes each frame as ProfileJson gives it.
    std::string text;
    // The sink appends the text and returns true, the comma operator giving the true. Finish has
    // to succeed before the text is parsed.
    watch::ProfileFile file([&](std::string_view t) { return text.append(t), true; }, p.Profiler);
    file.Frame(f);
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(nlohmann::json::parse(text)["frames"][0], j);
}

TEST(Symbols, AnNmListAndTheElfFileGiveTheSameFunctions)
{
    const std::vector<watch::Symbol> listed = Symbols("stop_spin.sym");
    const std::vector<watch::Symbol> elf = Symbols("stop_spin.o");
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(StartOf(listed, "spin"), StartOf(elf, "spin"));
    EXPECT_EQ(StartOf(listed, "vint"), StartOf(elf, "vint"));
    // vint sits at a lower address than spin in the listing.
    EXPECT_LT(StartOf(listed, "vint"), StartOf(listed, "spin"));
}

TEST(Symbols, ListsAndMistakes)
{
    const struct {
        const char* Text;
        bool Read;
        size_t Count;
    } cases[] = {
        {"00000200 T main\n0x00000300 t loop\n00FF0000 B ram\n", true, 2},  // data symbols left out
        {"000200 main\n000100 start\n", true, 2},                           // no type: every one
        {"not a list\n", false, 0},
        {"", false, 0},
        {"\x7F"
         "ELF\x01\x02 short",
         false, 0},  // an ELF header cut short
    };
    // In each case, the error text is empty exactly when the read succeeds.
    for (const auto& c : cases) {
        const std::string text = c.Text;
        std::vector<watch::Symbol> symbols;
        std::string error;
        EXPECT_EQ(watch::ReadSymbols({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, symbols, error),
                  c.Read)
            << c.Text;
        EXPECT_EQ(symbols.size(), c.Count) << c.Text;
        EXPECT_EQ(error.empty(), c.Read) << c.Text;
    }
    std::vector<watch::Symbol> sorted;
    std::string error;
    // The lines are given in reverse address order, so the reader must sort by start: "a" at 0x100
    // comes out first.
    const std::string text = "000200 b\n000100 a\n";
    ASSERT_TRUE(watch::ReadSymbols({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, sorted, error));
    EXPECT_EQ(sorted[0].Name, "a");
    // No callback is given, since only FunctionOf is used. It maps an address to the start of the
    // nearest symbol at or below it: 0x150 gives 0x100, 0x250 gives 0x200, and 0x50, below every
    // symbol, gives 0.
    watch::Profiler profiler(sorted, nullptr);
    EXPECT_EQ(profiler.FunctionOf(0x150), 0x100u);
    EXPECT_EQ(profiler.FunctionOf(0x250), 0x200u);
    EXPECT_EQ(profiler.FunctionOf(0x50), 0u);
}

// Folded stacks: each path of calls gets its cycles, interrupts a path of
// their own, and the paths add up to the frames' cycles.
TEST(CallStacks, PathsOfTheCallsWithInterruptsApart)
{
    RomReplay game("calls");
    watch::CallStacks stacks(Symbols("calls.sym"));
    std::vector<watch::FrameProfile> frames;
    watch::Profiler profiler({}, [&](const watch::FrameProfile& f) { frames.push_back(f); });
    watch::Fan fan;
    fan.Add(&stacks);
    fan.Add(&profiler);
    // One Fan door feeds both watchers, so the stacks and the profiler see the same run.
    game.Run->Watch(fan.Door());
    game.SecondFrame();
    game.Run->NextFrame();
    int64_t cycles = 0;
    for (const watch::FrameProfile& f : frames)
        cycles += f.Cycles;
    // Two frames are run. The folded paths' cycles must sum to the profiler's frame cycles.
    EXPECT_EQ(stacks.Total(), cycles);
    // Stopped in main between interrupts: nothing left on the shadow stack.
    EXPECT_EQ(stacks.Depth(), 0u);

    std::map<std::string, int64_t> paths;
    std::istringstream lines(stacks.Folded());
    for (std::string line; std::getline(lines, line);) {
        // Each folded line is "path cycles", so it is split at the last space.
        const size_t space = line.rfind(' ');
        paths[line.substr(0, space)] = std::stoll(line.substr(space + 1));
    }
    for (const char* path :
         {"main", "main;[stop]", "main;outer", "main;outer;inner", "[vint];vint", "[vint];vint;inner"})
        EXPECT_GT(paths[path], 0) << path;
    // inner runs the same rounds everywhere: twice from outer, once from
    // the handler, each frame.
    const auto under = [&](const std::string& prefix) {
        int64_t sum = 0;
        for (const auto& [path, cycles] : paths)
            if (path == prefix || path.starts_with(prefix + ";"))
                sum += cycles;
        return sum;
    };
    // Each frame, inner is called twice from outer and once from the handler, with equal rounds,
    // hence the factor of 2.
    EXPECT_EQ(under("main;outer;inner"), 2 * under("[vint];vint;inner"));
}

// Without symbols a function is its entry, and the code around the calls
// the root.
TEST(CallStacks, WithoutSymbolsPathsAreTheCallsEntries)
{
    const std::vector<watch::Symbol> symbols = Symbols("calls.sym");
    RomReplay game("calls");
    watch::CallStacks stacks({});
    game.Run->Watch(&stacks);
    game.SecondFrame();
    // A symbol-less function is named by its entry as 0x plus six hex digits.
    char outer[64], inner[64];
    // The trailing space ends the path, so the pattern for outer alone does not match the deeper
    // outer;inner path.
    std::snprintf(outer, sizeof outer, "[root];0x%06X ", StartOf(symbols, "outer"));
    std::snprintf(inner, sizeof inner, "[root];0x%06X;0x%06X ", StartOf(symbols, "outer"), StartOf(symbols, "inner"));
    const std::string folded = stacks.Folded();
    EXPECT_NE(folded.find("[root] "), std::string::npos) << folded;
    EXPECT_NE(folded.find(outer), std::string::npos) << folded;
    EXPECT_NE(folded.find(inner), std::string::npos) << folded;
}
