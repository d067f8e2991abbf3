// The recorder over test ROMs whose events are known, and its JSON.
#include "RomFixture.h"
#include "machine/Timing.h"
#include "watch/Watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using watch::Event;
using watch::EventKind;

namespace {

// A replay of a test ROM with a recorder: each frame's events kept.
struct Recorded {
    RomReplay Game;
    std::vector<std::vector<Event>> Frames;
    watch::Recorder Recorder{[this](const machine::Where& end, std::span<const Event> events) {
        EXPECT_EQ(end.Frame, static_cast<int>(Frames.size()) + 1);
        Frames.emplace_back(events.begin(), events.end());
    }};
    explicit Recorded(const std::string& rom) : Game(rom) { Game.Run->Watch(&Recorder); }
    const std::vector<Event>& Frame(int n)
    {
        while (static_cast<int>(Frames.size()) < n)
            Game.Run->NextFrame();
        return Frames[static_cast<size_t>(n - 1)];
    }
};

std::vector<Event> OfKind(const std::vector<Event>& events, EventKind kind)
{
    std::vector<Event> found;
    std::copy_if(events.begin(), events.end(), std::back_inserter(found),
                 [kind](const Event& e) { return e.Kind == kind; });
    return found;
}

}  // namespace

TEST(Recorder, TheHInterruptAtItsLineAndItsHandlersWrites)
{
    Recorded r("hint_cram");
    const std::vector<Event>& f = r.Frame(2);
    // Reg 10 = 99: raised where lines 99 and 199 start, taken a little
    // later, its RTE after.
    const auto raised = OfKind(f, EventKind::HInt), taken = OfKind(f, EventKind::HIntTaken);
    ASSERT_EQ(raised.size(), 2u);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(raised[0].At.Line, 99);
    EXPECT_EQ(raised[1].At.Line, 199);
    EXPECT_EQ(raised[0].At.Clock, 0);
    EXPECT_EQ(raised[0].Value, 4u);
    EXPECT_EQ(taken[0].At.Line, 99);
    EXPECT_GT(taken[0].At.Clock, 0);
    EXPECT_LT(taken[0].At.Clock, 400);
    // The V-interrupt where the first blank line raises it.
    const auto vint = OfKind(f, EventKind::VInt);
    ASSERT_EQ(vint.size(), 1u);
    EXPECT_EQ(vint[0].At.Line, 224);
    EXPECT_EQ(vint[0].At.Clock, machine::VIntDelayClocks(true));
    // Taken at the next instruction's boundary (the acknowledge 10 cycles
    // into the sequence), not after the line's early part.
    const auto vintTaken = OfKind(f, EventKind::VIntTaken);
    ASSERT_EQ(vintTaken.size(), 1u);
    EXPECT_EQ(vintTaken[0].At.Line, 224);
    EXPECT_LT(vintTaken[0].At.Clock, machine::VIntDelayClocks(true) + 20 * 7);
    // Each handler: a CRAM command, then its colour at index 0, then RTE.
    const auto cram = OfKind(f, EventKind::Cram);
    ASSERT_EQ(cram.size(), 3u);
    EXPECT_EQ(cram[0].At.Line, 224);
    EXPECT_EQ(cram[0].Value, Blue);
    EXPECT_EQ(cram[1].At.Line, 99);
    EXPECT_EQ(cram[1].Address, 0u);
    EXPECT_EQ(cram[1].Value, Red);
    EXPECT_LT(cram[1].At.Clock, machine::EarlyWriteClocks);
    EXPECT_EQ(OfKind(f, EventKind::Rte).size(), 3u);
    // Every event in time order, every PC in the ROM.
    for (size_t i = 1; i < f.size(); ++i)
        EXPECT_LE(f[i - 1].At.At, f[i].At.At) << i;
    for (const Event& e : f)
        EXPECT_LT(e.At.Pc, r.Game.Rom.size()) << watch::Word(e.Kind);
}

