// The page's door to the core: C functions its script calls through the
// module. Files reach the module in its in-memory file system, by name, so
// that the core reads them as the command line does and says the same
// errors. Results come back through one buffer (bytes) or one text.
#include "Zip.h"

#include "export/Export.h"
#include "export/ScreenImage.h"
#include "image/Gif.h"
#include "image/Png.h"
#include "replay/Frames.h"
#include "replay/Rom.h"
#include "replay/RomReplay.h"
#include "state/OpenState.h"
#include "vdp/Colour.h"
#include "vdp/Readout.h"
#include "vdp/Registers.h"
#include "vdp/Screen.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace web {
namespace {

struct Page {
    vdp::ColourRamp Ramp = vdp::LinearRamp;
    std::unique_ptr<formats::OpenedState> State;  // the still state, or null
    std::vector<vdp::PixelRecord> Records;
    std::unique_ptr<replay::Session> Replay;          // with a ROM, or null
    const machine::ReplayFrame* Last = nullptr;       // the replay's frame shown, or null
    std::vector<picture::IndexedImage> Replayed;      // the frames stepped so far, for the GIF
    bool Pal = false;                                 // the ROM's region runs at 50 frames a second
    std::string ReplayState, ReplayRom, ReplayInput;  // what the replay was opened from ("" state: power-on)
    vdp::LayerMask Layers;                            // the layers drawn, still or replayed
    picture::IndexedImage Shown;                      // the frame on screen
    rip::MemorySink Kit;                              // the export set of the chip shown
    std::vector<uint8_t> Bytes;
    std::string Text;
    int PictureHeight = 0;
};

Page& ThePage()
{
    static Page page;
    return page;
}

// What the command line prints for a failure: "vistrel: PATH: reason".
int Fail(const std::string& what)
{
    ThePage().Text = "vistrel: " + what;
    return 0;
}

const vdp::VdpState* Chip()
{
    Page& page = ThePage();
    if (page.Replay)
        return &page.Replay->Chip();
    return page.State ? page.State->Chip.get() : nullptr;
}

const formats::StateFacts* Facts()
{
    Page& page = ThePage();
    if (page.Replay)
        return &page.Replay->Facts();
    return page.State ? &page.State->Facts : nullptr;
}

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

const char* ShadeName(vdp::Intensity shade)
{
    switch (shade) {
    case vdp::Intensity::Shadow: return "shadow";
    case vdp::Intensity::Highlight: return "highlight";
    default: return "normal";
    }
}

std::string ReadoutText(const vdp::ScreenReadout& r)
{
    std::string text = "x " + std::to_string(r.X) + ", row " + std::to_string(r.Row) + ": " + vdp::Name(r.Source);
    if (r.HasCell) {
        const vdp::CellReadout& c = r.Cell;
        text += " cell " + std::to_string(c.CellX) + "," + std::to_string(c.CellY) + " entry $" +
                Hex(c.EntryAddress, 4) + " = $" + Hex(c.Entry, 4) + " tile " + std::to_string(c.Tile) + " palette " +
                std::to_string(c.PaletteLine) + (c.Priority ? " high" : " low") + (c.HFlip ? " hflip" : "") +
                (c.VFlip ? " vflip" : "") + " pixel " + std::to_string(c.PatternPixel);
    }
    if (r.HasSprite)
        text += " sprite " + std::to_string(r.Sprite.Number) + " tile " + std::to_string(r.Sprite.Tile) + " palette " +
                std::to_string(r.Sprite.PaletteLine) + " pixel " + std::to_string(r.SpritePatternPixel);
    const vdp::Rgb& rgb = r.Colour;
    text += " | CRAM " + std::to_string(r.CramIndex) + " = $" + Hex(r.CramWord, 3) + " " + ShadeName(r.Shade) + " #" +
            Hex(rgb.R, 2) + Hex(rgb.G, 2) + Hex(rgb.B, 2);
    return text;
}

// An image's pixels as RGBA bytes into the buffer (transparent where a pixel
// has no palette entry: a left-out backdrop).
void ToRgba(const picture::IndexedImage& image, std::vector<uint8_t>& out)
{
    out.resize(image.Pixels.size() * 4);
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const picture::PaletteColour c = image.Pixels[i] < image.Palette.size() ? image.Palette[image.Pixels[i]]
                                                                                : picture::PaletteColour{0, 0, 0, 0};
        out[i * 4] = c.R;
        out[i * 4 + 1] = c.G;
        out[i * 4 + 2] = c.B;
        out[i * 4 + 3] = c.A;
    }
}

