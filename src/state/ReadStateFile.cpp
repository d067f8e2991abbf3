// Reading a whole state file into memory, with a size cap.
#include "state/StateFormats.h"

#include "platform/Files.h"

namespace formats {

bool ReadStateFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t limit)
{
    if (platform::ReadRegularFile(path, bytes, error, limit))
        return true;
    if (error == platform::FileTooLarge) {
        const bool mebibytes = limit >= (size_t{1} << 20) && limit % (size_t{1} << 20) == 0;
        error = "larger than " + (mebibytes ? std::to_string(limit >> 20) + " MiB" : std::to_string(limit) + " bytes") +
                ", more than any save state";
    }
    return false;
}

}  // namespace formats