TEST(Recorder, DmaInBlankAndInDisplayWithTheirEnds)
{
    Recorded r("dma_vram");
    const auto dmas = OfKind(r.Frame(2), EventKind::Dma);
    ASSERT_EQ(dmas.size(), 2u);
    // 16 words from the ROM to VRAM 0x0020: in the blank at 102 words a
    // line (H40), in display at 9.
    const Event& blank = dmas[0];
    EXPECT_EQ(blank.At.Line, 224);
    EXPECT_EQ(blank.Dma.Kind, machine::DmaKind::MemoryToVram);
    EXPECT_EQ(blank.Dma.Source, 0x1000u);
    EXPECT_EQ(blank.Dma.Destination, 0x0020u);
    EXPECT_EQ(blank.Dma.Length, 16u);
    ASSERT_TRUE(blank.Ended);
    const int64_t blankClocks = 16 * machine::ClocksPerLine / 102;
    EXPECT_EQ(blank.End.At - blank.At.At, blankClocks);
    EXPECT_EQ(blank.Dma.HeldClocks, blankClocks);
    const Event& shown = dmas[1];
    EXPECT_EQ(shown.At.Line, 100);
    EXPECT_EQ(shown.Dma.Source, 0x1020u);
    ASSERT_TRUE(shown.Ended);
    // 32 bytes at 18 a line: into the second line after.
    EXPECT_EQ(shown.End.Line, 101 + (shown.At.Clock > 0 ? 1 : 0));
    EXPECT_GT(shown.Dma.HeldClocks, machine::ClocksPerLine);
    // Held past its first stretch, the 68000 goes on where the DMA ends: the
    // rest of the MOVE.L that started it is lost, and the HV read after it
    // comes at once (after a refresh wait at most).
    const auto hv = OfKind(r.Frame(2), EventKind::Hv);
    const auto next = std::find_if(hv.begin(), hv.end(), [&](const Event& e) { return e.At.At >= shown.At.At; });
    ASSERT_NE(next, hv.end());
    EXPECT_GE(next->At.At, shown.End.At);
    EXPECT_LE(next->At.At - shown.End.At, machine::RefreshWaitCycles * machine::M68kDivider);
}

// Lines counted as --info's summary (the change log) counts them.
TEST(Recorder, TheLinesAgreeWithTheChangeLog)
{
    for (const char* rom : {"hint_cram", "dma_vram", "busy", "hscroll", "fifo"}) {
        Recorded r(rom);
        const std::vector<Event>& f = r.Frame(2);
        std::multiset<std::pair<int, int>> logged, recorded;
        for (const machine::Change& c : r.Game.Run->Log().Entries()) {
            if (c.Kind == machine::ChangeKind::Register)
                logged.insert({c.Line, 0});
            else if (c.Kind == machine::ChangeKind::Dma)
                logged.insert({c.Line, 1});
            else if (c.Kind == machine::ChangeKind::HInt || c.Kind == machine::ChangeKind::VInt)
                logged.insert({c.Line, 2});
        }
        for (const Event& e : f) {
            if (e.Kind == EventKind::Register && e.Address <= 23)
                recorded.insert({e.At.Line, 0});
            else if (e.Kind == EventKind::Dma)
                recorded.insert({e.At.Line, 1});
            else if (e.Kind == EventKind::HInt || e.Kind == EventKind::VInt)
                recorded.insert({e.At.Line, 2});
        }
        EXPECT_EQ(logged, recorded) << rom;
    }
}

TEST(Recorder, EventsAndTraceJson)
{
    Recorded r("dma_vram");
    std::string events, trace;
    watch::EventsFile eventsFile([&](std::string_view t) { return events.append(t), true; });
    watch::TraceFile traceFile([&](std::string_view t) { return trace.append(t), true; }, 53693175.0);
    machine::Where end;
    end.Frame = 2;
    end.At = 2 * 262 * machine::ClocksPerLine;
    eventsFile.Frame(end, r.Frame(2));
    traceFile.Frame(end, r.Frame(2));
    ASSERT_TRUE(eventsFile.Finish());
    ASSERT_TRUE(traceFile.Finish());

    const nlohmann::json e = nlohmann::json::parse(events);
    ASSERT_EQ(e["frames"].size(), 1u);
    EXPECT_EQ(e["frames"][0]["frame"], 2);
    int dmas = 0;
    for (const nlohmann::json& x : e["frames"][0]["events"]) {
        for (const char* key : {"line", "clock", "kind", "pc"})
            EXPECT_TRUE(x.contains(key)) << x.dump();
        if (x["kind"] == "dma") {
            ++dmas;
            EXPECT_EQ(x["type"], "vram");
            EXPECT_EQ(x["destination"], 0x20);
            EXPECT_EQ(x["length"], 16);
            EXPECT_TRUE(x.contains("source") && x.contains("end_line") && x.contains("end_clock"));
        }
    }
    EXPECT_EQ(dmas, 2);

    // The trace: named tracks, DMAs as slices on the DMA track, handlers
    // as begin/end pairs.
    const nlohmann::json t = nlohmann::json::parse(trace);
    std::set<std::string> tracks;
    int slices = 0, begins = 0, ends = 0;
    for (const nlohmann::json& x : t["traceEvents"]) {
        ASSERT_TRUE(x.contains("ph") && x.contains("pid")) << x.dump();
        if (x["ph"] == "M" && x["name"] == "thread_name")
            tracks.insert(x["args"]["name"].get<std::string>());
        slices += x["ph"] == "X" && x["tid"] == 3;
        begins += x["ph"] == "B";
        ends += x["ph"] == "E";
    }
    EXPECT_EQ(tracks, (std::set<std::string>{"68000", "Z80", "DMA", "VDP"}));
    EXPECT_EQ(slices, 2);
    EXPECT_EQ(begins, ends);
    EXPECT_GT(begins, 0);
}

