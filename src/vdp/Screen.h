// The frame as the chip displays it from a state alone, line by line.
#pragma once

#include "vdp/Colour.h"
#include "vdp/Line.h"
#include "vdp/State.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vdp {

// Layers a viewer can leave out; all are drawn by default.
struct LayerMask {
    bool PlaneBLow = true, PlaneBHigh = true, PlaneALow = true, PlaneAHigh = true, Window = true;
    bool SpritesLow = true, SpritesHigh = true, Backdrop = true, ShadowHighlight = true;
    bool All() const
    {
        return PlaneBLow && PlaneBHigh && PlaneALow && PlaneAHigh && Window && SpritesLow && SpritesHigh && Backdrop &&
               ShadowHighlight;
    }
};

// Frame pixel value: CRAM index 0-63, + 64 shadowed, + 128 highlighted.
// NoPixel marks a backdrop pixel when the backdrop layer is left out.
constexpr uint8_t NoPixel = 0xFF;

struct Frame {
    int Width = 0;
    int Height = 0;
    std::vector<uint8_t> Pixels;  // Width x Height, rows from the top
    uint8_t At(int x, int y) const
    {
        return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
    }
};

// Where one frame pixel came from, as the line renderer drew it.
struct PixelRecord {
    PixelSource Source = PixelSource::Backdrop;  // the layer whose colour shows
    uint8_t Sprite = 0;                          // sprite entry number, when Source is Sprite
    uint16_t Entry = 0;        // VRAM address of the nametable entry, for plane B, plane A and the window
    uint16_t PatternRow = 0;   // VRAM address of the 4-byte pattern row the pixel was read from
    uint8_t Column = 0;        // pixel 0-7 of that row, flips undone
    uint8_t PatternPixel = 0;  // 0-15; 0 on the backdrop
    uint8_t CramIndex = 0;     // the colour shown, 0-63
    Intensity Shade = Intensity::Normal;
};
// One frame row of records, pixel x at [x].
using RowRecord = std::array<PixelRecord, 320>;

// The layers of one line before compositing, as the renderer leaves them.
struct LineLayers {
    LineBuffer PlaneB{}, PlaneAOrWindow{}, Sprites{};
    WindowSpan Window;
    SpriteLine Scan;
    SpriteDrawReport Report;
};

// The frame renderer, one row at a time, for a caller that changes the
// chip's memories between lines (the console model), and for RenderFrame.
//   Begin   sizes the frame for the state's mode (256 or 320 wide; 224 or 240
//           lines, both fields interleaved in interlace mode 2), takes the
//           layer mask and reads the sprite table.
//   DrawRow draws frame row `row` (field line row / 2 of field row % 2 in
//           interlace mode 2) from the state as it stands now; rows of a
//           field are drawn top to bottom, as the chip does: sprite masking
//           and the pixel-limit flag pass from each line to the next, and
//           line 0 of a field starts them afresh. With a record, it also
//           tells where each pixel of the row came from.
//   ReloadSprites reads the sprite table again, after the sprite table, reg
//           5 or reg 12 changed.
// The frame's size stays as Begin set it.
class LineRenderer {
public:
    void Begin(const VdpState& state, Frame& frame, const LayerMask& layers = {});
    void ReloadSprites(const VdpState& state);
    void DrawRow(const VdpState& state, int row, RowRecord* record = nullptr);
    // The layers of the row drawn last.
    const LineLayers& Layers() const { return Line; }
    // What the row drawn last set in the status register: bit 6, more
    // sprites on the line than the scan takes (20 in H40, 16 in H32); bit 5,
    // two opaque sprite pixels met. Neither on a blanked line.
    bool SpriteOverflow() const { return RowDrawn && Line.Scan.Overflowed; }
    bool SpriteCollision() const { return RowDrawn && Line.Report.Collision; }

private:
    void Composite(const VdpState& state, uint8_t* out);
    void Record(const VdpState& state, const uint8_t* out, RowRecord& record) const;

    Frame* Out = nullptr;
    LayerMask Mask;
    SpriteTable Sprites;
    std::array<bool, 2> Masking{};  // per field: carried from line to line
    LineLayers Line;
    bool RowDrawn = false;  // the last row's layers were drawn (display on)
    struct Origins {
        LayerOrigins PlaneB, PlaneAOrWindow, Sprites;
    };
    std::unique_ptr<Origins> Recorded;  // made on the first row with a record
};

// The whole frame: Begin, then every row. record, when given, gets
// Width x Height records, rows from the top.
void RenderFrame(const VdpState& state, Frame& frame, const LayerMask& layers = {},
                 std::vector<PixelRecord>* record = nullptr);

// The layers of frame row `row` (rows of its field above it are drawn too,
// for the masking they pass down).
void RenderLineLayers(const VdpState& state, int row, LineLayers& out);
LinePosition RowPosition(const VdpRegisters& regs, int row);

}  // namespace vdp
