#include "display/SaveNames.h"

#include <sys/stat.h>

namespace display {

std::string StateStem(const std::string& statePath)
{
    const size_t slash = statePath.find_last_of('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = statePath.find_last_of('.');
    if (dot == std::string::npos || dot <= nameStart)
        return statePath;
    return statePath.substr(0, dot);
}

std::string FreeName(const std::string& stem, const std::string& tag, const std::string& extension,
                     const std::function<bool(const std::string&)>& taken)
{
    for (int n = 1; n <= 9999; ++n) {
        std::string name = stem + tag;
        if (n > 1)
            name += '-' + std::to_string(n);
        name += extension;
        if (!taken(name))
            return name;
    }
    return "";
}

bool NameTaken(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

}  // namespace display
