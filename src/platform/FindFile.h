// Choosing a save state through the file dialog: the dialog texts of a run
// and the fixed-size path buffer its callers hand over.
#pragma once

#include "platform/FileDialog.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// The dialog texts of a run.
constexpr const char* DialogTitle = "Please select a savestate";
constexpr std::string_view DialogFilterList{"genecyst (*.gs*)\0*.gs*\0All Files (*.*)\0*.*\0", 44};
constexpr const char* DialogDefaultExtension = "gs*";
constexpr size_t PathBufferSize = 260;

// A filter list is pairs of NUL-ended strings, a description then its
// pattern, ended by an empty string. Parsing stops at that empty string or
// at the end of the view; a description without a pattern is dropped.
std::vector<FileFilter> ParseFilterList(std::string_view list);

// Mode 0 shows the open-style dialog, any other mode the save-style one.
// Returns 1 with the chosen path in path (NUL-ended), 0 when none was chosen.
int32_t FindFile(int32_t mode, char (&path)[PathBufferSize], const char* title, std::string_view filterList,
                 const char* defaultExtension);

// The request that FindFile hands to the dialog.
FileDialogRequest MakeDialogRequest(int32_t mode, const char* title, std::string_view filterList,
                                    const char* defaultExtension);

}  // namespace platform
