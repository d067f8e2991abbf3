#include "machine/Replay.h"

#include "m68k/Cpu.h"
#include "vdp/Colour.h"

#include <algorithm>

namespace machine {

struct Replay::Console {
    std::span<const uint8_t> Rom;
    vdp::VdpState Chip;
    Region ConsoleRegion;
    ChangeLog Changes;
    VdpPorts Ports;
    Map Bus;
    m68k::Cpu Cpu;
    vdp::LineRenderer Renderer;
    uint32_t SpritesSeen = 0;
    ReplayFrame Frame;
    int64_t Base = 0;       // master clock = 68000 cycles x 7 + Base
    int64_t LineClock = 0;  // where the current line starts
    int NextLine = 0;
    bool HaltLogged = false;

    Console(std::span<const uint8_t> rom, const vdp::VdpState& chip, Region region)
        : Rom(rom), Chip(chip), ConsoleRegion(region), Ports(Chip, IsPal(region)), Bus(rom, Ports, region),
          Cpu(Bus.Bus())
    {}

    int64_t Now() const { return Cpu.Cycles() * M68kDivider + Base; }
    int Lines() const { return LinesPerFrame(Ports.Pal()); }
    void RunUntil(int64_t until);
    void RunLine(int line);
    void CheckHalt(int line);
    void TakeColours(int row);
    void DrawRow(int line);
    // Sizes the frame as the chip stands at its first active line.
    void BeginPicture()
    {
        Renderer.Begin(Chip, Frame.Pixels);
        SpritesSeen = Ports.SpriteChanges();
        Frame.Rows.assign(static_cast<size_t>(Frame.Pixels.Height), RowColours{});
    }
};

namespace {

// The H-interrupt counter at the start of line, for a state that keeps none:
// as the chip leaves it after counting lines 0 to line - 1 from reg 10, on
// the assumption that reg 10 held that value through the frame. It counts
// the active lines and the first blank one, going below 0 (and reloading)
// on every reg10 + 1-th; the other blank lines reload it.
int CounterAt(int line, int active, int reg10)
{
    return line <= 0 || line > active + 1 ? reg10 : reg10 - line % (reg10 + 1);
}

}  // namespace

void Replay::Console::RunUntil(int64_t until)
{
    // Whole instructions: the last may end past until, and the next stretch
    // starts that much later.
    while (Now() < until)
        Cpu.Run(ClocksToM68k(until - Now()));
    Ports.RunDma(until);
}

void Replay::Console::CheckHalt(int line)
{
    if (HaltLogged || !Cpu.GetRegisters().Halted)
        return;
    HaltLogged = true;
    Changes.Add(
        {static_cast<int16_t>(line), ChangeKind::Halted, DmaKind::MemoryToVram, Cpu.GetRegisters().Pc, 0, 0, 0});
}

// The frame's rows of a line: one, or both fields' in interlace mode 2.
void Replay::Console::TakeColours(int line)
{
    const int fields = Frame.Pixels.Height > Ports.ActiveLineCount() ? 2 : 1;
    for (int field = 0; field < fields; ++field) {
        const size_t row = static_cast<size_t>(line * fields + field);
        if (row < Frame.Rows.size()) {
            Frame.Rows[row].Cram = Chip.Cram;
            Frame.Rows[row].FullColour = Chip.Regs.FullColour;
        }
    }
}

void Replay::Console::DrawRow(int line)
{
    if (Ports.SpriteChanges() != SpritesSeen) {
        SpritesSeen = Ports.SpriteChanges();
        Renderer.ReloadSprites(Chip);
    }
    const int fields = Frame.Pixels.Height > Ports.ActiveLineCount() ? 2 : 1;
    for (int field = 0; field < fields; ++field)
        if (line * fields + field < Frame.Pixels.Height) {
            Renderer.DrawRow(Chip, line * fields + field);
            Ports.SpritesDrawn(Renderer.SpriteOverflow(), Renderer.SpriteCollision());
        }
}

void Replay::Console::RunLine(int line)
{
    const int64_t start = LineClock;
    Ports.StartLine(line, start);
    Bus.UpdateInterrupt();
    const bool shown = line < Ports.ActiveLineCount() && Frame.Pixels.Height > 0;
    if (shown)
        DrawRow(line);
    // Early in the line the chip still takes some writes for it: the row is
    // drawn again (sprite masking carried from it once more).
    RunUntil(start + EarlyWriteClocks);
    if (shown) {
        if (Ports.FetchChanges() > 0)
            DrawRow(line);
        TakeColours(line);
    }
    if (line == Ports.ActiveLineCount()) {
        RunUntil(start + VIntDelayClocks(Chip.Regs.H40));
        Ports.RaiseVInt();
        Bus.UpdateInterrupt();
    }
    RunUntil(start + ClocksPerLine);
    CheckHalt(line);
    LineClock += ClocksPerLine;
}

Replay::Replay(std::span<const uint8_t> rom, const vdp::VdpState& chip, const formats::CpuPart& cpu,
               const ReplayOptions& options)
    : console_(std::make_unique<Console>(rom, chip, options.RegionOverride.value_or(RegionFromHeader(rom))))
{
    Console& c = *console_;
    c.Bus.Connect(&c.Cpu);
    c.Bus.Ram() = cpu.Ram;
    c.Bus.Z80Ram() = cpu.Z80Ram;
    c.Bus.Z80BusRequested = cpu.Z80BusRequested;
    c.Bus.Z80ResetReleased = cpu.Z80ResetReleased;
    ClockSource clock{&c, [](void* p) { return static_cast<Console*>(p)->Now(); }};
    DmaSource memory{&c.Bus, [](void* p, uint32_t a) { return static_cast<Map*>(p)->ReadWord(a); }};
    c.Ports.Attach(clock, memory, &c.Changes);

    VdpInternals& in = c.Ports.Internals();
    const formats::VdpInternalsPart& v = cpu.Vdp;
    const int active = ActiveLines(chip.Regs.V30);
    const int startLine = cpu.StartLine == formats::CpuPart::BlankStart ? active : cpu.StartLine;
    in.HIntCounter = v.HIntCounter >= 0 ? v.HIntCounter : CounterAt(startLine, active, chip.Regs.HIntCounter);
    in.CommandKnown = v.Present;
    if (v.Present) {
        in.Pending = v.Pending;
        in.Code = v.Code;
        in.Address = v.Address & 0x1FFFF;
        in.HIntPending = v.HIntPending;
        in.VIntPending = v.VIntPending;
        // Status bits 6-4: sprite overflow, collision, odd frame.
        in.SpriteOverflow = v.Status & 0x40;
        in.SpriteCollision = v.Status & 0x20;
        in.OddFrame = v.Status & 0x10;
    }
    // The chip's sprite cache: as kept, or as the table stands in VRAM.
    c.Chip.HasSpriteCache = true;
    if (v.HasSpriteCache)
        c.Chip.SpriteCache = v.SpriteCache;
    else
        for (uint32_t i = 0; i < c.Chip.SpriteCache.size(); ++i)
            c.Chip.SpriteCache[i] = c.Chip.VramByte(chip.Regs.SpriteTable + i);

    m68k::Registers r;
    for (size_t i = 0; i < 8; ++i) {
        r.D[i] = cpu.M68k.D[i];
        r.A[i] = cpu.M68k.A[i];
    }
    r.Usp = cpu.M68k.Usp;
    r.Ssp = cpu.M68k.Ssp;
    r.Pc = cpu.M68k.Pc;
    r.Sr = cpu.M68k.Sr;
    r.Stopped = cpu.M68k.Stopped;
    c.Cpu.SetRegisters(r);
    c.Base = -c.Cpu.Cycles() * M68kDivider;
    c.NextLine = std::clamp(startLine, 0, c.Lines() - 1);
    c.Frame.Pixels.Pixels.reserve(320 * 480);
    c.Frame.Rows.reserve(480);
}

Replay::~Replay() = default;

const ReplayFrame& Replay::NextFrame()
{
    Console& c = *console_;
    c.Changes.Clear();
    const int active = c.Ports.ActiveLineCount();
    // A moment inside the active lines first runs to the end of that frame.
    if (c.NextLine > 0 && c.NextLine < active) {
        c.Frame.Pixels.Height = 0;
        for (int line = c.NextLine; line < c.Lines(); ++line)
            c.RunLine(line);
        c.NextLine = 0;
        c.Changes.Clear();
    }
    // The frame: the blank lines after the moment, then the active lines.
    int line = c.NextLine;
    do {
        if (line == 0)
            c.BeginPicture();
        c.RunLine(line);
        line = (line + 1) % c.Lines();
    } while (line != active);
    c.NextLine = active;
    ++c.Frame.Number;
    return c.Frame;
}

const ChangeLog& Replay::Log() const { return console_->Changes; }
bool Replay::Halted() const { return console_->HaltLogged; }
uint32_t Replay::UnknownCommandAccesses() const { return console_->Ports.Internals().UnknownCommandAccesses; }
const vdp::VdpState& Replay::Chip() const { return console_->Chip; }
std::span<const uint8_t> Replay::Ram() const { return console_->Bus.Ram(); }
Region Replay::ConsoleRegion() const { return console_->ConsoleRegion; }

bool FrameImage(const ReplayFrame& frame, IndexedImage& image)
{
    image = {};
    const vdp::Frame& f = frame.Pixels;
    std::vector<uint8_t> pixels(f.Pixels.size());
    std::vector<PaletteColour> palette;
    for (int y = 0; y < f.Height; ++y) {
        const RowColours& row = frame.Rows[static_cast<size_t>(y)];
        // This row's 192 colours, entered in the palette as they are first used.
        std::array<int, 256> index;
        index.fill(-1);
        for (int x = 0; x < f.Width; ++x) {
            const size_t at = static_cast<size_t>(y) * static_cast<size_t>(f.Width) + static_cast<size_t>(x);
            const uint8_t v = f.Pixels[at];
            if (index[v] < 0) {
                const vdp::Intensity shade = v >= 128  ? vdp::Intensity::Highlight
                                             : v >= 64 ? vdp::Intensity::Shadow
                                                       : vdp::Intensity::Normal;
                const vdp::Rgb c = vdp::CramColour(row.Cram[v & 63], row.FullColour, shade);
                const auto same = [&](const PaletteColour& p) { return p.R == c.R && p.G == c.G && p.B == c.B; };
                const auto found = std::find_if(palette.begin(), palette.end(), same);
                if (found == palette.end()) {
                    if (palette.size() == 256)
                        return false;
                    palette.push_back({c.R, c.G, c.B, 255});
                    index[v] = static_cast<int>(palette.size() - 1);
                } else {
                    index[v] = static_cast<int>(found - palette.begin());
                }
            }
            pixels[at] = static_cast<uint8_t>(index[v]);
        }
    }
    image.Width = f.Width;
    image.Height = f.Height;
    image.Pixels = std::move(pixels);
    image.Palette = std::move(palette);
    return true;
}

}  // namespace machine