// The Z80's own accesses carry its PC: its YM2612 writes (with the register
// latched), its bank writes, a read through its window and its interrupt.
TEST(Recorder, TheZ80sEventsCarryTheZ80sPc)
{
    Recorded r("z80_ym");
    std::vector<Event> all;
    for (int n = 1; n <= 2; ++n)
        all.insert(all.end(), r.Frame(n).begin(), r.Frame(n).end());
    const auto ym = OfKind(all, EventKind::Ym);
    ASSERT_EQ(ym.size(), 6u);
    const struct {
        uint32_t Pc;
        uint8_t Port;
        uint32_t Value, Register;
    } writes[] = {{0x42, 0, 0x2B, 0x2B},  {0x47, 1, 0x80, 0x2B}, {0x4C, 2, 0x30, 0x130},
                  {0x51, 3, 0x71, 0x130}, {0x71, 0, 0x28, 0x28}, {0x75, 1, 0x00, 0x28}};
    for (size_t i = 0; i < ym.size(); ++i) {
        EXPECT_TRUE(ym[i].At.Z80) << i;
        EXPECT_EQ(ym[i].At.Pc, writes[i].Pc) << i;
        EXPECT_EQ(ym[i].Target, writes[i].Port) << i;
        EXPECT_EQ(ym[i].Value, writes[i].Value) << i;
        EXPECT_EQ(ym[i].Address, writes[i].Register) << i;
    }
    EXPECT_EQ(watch::EventJson(ym[3])["register"], 0x130);
    EXPECT_EQ(watch::EventJson(ym[3])["cpu"], "z80");

    const auto bank = OfKind(all, EventKind::Z80Bank);
    ASSERT_EQ(bank.size(), 9u);
    EXPECT_EQ(bank[0].At.Pc, 0x57u);
    EXPECT_EQ(bank[8].At.Pc, 0x57u + 16);
    EXPECT_EQ(bank[8].Address, 0xFF8000u);
    const auto window = OfKind(all, EventKind::Z80Window);
    ASSERT_EQ(window.size(), 1u);
    EXPECT_EQ(window[0].At.Pc, 0x69u);
    EXPECT_EQ(window[0].Address, 0xFF8010u);
    EXPECT_EQ(window[0].Value, 0x5Au);
    EXPECT_EQ(window[0].Target, 0);

    // Raised each frame with the V-interrupt; taken once, interrupts then
    // left disabled.
    const auto raised = OfKind(all, EventKind::Z80Int), taken = OfKind(all, EventKind::Z80IntTaken);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(taken[0].At.Z80);
    EXPECT_EQ(taken[0].At.Line, 224);
    EXPECT_GE(raised.size(), 1u);
    // The 68000's own events stay the 68000's.
    for (const Event& e : OfKind(all, EventKind::Z80Bus))
        EXPECT_FALSE(e.At.Z80);
}

