#include "machine/Replay.h"

#include "m68k/Cpu.h"

#include <algorithm>
#include <optional>

namespace machine {

struct Replay::Console {
    std::span<const uint8_t> Rom;
    vdp::VdpState Chip;
    Region ConsoleRegion;
    ChangeLog Changes;
    VdpPorts Ports;
    Map Memory;
    m68k::Cpu Cpu;
    vdp::LineRenderer Renderer;
    vdp::LineRenderer LayerRenderer;  // with Layers, when some are left out
    std::optional<vdp::LayerMask> Layers;
    bool Recording = false;  // ReplayFrame::Records kept
    uint32_t SpritesSeen = 0;
    ReplayFrame Frame;
    origins::Tracker* Origins = nullptr;
    int64_t Base = 0;        // master clock = 68000 cycles x 7 + Base
    int64_t LineClock = 0;   // where the current line starts
    int64_t Z80Horizon = 0;  // the next point the Z80 meets the replay at
    int NextLine = 0;
    int Fields = 1;  // the frame's fields, as its first active line set them
    bool HaltLogged = false;
    Watcher* Watching = nullptr;
    bool Leading = false;       // running out the moment's own frame: frame 0
    bool Mode4Picture = false;  // reg 1 bit 2 clear as the frame began: no Mode 5 picture
    bool PowerOnFrame = false;  // the first frame after power-on is still to come

    Console(std::span<const uint8_t> rom, const vdp::VdpState& chip, Region region, origins::Tracker* origins)
        : Rom(rom), Chip(chip), ConsoleRegion(region), Ports(Chip, IsPal(region)), Memory(rom, Ports, region),
          Cpu(TrackedBus(Memory, origins), origins ? origins->CpuFlow() : nullptr), Origins(origins)
    {}
    static m68k::Bus TrackedBus(Map& memory, origins::Tracker* origins)
    {
        memory.Track(origins);
        memory.Z80().Track(origins);
        return memory.CpuBus();
    }

