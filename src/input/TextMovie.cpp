// The text form, one statement a line, '#' starting a comment:
//   frames N         the movie's length (else its last frame named)
//   pal              recorded at 50 frames a second
//   savestate        starts from a savestate
//   pads K1 K2       the kinds of pad 1 and pad 2: 3, 6 or - (not said)
//   FRAMES PAD BUTTON...   FRAMES "N" or "N-M" (inclusive, 1 the first frame
//                    shown), PAD 1 or 2, the buttons held then (any case);
//                    lines add up.
#include "input/Input.h"

#include "input/Lines.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <tuple>

namespace input {

namespace {

std::vector<std::string_view> Words(std::string_view line)
{
    line = line.substr(0, line.find('#'));
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
            continue;
        }
        const size_t end = std::min(line.find_first_of(" \t", at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string Lower(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A decimal number of digits only, or nothing (overflow included).
std::optional<uint64_t> Number(std::string_view word)
{
    uint64_t value = 0;
    if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (failure != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

// 'word', built by appending (a literal before a string trips GCC 12's
// -Wrestrict at -O3).
std::string Quoted(std::string_view word)
{
    std::string quoted = "'";
    return quoted.append(word).append("'");
}

class TextReader {
public:
    TextReader(Movie& movie, const MovieLimits& limits) : movie_(movie), limits_(limits) {}

    bool Line(std::string_view line, uint64_t number, std::string& error)
    {
        const std::vector<std::string_view> words = Words(line);
        if (words.empty())
            return true;
        const std::string first = Lower(words[0]);
        if (std::isdigit(static_cast<unsigned char>(words[0][0])))
            return Frames(words, number, error);
        if (first == "frames")
            return Length(words, number, error);
        if (first == "pal" || first == "savestate") {
            if (words.size() != 1)
                return Fail(error, number, Quoted(first) + " takes no value");
            (first == "pal" ? movie_.Pal : movie_.FromSavestate) = true;
            return true;
        }
        if (first == "pads")
            return Kinds(words, number, error);
        return Fail(error, number,
                    Quoted(words[0]) + " is neither frames to hold buttons on (\"120-125 1 Start\") "
                                       "nor a setting (frames, pal, savestate, pads)");
    }

    bool End(std::string& error)
    {
        if (!length_)
            return true;
        if (movie_.Frames.size() > *length_)
            return Fail(error, furthestLine_,
                        "frame " + std::to_string(movie_.Frames.size()) + " is past the movie's " +
                            std::to_string(*length_) + " frames (line " + std::to_string(lengthLine_) + ")");
        movie_.Frames.resize(*length_);
        return true;
    }

private:
    static bool Fail(std::string& error, uint64_t number, const std::string& what)
    {
        error = "line " + std::to_string(number) + ": " + what;
        return false;
    }

    std::optional<uint64_t> Frame(std::string_view word, uint64_t number, std::string& error) const
    {
        const std::optional<uint64_t> frame = Number(word);
        if (!frame || *frame == 0 || *frame > limits_.MaxFrames) {
            Fail(error, number, Quoted(word) + " is not a frame from 1 to " + std::to_string(limits_.MaxFrames));
            return std::nullopt;
        }
        return frame;
    }

    bool Frames(const std::vector<std::string_view>& words, uint64_t number, std::string& error)
    {
        const std::string_view range = words[0];
        const size_t dash = range.find('-');
        const std::optional<uint64_t> first = Frame(range.substr(0, dash), number, error);
        if (!first)
            return false;
        std::optional<uint64_t> last = first;
        if (dash != std::string_view::npos && !(last = Frame(range.substr(dash + 1), number, error)))
            return false;
        if (*last < *first)
            return Fail(error, number, "the range " + std::string(range) + " ends before it starts");
        if (words.size() < 3)
            return Fail(error, number, "frames, a pad (1 or 2) and at least one button are needed");
        if (words[1] != "1" && words[1] != "2")
            return Fail(error, number, Quoted(words[1]) + " is not a pad: 1 or 2");
        const int pad = words[1] == "1" ? 0 : 1;
        Buttons held = 0;
        for (size_t i = 2; i < words.size(); ++i) {
            const Buttons button = ButtonNamed(words[i]);
            if (!button)
                return Fail(error, number,
                            Quoted(words[i]) + " is not a button (Up Down Left Right A B C Start X Y Z Mode)");
            held |= button;
        }
        // Every pad's every button held on every frame is the most a sensible
        // file asks; past that, overlapping ranges would only cost time.
        work_ += *last - *first + 1;
        if (work_ > limits_.MaxFrames * ButtonCount * 2)
            return Fail(error, number, "the ranges so far cover more frames than 24 times the longest movie");
        if (*last > movie_.Frames.size()) {
            movie_.Frames.resize(*last);
            furthestLine_ = number;
        }
        for (uint64_t frame = *first; frame <= *last; ++frame)
            movie_.Frames[frame - 1].Pads[pad] |= held;
        return true;
    }

    bool Length(const std::vector<std::string_view>& words, uint64_t number, std::string& error)
    {
        if (length_)
            return Fail(error, number, "the length is given twice (line " + std::to_string(lengthLine_) + ")");
        const std::optional<uint64_t> frames = words.size() == 2 ? Number(words[1]) : std::nullopt;
        if (!frames || *frames > limits_.MaxFrames)
            return Fail(error, number, "'frames' takes a number of frames up to " + std::to_string(limits_.MaxFrames));
        length_ = *frames;
        lengthLine_ = number;
        return true;
    }

    bool Kinds(const std::vector<std::string_view>& words, uint64_t number, std::string& error)
    {
        if (words.size() != 3)
            return Fail(error, number, "'pads' takes two kinds, one a pad: 3, 6 or -");
        for (int pad = 0; pad < 2; ++pad) {
            const std::string_view kind = words[1 + pad];
            if (kind != "3" && kind != "6" && kind != "-")
                return Fail(error, number, Quoted(kind) + " is not a pad kind: 3, 6 or -");
            movie_.Kinds[pad] = kind == "3"   ? PadKind::ThreeButton
                                : kind == "6" ? PadKind::SixButton
                                              : PadKind::Unspecified;
        }
        return true;
    }

    Movie& movie_;
    const MovieLimits& limits_;
    std::optional<uint64_t> length_;
    uint64_t lengthLine_ = 0, furthestLine_ = 0;
    uint64_t work_ = 0;  // frames covered by the ranges so far
};

std::string Kind(PadKind kind) { return kind == PadKind::ThreeButton ? "3" : kind == PadKind::SixButton ? "6" : "-"; }

std::string Names(Buttons held)
{
    std::string names;
    for (int bit = 0; bit < ButtonCount; ++bit)
        if (held & (1 << bit))
            names.append(" ").append(ButtonNames[bit]);
    return names;
}

}  // namespace

bool ReadTextMovie(std::string_view text, const std::string& name, Movie& movie, std::string& error,
                   const MovieLimits& limits)
{
    movie = Movie{};
    TextReader reader(movie, limits);
    detail::LineSplitter lines(limits.MaxLineBytes);
    std::string why;
    auto onLine = [&](std::string_view line, uint64_t number) { return reader.Line(line, number, why); };
    if (lines.Feed(text, onLine, why) && lines.Finish(onLine, why) && reader.End(why))
        return true;
    movie = Movie{};
    error = name + ": " + why;
    return false;
}

// Each run of frames on which a pad holds the same buttons is one line, the
// lines in the order of their first frame, pad 1 first.
std::string WriteTextMovie(const Movie& movie)
{
    std::string text = "# Vistrel input: FRAMES PAD BUTTONS (frame 1 the first frame shown)\n";
    text += "frames " + std::to_string(movie.Frames.size()) + "\n";
    if (movie.Pal)
        text += "pal\n";
    if (movie.FromSavestate)
        text += "savestate\n";
    if (movie.Kinds[0] != PadKind::Unspecified || movie.Kinds[1] != PadKind::Unspecified)
        text += "pads " + Kind(movie.Kinds[0]) + " " + Kind(movie.Kinds[1]) + "\n";
    std::vector<std::tuple<uint64_t, int, uint64_t, Buttons>> runs;  // first frame, pad, last frame, buttons
    for (int pad = 0; pad < 2; ++pad) {
        for (uint64_t at = 0; at < movie.Frames.size();) {
            const Buttons held = movie.Frames[at].Pads[pad];
            uint64_t end = at + 1;
            while (end < movie.Frames.size() && movie.Frames[end].Pads[pad] == held)
                ++end;
            if (held)
                runs.emplace_back(at + 1, pad, end, held);
            at = end;
        }
    }
    std::sort(runs.begin(), runs.end());
    for (const auto& [first, pad, last, held] : runs) {
        text += std::to_string(first);
        if (last != first)
            text.append("-").append(std::to_string(last));
        text.append(" ").append(std::to_string(pad + 1)).append(Names(held)).append("\n");
    }
    return text;
}

}  // namespace input