// Plane 0 A, 1 B, 2 the window.
vdp::PlaneId PlaneOf(int plane)
{
    return plane == 0 ? vdp::PlaneId::A : plane == 1 ? vdp::PlaneId::B : vdp::PlaneId::Window;
}

constexpr int SheetColumns = 32;  // patterns a row in the Tiles view

// The picture of a view (a whole plane, the pattern sheet) in the buffer as
// RGBA; its width returned, its height in the page's PictureHeight.
int ShowPicture(const vdp::Frame& frame)
{
    Page& page = ThePage();
    ToRgba(rip::ScreenImage(*Chip(), frame, page.Ramp), page.Bytes);
    page.PictureHeight = frame.Height;
    return frame.Width;
}

// The still state's frame with the layers chosen.
void DrawStill()
{
    Page& page = ThePage();
    vdp::Frame frame;
    vdp::RenderFrame(*page.State->Chip, frame, page.Layers, &page.Records);
    page.Shown = rip::ScreenImage(*page.State->Chip, frame, page.Ramp);
}

// The replayed frame on screen (with the layers chosen) and its whole
// picture kept for the GIF; false with the error.
bool ShowReplayed(const machine::ReplayFrame& frame)
{
    Page& page = ThePage();
    picture::IndexedImage image;
    if (!replay::ReplayImage(frame, image, page.Ramp) ||
        (frame.Layered.Height > 0 && !replay::LayeredReplayImage(frame, page.Shown, page.Ramp))) {
        Fail(page.Replay->Facts().Path + ": frame " + std::to_string(frame.Number) +
             " shows more than 256 colours, more than a palette image holds");
        return false;
    }
    if (frame.Layered.Height == 0)
        page.Shown = image;
    page.Last = &frame;
    page.Replayed.push_back(std::move(image));
    return true;
}

// Opens the replay the page holds the names of; null with the error text.
std::unique_ptr<replay::Session> OpenSession()
{
    Page& page = ThePage();
    replay::RomOptions options;
    options.Rom = page.ReplayRom;
    options.Input = page.ReplayInput;
    options.Colours = page.Ramp;
    const formats::StateSource source =
        page.ReplayState.empty() ? formats::StateSource{} : formats::StateSource::File(page.ReplayState);
    std::string error;
    std::unique_ptr<replay::Session> session = replay::Session::Open(source, {}, options, error);
    if (!session)
        Fail(error);
    else
        session->RecordPixels(true);
    return session;
}

}  // namespace
}  // namespace web

