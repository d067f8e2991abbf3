#include "platform/FindFile.h"

#include <cstring>

namespace platform {

std::vector<FileFilter> ParseFilterList(std::string_view list)
{
    std::vector<FileFilter> filters;
    auto next = [&list](std::string_view& item) {
        const size_t end = list.find('\0');
        if (end == std::string_view::npos)
            return false;  // a string must end in its NUL
        item = list.substr(0, end);
        list.remove_prefix(end + 1);
        return !item.empty();
    };
    std::string_view description, pattern;
    while (next(description) && next(pattern))
        filters.push_back({std::string(description), std::string(pattern)});
    return filters;
}

FileDialogRequest MakeDialogRequest(int32_t mode, const char* title, std::string_view filterList,
                                    const char* defaultExtension)
{
    FileDialogRequest request;
    request.Title = title ? title : "";
    request.Filters = ParseFilterList(filterList);
    request.DefaultExtension = defaultExtension ? defaultExtension : "";
    request.SaveStyle = mode != 0;
    request.MustExist = true;
    request.KeepCurrentDirectory = true;
    request.LinksAsThemselves = true;
    return request;
}

int32_t FindFile(int32_t mode, char (&path)[PathBufferSize], const char* title, std::string_view filterList,
                 const char* defaultExtension)
{
    std::string chosen;
    if (ShowFileDialog(MakeDialogRequest(mode, title, filterList, defaultExtension), chosen) == 0 ||
        chosen.size() >= PathBufferSize)
        return 0;
    std::memset(path, 0, PathBufferSize);
    std::memcpy(path, chosen.data(), chosen.size());
    return 1;
}

}  // namespace platform
