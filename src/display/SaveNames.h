// Names for what the explorer writes next to a save state: never one that
// is already taken.
#pragma once

#include <functional>
#include <string>

namespace display {

// The state's path without its last extension: "dir/demo.gs0" -> "dir/demo".
// A name with no extension, or only a leading dot, stays as it is.
std::string StateStem(const std::string& statePath);

// stem + tag + extension, or stem + tag + "-2" + extension, "-3", ... : the
// first that taken() says is free. Empty when none up to 9999 is.
std::string FreeName(const std::string& stem, const std::string& tag, const std::string& extension,
                     const std::function<bool(const std::string&)>& taken);

// Whether anything (a file, folder or dangling link) has this name.
bool NameTaken(const std::string& path);

}  // namespace display