extern "C" {

// The colour table by name (--colours); 0 when no such table.
EMSCRIPTEN_KEEPALIVE int vt_colours(const char* name)
{
    vdp::ColourRamp ramp;
    if (!rip::ParseColours(name, ramp))
        return web::Fail(std::string("--colours: no colour table ") + name);
    web::ThePage().Ramp = ramp;
    return 1;
}

// The names of the colour tables, one a line.
EMSCRIPTEN_KEEPALIVE const char* vt_colour_names()
{
    std::string& text = web::ThePage().Text;
    text.clear();
    for (const vdp::NamedRamp& table : vdp::ColourTables())
        text += std::string(table.Name) + "\n";
    return text.c_str();
}

// Opens the state file at path and draws its frame, as --screen does; 0
// with the error text on failure. The text holds the warnings otherwise.
EMSCRIPTEN_KEEPALIVE int vt_open(const char* path)
{
    web::Page& page = web::ThePage();
    page.Replay.reset();
    page.Last = nullptr;
    page.Replayed.clear();
    page.Kit.Files.clear();
    auto opened = std::make_unique<formats::OpenedState>();
    std::string error;
    if (!formats::OpenState(formats::StateSource::File(path), {}, *opened, error)) {
        page.State.reset();
        return web::Fail(std::string(path) + ": " + error);
    }
    page.State = std::move(opened);
    web::DrawStill();
    page.Text.clear();
    if (!page.State->Facts.Complete)
        page.Text = std::string("vistrel: ") + path + ": warning: the file is cut short; missing bytes read as 0";
    return 1;
}

// Opens the state (or, for path "", the console at power-on) with the ROM for
// replaying, as --rom does, the pads driven by the movie at input ("" for
// none) as --input drives them; 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_open_replay(const char* path, const char* rom, const char* input)
{
    web::Page& page = web::ThePage();
    page.Replayed.clear();
    page.Kit.Files.clear();
    page.ReplayState = path;
    page.ReplayRom = rom;
    page.ReplayInput = input;
    if (page.ReplayState.empty())
        page.State.reset();
    page.Last = nullptr;
    page.Replay = web::OpenSession();
    if (!page.Replay)
        return 0;
    page.Replay->DrawLayers(page.Layers);
    std::vector<uint8_t> bytes;
    std::string error;
    page.Pal = replay::ReadRom(rom, bytes, error) && machine::IsPal(machine::RegionFromHeader(bytes));
    page.Text.clear();
    return 1;
}

// Runs the next replayed frame and shows it; 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_step()
{
    web::Page& page = web::ThePage();
    if (!page.Replay)
        return web::Fail("no ROM to replay with");
    return web::ShowReplayed(page.Replay->Step()) ? 1 : 0;
}

// Frames a second of the ROM's console: 50 for a PAL region, else 60.
EMSCRIPTEN_KEEPALIVE int vt_frame_rate() { return web::ThePage().Pal ? 50 : 60; }

EMSCRIPTEN_KEEPALIVE int vt_frame_number() { return web::ThePage().Replay ? web::ThePage().Replay->Frame() : 0; }

// The layers drawn: bit 0 plane B low, 1 plane B high, 2 plane A low, 3
// plane A high, 4 window, 5 sprites low, 6 sprites high, 7 backdrop, 8
// shadow/highlight (a set bit draws the layer). The frame shown is drawn
// again: the still one from its state, a replayed one line by line as the
// replay drew it (the run replayed again from its start to that frame, the
// last frame drawn with these layers). 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_layers(int bits)
{
    web::Page& page = web::ThePage();
    bool* layers[] = {&page.Layers.PlaneBLow,   &page.Layers.PlaneBHigh, &page.Layers.PlaneALow,
                      &page.Layers.PlaneAHigh,  &page.Layers.Window,     &page.Layers.SpritesLow,
                      &page.Layers.SpritesHigh, &page.Layers.Backdrop,   &page.Layers.ShadowHighlight};
    for (int i = 0; i < 9; ++i)
        *layers[i] = (bits >> i) & 1;
    if (!page.Replay) {
        if (page.State)
            web::DrawStill();
        return page.State ? 1 : 0;
    }
    const int frames = page.Replay->Frame();
    std::unique_ptr<replay::Session> again = web::OpenSession();
    if (!again)
        return 0;
    for (int n = 1; n < frames; ++n)
        again->Step();
    again->DrawLayers(page.Layers);
    page.Last = nullptr;
    page.Replay = std::move(again);
    if (frames == 0)
        return 1;
    // The run is the same: the frames' whole pictures kept for the GIF stay.
    std::vector<picture::IndexedImage> kept = std::move(page.Replayed);
    page.Replayed.clear();
    const bool shown = web::ShowReplayed(page.Replay->Step());
    page.Replayed = std::move(kept);
    return shown ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int vt_width() { return web::ThePage().Shown.Width; }
EMSCRIPTEN_KEEPALIVE int vt_height() { return web::ThePage().Shown.Height; }

// The buffer of the last call that returned bytes, and its size.
EMSCRIPTEN_KEEPALIVE const uint8_t* vt_bytes() { return web::ThePage().Bytes.data(); }
EMSCRIPTEN_KEEPALIVE int vt_bytes_size() { return static_cast<int>(web::ThePage().Bytes.size()); }
EMSCRIPTEN_KEEPALIVE const char* vt_text() { return web::ThePage().Text.c_str(); }

// The frame shown as RGBA bytes, Width x Height x 4 (transparent where a
// left-out backdrop shows nothing).
EMSCRIPTEN_KEEPALIVE int vt_rgba()
{
    web::Page& page = web::ThePage();
    web::ToRgba(page.Shown, page.Bytes);
    return static_cast<int>(page.Bytes.size());
}

// The frame shown as the PNG --screen writes; 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_png()
{
    web::Page& page = web::ThePage();
    std::string error;
    if (!picture::EncodePng(page.Shown, page.Bytes, error))
        return web::Fail("frame.png: " + error);
    return static_cast<int>(page.Bytes.size());
}

// The frames replayed so far as the GIF --gif writes; 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_gif()
{
    web::Page& page = web::ThePage();
    if (page.Replayed.empty())
        return web::Fail("no replayed frames");
    const int rate = page.Pal ? 50 : 60;
    std::string error;
    if (!replay::EncodeFramesGif(page.Replayed, rate, page.Bytes, error))
        return web::Fail("frames.gif: " + error);
    return static_cast<int>(page.Bytes.size());
}

// What the chip holds under pixel (x, row) of the frame shown: of a replayed
// frame, the layer, cell or sprite and colour as its line was drawn (the
// cell's entry and the sprite as the chip holds them now).
EMSCRIPTEN_KEEPALIVE const char* vt_readout(int x, int row)
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    const vdp::VdpState* chip = web::Chip();
    if (!chip || x < 0 || row < 0 || x >= page.Shown.Width || row >= page.Shown.Height)
        return page.Text.c_str();
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(page.Shown.Width) + static_cast<size_t>(x);
    const auto line = static_cast<size_t>(row);
    vdp::ScreenReadout r;
    if (page.Replay && page.Last && line < page.Last->Records.size() && line < page.Last->Rows.size()) {
        r = vdp::ReadScreen(*chip, page.Last->Records[line][static_cast<size_t>(x)], x, row);
        const machine::RowColours& colours = page.Last->Rows[line];
        r.CramWord = colours.Cram[r.CramIndex & 63];
        r.Colour = vdp::CramColour(r.CramWord, colours.FullColour, r.Shade);
    } else if (!page.Replay && at < page.Records.size()) {
        r = vdp::ReadScreen(*chip, page.Records[at], x, row);
    } else {
        r = vdp::ReadScreen(*chip, x, row);
    }
    page.Text = web::ReadoutText(r);
    return page.Text.c_str();
}

// A whole plane (0 A, 1 B, 2 window) as RGBA in the buffer; its width
// (vt_picture_height the height), 0 with no state.
EMSCRIPTEN_KEEPALIVE int vt_plane(int plane)
{
    const vdp::VdpState* chip = web::Chip();
    if (!chip)
        return 0;
    vdp::Frame frame;
    vdp::RenderWholePlane(*chip, web::PlaneOf(plane), {}, frame);
    return web::ShowPicture(frame);
}

EMSCRIPTEN_KEEPALIVE int vt_picture_height() { return web::ThePage().PictureHeight; }

// The screen area's outline on a whole plane as the chip scrolls it: one
// segment a line, "x0 y0 x1 y1" in plane pixels.
EMSCRIPTEN_KEEPALIVE const char* vt_outline(int plane)
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    if (const vdp::VdpState* chip = web::Chip())
        for (const vdp::Segment& s : vdp::ScreenOutline(*chip, web::PlaneOf(plane)))
            page.Text += std::to_string(s.X0) + " " + std::to_string(s.Y0) + " " + std::to_string(s.X1) + " " +
                         std::to_string(s.Y1) + "\n";
    return page.Text.c_str();
}

