// An owned stdio stream, closed when its handle goes.
#pragma once

#include <cstdio>
#include <memory>

namespace formats {

struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Closes the stream now; false when the close failed (its last write did).
inline bool CloseFile(FileHandle& file) { return std::fclose(file.release()) == 0; }

}  // namespace formats
