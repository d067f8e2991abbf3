// A zip archive of files kept whole (method 0, stored), for the page's
// download of the export set: any unzip tool gives back the bytes as they are.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace web {

// The files by name (paths with '/'), in the map's order. Entries carry a
// fixed date (1980-01-01) so the same files give the same archive.
std::vector<uint8_t> StoredZip(const std::map<std::string, std::vector<uint8_t>>& files);

}  // namespace web