// What the chip holds under plane pixel (x, y).
EMSCRIPTEN_KEEPALIVE const char* vt_plane_readout(int plane, int x, int y)
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    const vdp::VdpState* chip = web::Chip();
    if (!chip)
        return page.Text.c_str();
    const vdp::CellReadout c = vdp::ReadPlaneCell(*chip, web::PlaneOf(plane), x, y);
    page.Text = std::string(vdp::Name(plane == 0   ? vdp::PixelSource::PlaneA
                                      : plane == 1 ? vdp::PixelSource::PlaneB
                                                   : vdp::PixelSource::Window)) +
                " (" + std::to_string(c.X) + ", " + std::to_string(c.Y) + ") cell " + std::to_string(c.CellX) + "," +
                std::to_string(c.CellY) + " entry $" + web::Hex(c.EntryAddress, 4) + " = $" + web::Hex(c.Entry, 4) +
                " tile " + std::to_string(c.Tile) + " palette " + std::to_string(c.PaletteLine) +
                (c.Priority ? " high" : " low") + (c.HFlip ? " hflip" : "") + (c.VFlip ? " vflip" : "") + " pixel " +
                std::to_string(c.PatternPixel) + " | CRAM " + std::to_string(c.CramIndex);
    return page.Text.c_str();
}

// Every pattern of VRAM in palette line `line`, 32 to a row, as RGBA; its width.
EMSCRIPTEN_KEEPALIVE int vt_tiles(int line)
{
    const vdp::VdpState* chip = web::Chip();
    if (!chip)
        return 0;
    vdp::Frame frame;
    vdp::RenderPatternSheet(*chip, web::SheetColumns, line & 3, frame);
    return web::ShowPicture(frame);
}