    int64_t Now() const { return Cpu.Cycles() * M68kDivider + Base; }
    // Genesis Plus GX sets the 68000's clock to where a hold ends, on the
    // master clock, so its cycles fall off the 7-clock grid: the part short
    // of a whole cycle moves the grid (Base). A hold back (the rest of an
    // instruction lost to it) moves Base alone.
    void Hold(int64_t clocks)
    {
        if (clocks < 0) {
            Base += clocks;
            return;
        }
        Cpu.AddWaitCycles(static_cast<int>(clocks / M68kDivider));
        Base += clocks % M68kDivider;
    }
    int Lines() const { return LinesPerFrame(Ports.Pal()); }
    void Start(const Moment& moment);
    void StartFromPowerOn();
    void RunPowerOnFrame();
    void RunUntil(int64_t until);
    void StartZ80(const Moment& moment);
    void RunLine(int line);
    void CheckHalt(int line);
    void TakeColours(int row);
    void DrawRow(int line);
    void FollowWidth(int line);
    void TakeDisplayChanges(int line);
    // Sizes the frame as the chip stands at its first active line.
    void BeginPicture()
    {
        Renderer.Begin(Chip, Frame.Pixels);
        Frame.Layered = {};
        if (Layers)
            LayerRenderer.Begin(Chip, Frame.Layered, *Layers);
        Frame.Records.resize(Recording ? static_cast<size_t>(Frame.Pixels.Height) : 0);
        Fields = vdp::FrameFields(Chip.Regs);
        Mode4Picture = !Chip.Regs.Mode5;
        if (Mode4Picture)
            FillMode4Picture();
        SpritesSeen = Ports.SpriteChanges();
        Frame.Rows.assign(static_cast<size_t>(Frame.Pixels.Height), RowColours{});
    }
    // A Mode 4 frame's rows are its lines 32-223 (the V counter's 0-191).
    static constexpr int Mode4FirstLine = ActiveLinesV28 - Mode4ActiveLines;
    // A Mode 4 frame's backdrop: CRAM 16 + reg 7 bits 3-0, or CRAM reg 7
    // once the line is in Mode 5 (as Genesis Plus GX draws it).
    uint8_t Mode4Backdrop() const
    {
        return Chip.Regs.Mode5 ? static_cast<uint8_t>(Chip.Regs.Backdrop & 0x3F)
                               : static_cast<uint8_t>(0x10 | (Chip.Regs.Backdrop & 0x0F));
    }
    void DrawMode4Row(int row)
    {
        if (row >= 0 && row < Frame.Pixels.Height)
            FillRow(row, 0, Frame.Pixels.Width, Mode4Backdrop());
    }
    // Pixels from to to of a row as the backdrop at CRAM index, in the
    // picture, the layered one and the records.
    void FillRow(int row, int from, int to, uint8_t index)
    {
        const auto at = static_cast<ptrdiff_t>(row) * Frame.Pixels.Width;
        std::fill(Frame.Pixels.Pixels.begin() + at + from, Frame.Pixels.Pixels.begin() + at + to, index);
        if (Layers && Frame.Layered.Pixels.size() == Frame.Pixels.Pixels.size())
            std::fill(Frame.Layered.Pixels.begin() + at + from, Frame.Layered.Pixels.begin() + at + to, index);
        if (static_cast<size_t>(row) < Frame.Records.size()) {
            vdp::RowRecord& record = Frame.Records[static_cast<size_t>(row)];
            std::fill(record.begin() + from, record.begin() + to, vdp::PixelRecord{.CramIndex = index});
        }
    }
    // Mode 4 (the Master System's mode, reg 1 bit 2 clear, as at power-on)
    // shows 256 x 192: drawn here as its backdrop, CRAM 16 + reg 7 bits 3-0.
    void FillMode4Picture(int width = 256)
    {
        Fields = 1;
        Frame.Pixels.Width = width;
        Frame.Pixels.Height = 192;
        Frame.Pixels.Pixels.assign(static_cast<size_t>(width) * 192, Mode4Backdrop());
        if (Layers)
            Frame.Layered = Frame.Pixels;
        vdp::PixelRecord backdrop;
        backdrop.CramIndex = Frame.Pixels.Pixels[0];
        Frame.Records.resize(Recording ? 192 : 0);
        for (vdp::RowRecord& row : Frame.Records)
            row.fill(backdrop);
    }
};

// Genesis Plus GX takes a new width (reg 12 bit 0) for its whole picture up
// to the end of the picture's third line (V counter 0-2; in a Mode 4 frame
// the replay's lines 32-34), drawing the rows so far again at it.
void Replay::Console::FollowWidth(int line)
{
    const int lastLine = (Mode4Picture ? Mode4FirstLine : 0) + 2;
    const int width = vdp::ScreenWidth(Chip.Regs);
    if (line > lastLine || width == Frame.Pixels.Width || Frame.Pixels.Height == 0)
        return;
    if (Mode4Picture) {
        FillMode4Picture(width);
        return;
    }
    Renderer.Begin(Chip, Frame.Pixels);
    if (Layers)
        LayerRenderer.Begin(Chip, Frame.Layered, *Layers);
    for (int row = 0; row <= line; ++row)
        DrawRow(row);
}

namespace {

// The H-interrupt counter at the start of line, for a state that keeps none:
// as the chip leaves it after counting lines 0 to line - 1 from reg 10, on
// the assumption that reg 10 held that value through the frame. It counts
// the active lines and the first blank one, going below 0 (and reloading)
// on every reg10 + 1-th; the other blank lines reload it.
// The longest stretch the 68000 runs before the Z80 catches up with it.
constexpr int64_t Z80SliceClocks = 1140;

int CounterAt(int line, int active, int reg10)
{
    return line <= 0 || line > active + 1 ? reg10 : reg10 - line % (reg10 + 1);
}

}  // namespace

void Replay::Console::RunUntil(int64_t until)
{
    // Whole instructions: the last may end past until, and the next stretch
    // starts that much later.
    // A running Z80 goes on in slices after the 68000, up to the same clock;
    // the two meet at every access between them as well (Z80Side).
    Z80Side& z80 = Memory.Z80();
    while (Now() < until) {
        const int64_t end = z80.Running() ? std::min(until, Now() + Z80SliceClocks) : until;
        // Where nothing the 68000 does can see it, the Z80 runs on ahead.
        z80.RunAhead(Now(), Z80Horizon);
        while (Now() < end) {
            Cpu.Run(ClocksToM68k(end - Now()));
            Memory.SettleHold();
        }
        z80.RunTo(end);
    }
    z80.RunTo(until);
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
    const int shownLine = Mode4Picture ? line - Mode4FirstLine : line;
    for (int field = 0; field < Fields && shownLine >= 0; ++field) {
        const size_t row = static_cast<size_t>(shownLine * Fields + field);
        if (row < Frame.Rows.size()) {
            Frame.Rows[row].Cram = Chip.Cram;
            Frame.Rows[row].FullColour = Chip.Regs.FullColour;
        }
    }
    if (Watching) [[unlikely]]
        Watching->LineColours(Ports.Here(), Chip.Cram, Chip.Regs.FullColour);
}

void Replay::Console::DrawRow(int line)
{
    if (Mode4Picture) {
        DrawMode4Row(line - Mode4FirstLine);
        return;
    }
    if (Ports.SpriteChanges() != SpritesSeen) {
        SpritesSeen = Ports.SpriteChanges();
        Renderer.ReloadSprites(Chip);
        if (Layers)
            LayerRenderer.ReloadSprites(Chip);
    }
    if (Watching) [[unlikely]]
        Watching->LineDrawn(Ports.Here(), Chip);
    for (int field = 0; field < Fields; ++field)
        if (line * Fields + field < Frame.Pixels.Height) {
            const int row = line * Fields + field;
            const bool layered = Layers && Frame.Layered.Height > 0;
            vdp::RowRecord* record =
                static_cast<size_t>(row) < Frame.Records.size() ? &Frame.Records[static_cast<size_t>(row)] : nullptr;
            Renderer.DrawRow(Chip, row, layered ? nullptr : record);
            Ports.SpritesDrawn(Renderer.SpriteOverflow(), Renderer.SpriteCollision());
            if (layered)
                LayerRenderer.DrawRow(Chip, row, record);
        }
}

// Genesis Plus GX shows a display change made past the line's early part
// from the pixel it falls at: turned on, the row is drawn and its pixels
// before that point are backdrop; turned off, those from it on.
void Replay::Console::TakeDisplayChanges(int line)
{
    const int width = Frame.Pixels.Width;
    for (const VdpPorts::DisplayChange& change : Ports.DisplayChanges()) {
        if (change.Clock <= EarlyWriteClocks || Mode4Picture || Fields != 1 || line >= Frame.Pixels.Height)
            continue;
        const int pixel = (change.Clock - EarlyWriteClocks) / (Chip.Regs.H40 ? 8 : 10) + 16;
        if (pixel >= width)
            continue;
        if (change.On)
            DrawRow(line);
        const uint8_t backdrop = static_cast<uint8_t>(Chip.Regs.Backdrop & 0x3F);
        FillRow(line, change.On ? 0 : pixel, change.On ? pixel : width, backdrop);
    }
    Ports.ClearDisplayChanges();
}

void Replay::Console::RunLine(int line)
{
    const int64_t start = LineClock;
    // The Z80 meets the replay at the end of the frame (the first blank
    // line's start) and where its INT rises and falls on that line.
    const int active = Ports.ActiveLineCount();
    const int linesToBlank = line < active ? active - line : Lines() - line + active;
    Z80Horizon =
        line == active ? start + VIntDelayClocks(Chip.Regs.H40) : start + int64_t{linesToBlank} * ClocksPerLine;
    Ports.StartLine(line, start);
    Ports.ClearDisplayChanges();
    // A DMA's stretch is written as the line begins, before the row is drawn.
    Ports.RunDma(start);
    if (line == active)
        Memory.StartFrame(start);
    Memory.UpdateInterrupt();
    const bool shown = line < Ports.ActiveLineCount() && Frame.Pixels.Height > 0;
    if (shown)
        DrawRow(line);
    // Early in the line the chip still takes some writes for it: the row is
    // drawn again (sprite masking carried from it once more). A line not
    // shown runs straight on: the first blank line's V-interrupt comes
    // before that point.
    if (shown) {
        RunUntil(start + EarlyWriteClocks + 1);
        if (Ports.FetchChanges() > 0)
            DrawRow(line);
        TakeColours(line);
    }
    if (line == Ports.ActiveLineCount()) {
        Ports.BeginFrame(!Chip.Regs.Mode5);
        const int64_t vint = start + VIntDelayClocks(Chip.Regs.H40);
        RunUntil(vint);
        Ports.RaiseVInt();
        Memory.UpdateInterrupt();
        // The Z80's INT goes with the V-interrupt, to the end of this line.
        Memory.Z80().SetInterrupt(true, vint);
        Z80Horizon = start + ClocksPerLine;
    }
    RunUntil(start + ClocksPerLine);
    if (shown)
        TakeDisplayChanges(line);
    if (line == Ports.ActiveLineCount())
        Memory.Z80().SetInterrupt(false, start + ClocksPerLine);
    CheckHalt(line);
    LineClock += ClocksPerLine;
}

// The moment taken over: the memories, the Z80's bus, the VDP internals,
// the 68000's registers and the line the frame goes on from.
void Replay::Console::Start(const Moment& moment)
{
    Memory.Connect(&Cpu);
    Memory.Ram() = moment.Ram;
    ClockSource clock{this, [](void* p) { return static_cast<Console*>(p)->Now(); },
                      [](void* p, int64_t clocks) { static_cast<Console*>(p)->Hold(clocks); }};
    Memory.SetClock(clock);
    DmaSource memory{&Memory, [](void* p, uint32_t a) { return static_cast<Map*>(p)->ReadWord(a); }};
    Ports.Attach(clock, memory, &Changes);
    if (Origins) {
        Origins->SetPcSource(&Cpu, [](void* p) { return static_cast<m68k::Cpu*>(p)->InstructionAddress(); });
        Ports.Track(Origins);
    }

    const int active = ActiveLines(Chip.Regs.V30);
    const int startLine = moment.StartLine == Moment::BlankStart ? active : moment.StartLine;
    VdpInternals& in = Ports.Internals();
    in = moment.Vdp;
    in.Address &= 0x1FFFF;
    if (!moment.HIntCounterKept)
        in.HIntCounter = CounterAt(startLine, active, Chip.Regs.HIntCounter);
    // The chip's sprite cache: as kept, or as the table stands in VRAM.
    if (!Chip.HasSpriteCache)
        for (uint32_t i = 0; i < Chip.SpriteCache.size(); ++i)
            Chip.SpriteCache[i] = Chip.VramByte(Chip.Regs.SpriteTable + i);
    Chip.HasSpriteCache = true;

    Cpu.SetRegisters(moment.M68k);
    Base = std::clamp(moment.Lead, 0, ClocksPerLine - 1) - Cpu.Cycles() * M68kDivider;
    Memory.StartRefreshIn(moment.RefreshIn);
    NextLine = std::clamp(startLine, 0, Lines() - 1);
    // The frame began at the last first blank line: this line starts at clock 0.
    Memory.StartFrame(-int64_t{(NextLine - active + Lines()) % Lines()} * ClocksPerLine);
    Frame.Pixels.Pixels.reserve(320 * 480);
    Frame.Rows.reserve(480);
    if (moment.PowerOn)
        StartFromPowerOn();
    StartZ80(moment);
}

// The 68000's first instruction where power-on puts it in the frame: the
// line and the clock in it, counted back from the first blank line. The DRAM
// refresh runs on the frame's clock from power-on: its first wait falls at
// the next multiple of 128 68000 cycles after the reset sequence.
void Replay::Console::StartFromPowerOn()
{
    const int64_t blankStart = int64_t{Ports.ActiveLineCount()} * ClocksPerLine;
    const int64_t first = blankStart - PowerOnClocksBeforeBlank(Ports.Pal());
    NextLine = static_cast<int>(first / ClocksPerLine);
    LineClock = int64_t{NextLine} * ClocksPerLine;
    Base = first - Cpu.Cycles() * M68kDivider;
    Memory.StartFrame(blankStart - int64_t{LinesPerFrame(Ports.Pal())} * ClocksPerLine);
    const int64_t frameClock =
        int64_t{LinesPerFrame(Ports.Pal())} * ClocksPerLine - PowerOnClocksBeforeBlank(Ports.Pal());
    const int64_t period = int64_t{RefreshPeriodCycles} * M68kDivider;
    const int64_t untilRefresh = period - frameClock % period;
    Memory.StartRefreshIn(ClocksToM68k(untilRefresh));
    Ports.Internals().HIntCounter = 0xFF;  // as the VDP's reset leaves it, until the next frame's reload
    Ports.BeginFrame(true);
    PowerOnFrame = true;
}

// The first frame after power-on: the lines it has left after the 68000's
// first instruction, its picture above them as the cleared chip shows it.
void Replay::Console::RunPowerOnFrame()
{
    PowerOnFrame = false;
    const int active = Ports.ActiveLineCount();
    BeginPicture();
    for (int line = 0; line < NextLine && line < active; ++line) {
        DrawRow(line);
        TakeColours(line);
    }
    for (int line = NextLine; line < active; ++line)
        RunLine(line);
    NextLine = active;
}

Moment PowerOnMoment(std::span<const uint8_t> rom)
{
    Moment moment;
    const auto vector = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value << 8 | (i < rom.size() ? rom[i] : 0xFF);
        return value;
    };
    moment.M68k.Ssp = moment.M68k.A[7] = vector(0);
    moment.M68k.Pc = vector(4) & 0xFFFFFF;
    moment.M68k.Sr = 0x2700;
    moment.Vdp = VdpInternals{};
    moment.Vdp.HIntCounter = 0xFF;
    moment.Vdp.ResetLatch = true;
    moment.HIntCounterKept = true;
    moment.PowerOn = true;
    return moment;
}

