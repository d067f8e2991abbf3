// Inside the movie readers: text cut into numbered lines, a chunk at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace input::detail {

// Gives each line ("\n" or "\r\n" ends one; the last may have no end; a
// byte order mark before the first is dropped) with
// its number from 1 to onLine(line, number), which returns false to stop. A
// line longer than the cap is an error. Only a partial line is kept between
// chunks.
class LineSplitter {
public:
    explicit LineSplitter(size_t maxLine) : max_(maxLine) {}

    template <typename OnLine> bool Feed(std::string_view chunk, OnLine&& onLine, std::string& error)
    {
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            const std::string_view piece = chunk.substr(0, end);
            if (partial_.size() + piece.size() > max_ + 1)  // room for a '\r' before the end
                return TooLong(error);
            if (end == std::string_view::npos) {
                partial_.append(piece);
                return true;
            }
            chunk.remove_prefix(end + 1);
            if (!Emit(piece, onLine, error))
                return false;
        }
        return true;
    }

    // The last line, when the text does not end with one's end.
    template <typename OnLine> bool Finish(OnLine&& onLine, std::string& error)
    {
        return partial_.empty() || Emit({}, onLine, error);
    }

    uint64_t Number() const { return number_; }

private:
    template <typename OnLine> bool Emit(std::string_view piece, OnLine& onLine, std::string& error)
    {
        ++number_;
        std::string_view line = piece;
        if (!partial_.empty()) {
            partial_.append(piece);
            line = partial_;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (number_ == 1 && line.starts_with("\xEF\xBB\xBF"))  // a UTF-8 byte order mark
            line.remove_prefix(3);
        if (line.size() > max_)
            return TooLong(error);
        const bool go = onLine(line, number_);
        partial_.clear();
        return go;
    }

    bool TooLong(std::string& error)
    {
        error = "line " + std::to_string(number_ + 1) + ": longer than " + std::to_string(max_) + " bytes";
        return false;
    }

    size_t max_;
    uint64_t number_ = 0;
    std::string partial_;
};

}  // namespace input::detail
