// The pads and what they hold: movies read from BizHawk (.bk2), Gens (.gmv)
// and Vistrel's own text form, the text form's writer, and the pad model as
// the console's I/O port sees it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace input {

// ---- Buttons -------------------------------------------------------------

// One bit a button, in the order the pad's makers list them.
enum Button : uint16_t {
    Up = 1 << 0,
    Down = 1 << 1,
    Left = 1 << 2,
    Right = 1 << 3,
    A = 1 << 4,
    B = 1 << 5,
    C = 1 << 6,
    Start = 1 << 7,
    X = 1 << 8,
    Y = 1 << 9,
    Z = 1 << 10,
    Mode = 1 << 11,
};
using Buttons = uint16_t;  // a set of Button bits, 1 = held
constexpr int ButtonCount = 12;
constexpr Buttons AllButtons = (1 << ButtonCount) - 1;
constexpr Buttons SixButtonExtras = X | Y | Z | Mode;

// "Up" ... "Mode", bit 0 first.
constexpr std::array<std::string_view, ButtonCount> ButtonNames = {"Up", "Down",  "Left", "Right", "A", "B",
                                                                   "C",  "Start", "X",    "Y",     "Z", "Mode"};
// The button a name gives (any case), or 0 when it names none.
Buttons ButtonNamed(std::string_view name);

// ---- Movies --------------------------------------------------------------

enum class PadKind : uint8_t {
    Unspecified,  // the movie does not say
    ThreeButton,
    SixButton,
};

// What pad 1 and pad 2 hold during one frame.
struct Held {
    std::array<Buttons, 2> Pads{};
    bool operator==(const Held&) const = default;
};

struct Movie {
    bool FromSavestate = false;  // starts from a savestate, not from power-on
    bool Pal = false;            // recorded at 50 frames a second
    std::string Platform = "GEN";
    std::array<PadKind, 2> Kinds{PadKind::Unspecified, PadKind::Unspecified};
    std::vector<Held> Frames;  // Frames[0] is frame 1

    // What the pads hold during the frame-th frame shown (1 is the first);
    // frame 0 and frames past the movie's end hold nothing.
    Held At(uint64_t frame) const { return frame >= 1 && frame <= Frames.size() ? Frames[frame - 1] : Held{}; }
    bool operator==(const Movie&) const = default;
};

// Bounds a reader keeps to, whatever the file says.
struct MovieLimits {
    uint64_t MaxFrames = uint64_t{1} << 22;           // 4,194,304 frames: 19 hours at 60 a second
    uint64_t MaxInputLogBytes = uint64_t{256} << 20;  // a .bk2's Input Log.txt, inflated
    size_t MaxLineBytes = 4096;                       // one line of a text form or an input log
};

enum class MovieFormat : uint8_t { Bk2, Gmv, Text };
std::string_view MovieFormatName(MovieFormat format);  // "BizHawk .bk2", ...

// Reads a movie file, its format chosen by its content: a zip is a .bk2,
// "Gens Movie TEST" opens a .gmv, anything else is read as the text form.
// false with error naming the file and where ("FILE: line 12: ...", "FILE:
// byte 20: ...", "FILE: Input Log.txt line 3: ...") when it cannot be read.
bool OpenMovie(const std::string& path, Movie& movie, std::string& error, MovieFormat* format = nullptr,
               const MovieLimits& limits = {});
// The same from bytes in memory; name stands for the file in messages.
bool ReadMovie(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
               MovieFormat* format = nullptr, const MovieLimits& limits = {});

// Each reader on its own, from memory.
bool ReadBk2(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
             const MovieLimits& limits = {});
bool ReadGmv(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
             const MovieLimits& limits = {});
bool ReadTextMovie(std::string_view text, const std::string& name, Movie& movie, std::string& error,
                   const MovieLimits& limits = {});

// The text form of a movie; reading it back gives the same Movie.
std::string WriteTextMovie(const Movie& movie);
// Writes it to path (whole or not at all); false with a reason.
bool SaveTextMovie(const std::string& path, const Movie& movie, std::string& error);

// ---- The pad on an I/O port ----------------------------------------------

// The 6-button pad forgets its place in the TH sequence when TH has not
// risen for about 1.5 ms: that time in master clocks at a master clock rate.
constexpr uint64_t SixButtonIdleClocks(uint64_t masterClockHz) { return masterClockHz * 3 / 2000; }
constexpr uint64_t NtscMasterClockHz = 53'693'175;

// The pads a game asks for: 6-button when its ROM header's I/O support field
// (0x190-0x19F) holds '6', else 3-button (a header cut short counts as
// holding what it has).
PadKind PadKindForRom(std::span<const uint8_t> rom);

// One control port (0xA10003 data / 0xA10009 control for pad 1, 0xA10005 /
// 0xA1000B for pad 2) with a pad plugged in. Data bits: 7 unused (reads the
// data register), 6 TH, 5 TR, 4 TL, 3-0 the pad's lines. Control bits 6-0:
// 1 = the console drives that line (output). A pin set as output reads back
// the data register's bit; an input pin reads the pad (TH, as an input, is
// pulled high). clock is the master clock count, never going back.
class Pad {
public:
    explicit Pad(PadKind kind = PadKind::ThreeButton, uint64_t idleClocks = SixButtonIdleClocks(NtscMasterClockHz));

    // What the player holds from now on.
    void Hold(Buttons buttons) { held_ = buttons & AllButtons; }
    Buttons Holding() const { return held_; }
    bool SixButton() const { return six_; }

    uint8_t ReadData(uint64_t clock);
    void WriteData(uint8_t value, uint64_t clock);
    uint8_t ReadControl() const { return control_; }
    void WriteControl(uint8_t value, uint64_t clock);

    // Power-on: data and control registers 0 (every pin an input), TH high,
    // the 6-button sequence at its start.
    void Reset();

private:
    void DriveTh(uint64_t clock);
    void Forget(uint64_t clock);
    uint8_t Lines(uint64_t clock) const;

    bool six_;
    uint64_t idle_;
    Buttons held_ = 0;
    uint8_t data_ = 0, control_ = 0;
    bool th_ = true;          // the TH level the pad sees
    uint8_t rises_ = 0;       // TH low-to-high edges counted, at most 4
    uint64_t lastRise_ = 0;   // clock of the last counted edge
    uint64_t thSettles_ = 0;  // a released TH reads low to the pad until this clock
};

}  // namespace input