// Genesis Plus GX's power-on point: the 68000 leaves reset (lines - 192 + 159
// - 27 PAL) lines + 1004 clocks, rounded down to a 68000 cycle, into a frame
// that begins at line 192 (the first blank line of Mode 4); its reset
// sequence (reading the two vectors) takes 40 cycles before the first
// instruction.
int64_t PowerOnClocksBeforeBlank(bool pal)
{
    const int lines = LinesPerFrame(pal);
    const int64_t reset = int64_t{lines - 192 + 159 - (pal ? 27 : 0)} * ClocksPerLine + 1004;
    const int64_t first = reset / M68kDivider * M68kDivider + ResetCycles * M68kDivider;
    return int64_t{lines} * ClocksPerLine - first;
}

// The Z80 as the state leaves it; one it keeps no registers of starts from
// its reset (PC 0).
void Replay::Console::StartZ80(const Moment& moment)
{
    Z80Side& z80 = Memory.Z80();
    z80.Ram() = moment.Z80Ram;
    z80.SetBank(moment.Z80.Bank);
    if (moment.Z80Kept)
        z80.Cpu().SetRegisters(moment.Z80Registers);
    else
        z80.Cpu().Reset();
    z80.Restore(moment.Z80.BusRequested, moment.Z80.ResetReleased, Now() + moment.Z80ClockAhead);
    z80.SetInterrupt(moment.Z80Interrupt, z80.Clock());
    if (moment.YmKept)
        z80.Ym().Restore(moment.Ym, LineClock);
}