// The pattern under sheet pixel (x, y), -1 outside.
EMSCRIPTEN_KEEPALIVE int vt_tile_at(int x, int y)
{
    const vdp::VdpState* chip = web::Chip();
    return chip ? vdp::PatternAtSheet(chip->Regs, web::SheetColumns, x, y) : -1;
}

// The cells naming pattern `tile`, one a line: "PLANE CELLX CELLY" (0 A, 1 B, 2 window).
EMSCRIPTEN_KEEPALIVE const char* vt_tile_uses(int tile)
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    if (const vdp::VdpState* chip = web::Chip())
        for (int plane = 0; plane < 3; ++plane)
            for (const vdp::PlanePoint& p : vdp::TileUses(*chip, web::PlaneOf(plane), tile))
                page.Text += std::to_string(plane) + " " + std::to_string(p.X) + " " + std::to_string(p.Y) + "\n";
    return page.Text.c_str();
}

// The registers, one a line: number, value, name and meaning.
EMSCRIPTEN_KEEPALIVE const char* vt_registers()
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    if (const vdp::VdpState* chip = web::Chip())
        for (const vdp::RegisterDescription& d : vdp::DescribeRegisters(chip->Regs))
            page.Text +=
                std::to_string(d.Number) + "\t$" + web::Hex(d.Value, 2) + "\t" + d.Name + "\t" + d.Meaning() + "\n";
    return page.Text.c_str();
}

// The 64 CRAM colours, one a line: the CRAM word in hex and the colour as
// #RRGGBB in the colour table chosen.
EMSCRIPTEN_KEEPALIVE const char* vt_palette()
{
    web::Page& page = web::ThePage();
    page.Text.clear();
    const vdp::VdpState* chip = web::Chip();
    if (!chip)
        return page.Text.c_str();
    const picture::IndexedImage colours = rip::ScreenImage(*chip, vdp::Frame{}, page.Ramp);
    for (size_t i = 0; i < 64 && i < colours.Palette.size(); ++i) {
        const picture::PaletteColour& c = colours.Palette[i];
        page.Text += web::Hex(chip->CramWord(static_cast<uint32_t>(i)), 3) + " #" + web::Hex(c.R, 2) +
                     web::Hex(c.G, 2) + web::Hex(c.B, 2) + "\n";
    }
    return page.Text.c_str();
}

// The --info report of the state shown.
EMSCRIPTEN_KEEPALIVE const char* vt_info()
{
    web::Page& page = web::ThePage();
    const vdp::VdpState* chip = web::Chip();
    page.Text = chip ? rip::InfoText(*chip, *web::Facts()) : "";
    return page.Text.c_str();
}

// The --export set of the chip shown, in memory under folder; 0 with the error.
EMSCRIPTEN_KEEPALIVE int vt_export(const char* folder)
{
    web::Page& page = web::ThePage();
    const vdp::VdpState* chip = web::Chip();
    if (!chip)
        return web::Fail("no state open");
    rip::ExportOptions options;
    options.Colours = page.Ramp;
    page.Kit.Files.clear();
    std::string error;
    if (!rip::ExportState(*chip, *web::Facts(), folder, options, page.Kit, error))
        return web::Fail(error);
    return static_cast<int>(page.Kit.Files.size());
}

// One file of the export set by its path ("FOLDER/plane-a.png"); 0 when none.
EMSCRIPTEN_KEEPALIVE int vt_export_file(const char* path)
{
    web::Page& page = web::ThePage();
    const auto found = page.Kit.Files.find(path);
    if (found == page.Kit.Files.end())
        return 0;
    page.Bytes = found->second;
    return static_cast<int>(page.Bytes.size());
}

// The export set as a zip of stored files.
EMSCRIPTEN_KEEPALIVE int vt_export_zip()
{
    web::Page& page = web::ThePage();
    page.Bytes = web::StoredZip(page.Kit.Files);
    return static_cast<int>(page.Bytes.size());
}

// Draws the still frame `times` times; the milliseconds per frame (the
// page's measure against the native benchmark).
EMSCRIPTEN_KEEPALIVE double vt_bench(int times)
{
    web::Page& page = web::ThePage();
    if (!page.State || times <= 0)
        return 0;
    vdp::Frame frame;
    const double start = emscripten_get_now();
    for (int i = 0; i < times; ++i)
        vdp::RenderFrame(*page.State->Chip, frame);
    return (emscripten_get_now() - start) / times;
}

}  // extern "C"
