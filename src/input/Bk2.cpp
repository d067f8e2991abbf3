// BizHawk .bk2: a zip. Header.txt holds "Key Value" lines (Platform,
// StartsFromSavestate, PAL); Input Log.txt holds
//   [Input]
//   LogKey:#Reset|Power|#P1 Up|P1 Down|...|#P2 Up|...|
//   |..|............|............|      one line a frame
//   [/Input]
// The LogKey names every character of a frame line: '#' starts a group, and
// the frame line gives each group between '|'s, one character a button, on
// when it is not '.'.
#include "input/Input.h"

#include "input/Lines.h"

#include <zip.h>

#include <memory>
#include <optional>

namespace input {

namespace {

constexpr size_t MaxHeaderBytes = size_t{1} << 20;
constexpr size_t ChunkBytes = size_t{64} << 10;
constexpr std::string_view HeaderName = "Header.txt";
constexpr std::string_view LogName = "Input Log.txt";

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;
using Entry = std::unique_ptr<zip_file_t, FileCloser>;

// One character of a frame line: whose button it is (pad -1 for the console's
// Reset and Power, which no pad holds).
struct Column {
    int Pad = -1;
    Buttons Button = 0;
};

struct LogKey {
    std::vector<size_t> Groups;  // characters in each group, in order
    std::vector<Column> Columns;
};

// Each entry's CRC is checked as it is read to its end.
Archive OpenZip(std::span<const uint8_t> bytes, std::string& error)
{
    zip_error_t failure;
    zip_error_init(&failure);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &failure);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &failure) : nullptr;
    if (!archive) {
        error = std::string("not a readable zip (") + zip_error_strerror(&failure) + ")";
        if (source)
            zip_source_free(source);
    }
    zip_error_fini(&failure);
    return Archive(archive);
}

Entry OpenEntry(zip_t* archive, std::string_view name, std::string& error)
{
    const std::string wanted(name);
    zip_int64_t index = zip_name_locate(archive, wanted.c_str(), 0);
    if (index < 0)
        index = zip_name_locate(archive, wanted.c_str(), ZIP_FL_NOCASE);
    if (index < 0) {
        error = "the zip holds no " + wanted;
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        error = wanted + ": " + zip_strerror(archive);
    return Entry(file);
}

// Reads an entry a chunk at a time, at most limit bytes in all; onChunk
// returns false to stop.
template <typename OnChunk>
bool ReadEntry(zip_t* archive, std::string_view name, uint64_t limit, OnChunk&& onChunk, std::string& error)
{
    Entry file = OpenEntry(archive, name, error);
    if (!file)
        return false;
    std::vector<char> chunk(ChunkBytes);
    uint64_t total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), chunk.data(), chunk.size());
        if (got < 0) {
            error = std::string(name) + ": " + zip_file_strerror(file.get());
            return false;
        }
        if (got == 0)
            return true;
        total += static_cast<uint64_t>(got);
        if (total > limit) {
            error = std::string(name) + ": inflates past " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
        if (!onChunk(std::string_view(chunk.data(), static_cast<size_t>(got))))
            return false;
    }
}

std::optional<bool> TrueOrFalse(std::string_view value)
{
    if (value == "True" || value == "true" || value == "1")
        return true;
    if (value == "False" || value == "false" || value == "0")
        return false;
    return std::nullopt;
}

bool ReadHeader(zip_t* archive, Movie& movie, const MovieLimits& limits, std::string& error)
{
    std::string why;
    bool platform = false;
    detail::LineSplitter lines(limits.MaxLineBytes);
    auto onLine = [&](std::string_view line, uint64_t number) {
        const size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        if (key == "Platform") {
            platform = true;
            movie.Platform = std::string(value);
        } else if (key == "StartsFromSavestate" || key == "PAL") {
            const std::optional<bool> flag = TrueOrFalse(value);
            if (!flag) {
                why = "line " + std::to_string(number) + ": " + std::string(key) + " is '" + std::string(value) +
                      "', not True or False";
                return false;
            }
            (key == "PAL" ? movie.Pal : movie.FromSavestate) = *flag;
        }
        return true;
    };
    auto onChunk = [&](std::string_view chunk) { return lines.Feed(chunk, onLine, why); };
    if (!ReadEntry(archive, HeaderName, MaxHeaderBytes, onChunk, why) || !lines.Finish(onLine, why)) {
        error = why.rfind("line ", 0) == 0 ? std::string(HeaderName) + " " + why : why;
        return false;
    }
    if (!platform) {
        error = std::string(HeaderName) + ": no Platform line";
        return false;
    }
    // BizHawk's system names: GEN is the Genesis / Mega Drive (its 32X is "32X",
    // the Master System "SMS"); any other is refused.
    if (movie.Platform != "GEN") {
        error = std::string(HeaderName) + ": the platform is '" + movie.Platform +
                "', not GEN: only Genesis / Mega Drive movies are read";
        return false;
    }
    return true;
}