Replay::Replay(std::span<const uint8_t> rom, const Moment& moment, const ReplayOptions& options)
    : console_(std::make_unique<Console>(rom, moment.Chip, options.RegionOverride.value_or(RegionFromHeader(rom)),
                                         options.Origins))
{
    const input::PadKind header = input::PadKindForRom(rom);
    const auto kind = [&](input::PadKind asked) { return asked == input::PadKind::Unspecified ? header : asked; };
    console_->Memory.PlugPads(kind(options.Pads[0]), kind(options.Pads[1]));
    console_->Start(moment);
}

void Replay::Hold(const input::Held& held)
{
    console_->Memory.PadOn(0).Hold(held.Pads[0]);
    console_->Memory.PadOn(1).Hold(held.Pads[1]);
}

void Replay::DrawLayers(const vdp::LayerMask& layers)
{
    console_->Layers.reset();
    if (!layers.All())
        console_->Layers = layers;
}

void Replay::RecordPixels(bool on) { console_->Recording = on; }

Replay::~Replay() = default;

const ReplayFrame& Replay::NextFrame()
{
    Console& c = *console_;
    c.Changes.Clear();
    if (c.Origins)
        c.Origins->SetFrame(c.Frame.Number + 1);
    if (c.PowerOnFrame) {
        c.RunPowerOnFrame();
        c.Memory.Z80().Settle(c.LineClock);
        if (c.Watching) [[unlikely]]
            c.Watching->FrameEnd(c.Ports.WhereAt(c.LineClock));
        ++c.Frame.Number;
        return c.Frame;
    }
    const int active = c.Ports.ActiveLineCount();
    // A moment inside the active lines first runs to the end of that frame.
    if (c.NextLine > 0 && c.NextLine < active) {
        c.Frame.Pixels.Height = 0;
        c.Leading = true;
        for (int line = c.NextLine; line < c.Lines(); ++line)
            c.RunLine(line);
        c.Leading = false;
        c.NextLine = 0;
        c.Changes.Clear();
    }
    // The frame: the blank lines after the moment, then the active lines.
    int line = c.NextLine;
    do {
        if (line == 0)
            c.BeginPicture();
        c.RunLine(line);
        c.FollowWidth(line);
        line = (line + 1) % c.Lines();
    } while (line != active);
    c.NextLine = active;
    // Nothing of the Z80 kept ahead of the frame's end.
    c.Memory.Z80().Settle(c.LineClock);
    if (c.Watching) [[unlikely]]
        c.Watching->FrameEnd(c.Ports.WhereAt(c.LineClock));
    ++c.Frame.Number;
    return c.Frame;
}