// A wait on the YM2612's busy flag: from the first status read that finds
// bit 7 set to the first that finds it clear, the flag dropping 32 chip
// cycles after the data write; by either CPU.
TEST(Recorder, AWaitOnTheYmBusyFlagRunsFromTheFirstBusyReadToTheFirstClear)
{
    constexpr int64_t Busy = machine::YmBusyCycles * machine::YmCycleClocks;
    for (const char* rom : {"z80_ym", "ym_timers"}) {
        Recorded r(rom);
        const std::vector<Event>& f = r.Frame(1);
        int waits = 0;
        const Event* write = nullptr;
        for (const Event& e : f) {
            if (e.Kind == EventKind::Ym && (e.Target & 1))
                write = &e;
            if (e.Kind != EventKind::YmBusy)
                continue;
            ++waits;
            ASSERT_NE(write, nullptr) << rom;
            ASSERT_TRUE(e.Ended) << rom;
            EXPECT_GE(e.Value, 1u) << rom;
            EXPECT_LT(e.At.At, write->At.At + Busy) << rom;
            EXPECT_GE(e.End.At, write->At.At + Busy) << rom;
            const nlohmann::json j = watch::EventJson(e);
            EXPECT_EQ(j["kind"], "ym-busy");
            EXPECT_EQ(j["reads"], e.Value);
            EXPECT_EQ(j["clocks"], e.End.At - e.At.At);
        }
        EXPECT_GE(waits, 1) << rom;
    }
    // The Z80's loop at 0x78 reads the status once a pass of 29 T-states.
    Recorded r("z80_ym");
    const auto busy = OfKind(r.Frame(1), EventKind::YmBusy);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_TRUE(busy[0].At.Z80);
    EXPECT_EQ(busy[0].At.Pc, 0x78u);
    EXPECT_EQ(busy[0].End.Pc, 0x78u);
    EXPECT_EQ(busy[0].End.At - busy[0].At.At, int64_t{busy[0].Value} * 29 * machine::Z80Divider);
}

// An event before the replay's first instruction (an H-interrupt raised
// where the moment's line starts) carries the PC of the instruction about
// to run.
TEST(Recorder, AnEventBeforeTheFirstInstructionCarriesThePcAboutToRun)
{
    RomReplay game("hint_cram");
    game.SecondFrame();
    auto moment = std::make_unique<machine::Moment>();
    game.Run->Snapshot(*moment);
    ASSERT_NE(moment->M68k.Pc, 0u);
    moment->HIntCounterKept = true;
    moment->Vdp.HIntCounter = 0;  // runs out at the start of the line
    machine::Replay replay(game.Rom, *moment);
    std::vector<Event> raised;
    watch::Recorder recorder([&](const machine::Where&, std::span<const Event> events) {
        raised = OfKind({events.begin(), events.end()}, EventKind::HInt);
    });
    replay.Watch(&recorder);
    replay.NextFrame();
    ASSERT_FALSE(raised.empty());
    EXPECT_EQ(raised[0].At.Line, 224);  // the moment: the first blank line
    EXPECT_EQ(raised[0].At.Clock, 0);
    EXPECT_EQ(raised[0].At.Pc, moment->M68k.Pc);
}

// From power-on the first frame is a frame of its own: its events are
// handed out at its end, not with the second's.
TEST(Recorder, APowerOnReplayHandsOutItsFirstFrame)
{
    const std::vector<uint8_t> rom = TestRom("hint_cram");
    machine::Replay replay(rom, machine::PowerOnMoment(rom));
    std::vector<int> frames;
    watch::Recorder recorder([&](const machine::Where& end, std::span<const Event>) { frames.push_back(end.Frame); });
    replay.Watch(&recorder);
    replay.NextFrame();
    replay.NextFrame();
    EXPECT_EQ(frames, (std::vector<int>{1, 2}));
}

// The events file writes each event as EventJson gives it, whatever its kind.
TEST(Recorder, TheEventsFileHoldsEachEventsJson)
{
    for (const char* rom : {"hint_cram", "dma_vram", "hv_counter", "z80_ym", "fifo", "pad6", "ym_timers"}) {
        Recorded r(rom);
        const std::vector<Event>& events = r.Frame(2);
        std::string text;
        watch::EventsFile file([&](std::string_view t) { return text.append(t), true; });
        machine::Where end;
        end.Frame = 2;
        file.Frame(end, events);
        ASSERT_TRUE(file.Finish());
        const nlohmann::json written = nlohmann::json::parse(text)["frames"][0]["events"];
        ASSERT_EQ(written.size(), events.size()) << rom;
        for (size_t i = 0; i < events.size(); ++i)
            ASSERT_EQ(written[i], watch::EventJson(events[i])) << rom << " event " << i;
    }
}
