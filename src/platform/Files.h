// Opening the save state without surprises.
#pragma once

#include <cstdio>

// Opens path for reading when it names a regular file (a link to one
// counts); a folder, FIFO, device or socket gives nullptr, as does any
// failure. Never blocks on opening.
std::FILE* OpenRegularFileForReading(const char* path);