void Replay::Watch(Watcher* watcher)
{
    Console& c = *console_;
    c.Watching = watcher;
    c.Memory.Watch(watcher);
    Locator at{&c, [](void* p) {
                   const Console& console = *static_cast<const Console*>(p);
                   Where w;
                   w.Frame = console.Leading ? 0 : console.Frame.Number + 1;
                   if (console.Memory.ServingZ80()) {
                       w.Pc = console.Memory.Z80().InstructionPc();
                       w.Z80 = true;
                   } else {
                       w.Pc = console.Memory.InstructionPc();
                   }
                   return w;
               }};
    c.Ports.Watch(watcher, at);
}

const ChangeLog& Replay::Log() const { return console_->Changes; }
bool Replay::Halted() const { return console_->HaltLogged; }
uint32_t Replay::UnknownCommandAccesses() const { return console_->Ports.Internals().UnknownCommandAccesses; }
const vdp::VdpState& Replay::Chip() const { return console_->Chip; }
std::span<const uint8_t> Replay::Ram() const { return console_->Memory.Ram(); }
Region Replay::ConsoleRegion() const { return console_->ConsoleRegion; }

void Replay::Snapshot(Moment& moment) const
{
    const Console& c = *console_;
    moment.M68k = c.Cpu.GetRegisters();
    moment.Chip = c.Chip;
    moment.Vdp = c.Ports.Internals();
    moment.HIntCounterKept = true;
    moment.Ram = c.Memory.Ram();
    moment.Z80Ram = c.Memory.Z80Ram();
    const Z80Side& z80 = c.Memory.Z80();
    moment.Z80 = {z80.BusRequested(), z80.ResetReleased(), z80.Bank()};
    moment.Z80Registers = z80.Cpu().GetRegisters();
    moment.Z80Kept = true;
    moment.Z80ClockAhead = static_cast<int32_t>(z80.Clock() - c.Now());
    moment.Z80Interrupt = z80.Interrupt();
    moment.Ym = z80.Ym().Save(c.LineClock);
    moment.YmKept = true;
    moment.StartLine = c.NextLine == c.Ports.ActiveLineCount() ? Moment::BlankStart : c.NextLine;
    moment.Lead = static_cast<int>(std::clamp<int64_t>(c.Now() - c.LineClock, 0, ClocksPerLine - 1));
    moment.RefreshIn = static_cast<int>(c.Memory.RefreshIn());
    moment.PowerOn = false;
}

}  // namespace machine
