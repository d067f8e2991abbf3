#include "input/Input.h"

#include "platform/Files.h"

#include <algorithm>
#include <cctype>

namespace input {

namespace {

// A movie file read whole is at most this large (a .gmv of the longest
// movie is 12 MiB; a .bk2 holds its log compressed).
constexpr size_t MaxMovieFileBytes = size_t{64} << 20;

bool StartsWith(std::span<const uint8_t> bytes, std::string_view text)
{
    return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin(),
                                                     [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

}  // namespace

Buttons ButtonNamed(std::string_view name)
{
    for (int bit = 0; bit < ButtonCount; ++bit) {
        const std::string_view known = ButtonNames[bit];
        if (known.size() == name.size() && std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return static_cast<Buttons>(1 << bit);
    }
    return 0;
}

std::string_view MovieFormatName(MovieFormat format)
{
    switch (format) {
    case MovieFormat::Bk2: return "BizHawk .bk2";
    case MovieFormat::Gmv: return "Gens .gmv";
    case MovieFormat::Text: return "Vistrel text";
    }
    return "unknown";
}

bool ReadMovie(std::span<const uint8_t> bytes, const std::string& name, Movie& movie, std::string& error,
               MovieFormat* format, const MovieLimits& limits)
{
    MovieFormat found = MovieFormat::Text;
    bool read = false;
    // A zip's local file header, or the end record of an empty zip.
    if (StartsWith(bytes, "PK\x03\x04") || StartsWith(bytes, "PK\x05\x06")) {
        found = MovieFormat::Bk2;
        read = ReadBk2(bytes, name, movie, error, limits);
    } else if (StartsWith(bytes, "Gens Movie TEST")) {
        found = MovieFormat::Gmv;
        read = ReadGmv(bytes, name, movie, error, limits);
    } else {
        const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t{0});
        if (zero != bytes.end()) {
            movie = Movie{};
            error = name + ": byte " + std::to_string(zero - bytes.begin()) +
                    ": not a movie (a BizHawk .bk2, a Gens .gmv or Vistrel's text form)";
            return false;
        }
        read = ReadTextMovie(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), name, movie,
                             error, limits);
    }
    if (read && format)
        *format = found;
    return read;
}

bool OpenMovie(const std::string& path, Movie& movie, std::string& error, MovieFormat* format,
               const MovieLimits& limits)
{
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!platform::ReadRegularFile(path, bytes, reason, MaxMovieFileBytes)) {
        movie = Movie{};
        error = path + ": " + reason;
        return false;
    }
    return ReadMovie(bytes, path, movie, error, format, limits);
}

bool SaveTextMovie(const std::string& path, const Movie& movie, std::string& error)
{
    const std::string text = WriteTextMovie(movie);
    std::string reason;
    if (platform::WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                      reason))
        return true;
    error = path + ": " + reason;
    return false;
}

}  // namespace input
