// Files without surprises: regular files only in, whole files out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// Opens path for reading when it names a regular file (a link to one
// counts); a folder, FIFO, device or socket gives nullptr, as does any
// failure. Never blocks on opening.
std::FILE* OpenRegularFileForReading(const char* path);

// Reads a whole regular file of at most maxBytes; false with a reason
// otherwise (errno's text, "not a regular file", or FileTooLarge). A file
// growing while it is read is caught too.
constexpr const char* FileTooLarge = "file too large";
bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error,
                     size_t maxBytes = 64u << 20);

// Writes bytes to a new file beside path, then renames it over path, so a
// reader sees the old file or the whole new one and a failure leaves no
// half file (the data is not forced to the disk first). false with a reason (errno text) when any step failed.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// Creates a folder and its parents; false with a reason when path exists as
// something else or cannot be made.
bool MakeFolders(const std::string& path, std::string& error);
