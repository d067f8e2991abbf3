// Reading a whole state file into memory, with a size cap.
#include "state/StateFormats.h"

#include "state/FileHandle.h"

#include <filesystem>

bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t limit)
{
    std::error_code failure;
    const auto status = std::filesystem::status(path, failure);
    if (failure || !std::filesystem::exists(status)) {
        error = "cannot open the file";
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "not a regular file";
        return false;
    }
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "cannot open the file";
        return false;
    }
    // Read up to one byte past the limit, so that a file growing meanwhile is caught too.
    bytes.clear();
    std::vector<uint8_t> block(size_t{1} << 16);
    for (;;) {
        const size_t got = std::fread(block.data(), 1, block.size(), file.get());
        if (bytes.size() + got > limit) {
            const bool mebibytes = limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0;
            error = "larger than " + (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
                    ", more than any save state";
            return false;
        }
        bytes.insert(bytes.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
        if (got < block.size())
            break;
    }
    if (std::ferror(file.get())) {
        error = "reading the file failed";
        return false;
    }
    return true;
}