// "P1 Up" -> pad 0, Up; "Reset" and "Power" are the console's.
bool Name(std::string_view name, Column& column)
{
    if (name == "Reset" || name == "Power")
        return true;
    if (name.size() < 4 || name[0] != 'P' || (name[1] != '1' && name[1] != '2') || name[2] != ' ')
        return false;
    column.Pad = name[1] - '1';
    column.Button = ButtonNamed(name.substr(3));
    return column.Button != 0;
}

bool ReadLogKey(std::string_view text, LogKey& key, Movie& movie, std::string& error)
{
    while (!text.empty()) {
        const size_t bar = text.find('|');
        std::string_view name = text.substr(0, bar);
        text.remove_prefix(bar == std::string_view::npos ? text.size() : bar + 1);
        if (name.empty())
            continue;
        if (name[0] == '#' || key.Groups.empty()) {
            key.Groups.push_back(0);
            if (name[0] == '#')
                name.remove_prefix(1);
        }
        Column column;
        if (!Name(name, column)) {
            error =
                "the LogKey names '" + std::string(name) + "', not a button of pad 1 or 2 (\"P1 Up\" ... \"P2 Mode\")";
            return false;
        }
        ++key.Groups.back();
        key.Columns.push_back(column);
    }
    if (key.Columns.empty()) {
        error = "the LogKey names no buttons";
        return false;
    }
    for (const Column& column : key.Columns) {
        if (column.Pad < 0)
            continue;
        PadKind& kind = movie.Kinds[column.Pad];
        if (column.Button & SixButtonExtras)
            kind = PadKind::SixButton;
        else if (kind == PadKind::Unspecified)
            kind = PadKind::ThreeButton;
    }
    return true;
}

std::string Shape(const LogKey& key)
{
    std::string shape = "|";
    for (size_t group : key.Groups)
        shape.append(group, '.').append("|");
    return shape;
}

bool ReadFrame(std::string_view line, const LogKey& key, Held& held)
{
    size_t at = 0, column = 0;
    if (line.empty() || line[at++] != '|')
        return false;
    for (size_t group : key.Groups) {
        if (line.size() < at + group + 1 || line[at + group] != '|')
            return false;
        for (size_t i = 0; i < group; ++i, ++column) {
            const Column& c = key.Columns[column];
            if (line[at + i] != '.' && c.Pad >= 0)
                held.Pads[c.Pad] |= c.Button;
        }
        at += group + 1;
    }
    return at == line.size();
}

class LogReader {
public:
    LogReader(Movie& movie, const MovieLimits& limits) : movie_(movie), limits_(limits) {}

    bool Line(std::string_view line, uint64_t number, std::string& error)
    {
        if (done_ || line.empty() || line == "[Input]")
            return true;
        if (line == "[/Input]") {
            done_ = true;
            return true;
        }
        if (line.rfind("LogKey:", 0) == 0) {
            if (!key_.Columns.empty())
                return Fail(error, number, "a second LogKey");
            std::string why;
            if (!ReadLogKey(line.substr(7), key_, movie_, why))
                return Fail(error, number, why);
            return true;
        }
        if (line[0] != '|')
            return Fail(error, number, "neither a LogKey nor a frame line");
        if (key_.Columns.empty())
            return Fail(error, number, "a frame before the LogKey line");
        if (movie_.Frames.size() >= limits_.MaxFrames)
            return Fail(error, number, "more than " + std::to_string(limits_.MaxFrames) + " frames");
        Held held;
        if (!ReadFrame(line, key_, held))
            return Fail(error, number, "the frame does not fit the LogKey's " + Shape(key_));
        movie_.Frames.push_back(held);
        return true;
    }

    bool End(std::string& error)
    {
        if (!key_.Columns.empty())
            return true;
        error = std::string(LogName) + ": no LogKey line names the buttons";
        return false;
    }

private:
    static bool Fail(std::string& error, uint64_t number, const std::string& what)
    {
        error = std::string(LogName) + " line " + std::to_string(number) + ": " + what;
        return false;
    }

    Movie& movie_;
    const MovieLimits& limits_;
    LogKey key_;
    bool done_ = false;
};

bool ReadLog(zip_t* archive, Movie& movie, const MovieLimits& limits, std::string& error)
{
    LogReader reader(movie, limits);
    detail::LineSplitter lines(limits.MaxLineBytes);
    std::string why;
    auto onLine = [&](std::string_view line, uint64_t number) { return reader.Line(line, number, why); };
    auto onChunk = [&](std::string_view chunk) {
        if (lines.Feed(chunk, onLine, why))
            return true;
        if (why.rfind("line ", 0) == 0)  // the splitter's own "line N: longer than"
            why = std::string(LogName) + " " + why;
        return false;
    };
    if (ReadEntry(archive, LogName, limits.MaxInputLogBytes, onChunk, why) && lines.Finish(onLine, why) &&
        reader.End(why))
        return true;
    error = why;
    return false;
}

}  // namespace

bool ReadBk2(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
             const MovieLimits& limits)
{
    movie = Movie{};
    std::string why;
    Archive archive = OpenZip(bytes, why);
    if (archive && ReadHeader(archive.get(), movie, limits, why) && ReadLog(archive.get(), movie, limits, why))
        return true;
    movie = Movie{};
    error = name + ": " + why;
    return false;
}

}  // namespace input
