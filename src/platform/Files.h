// Files without surprises: regular files only in, whole files out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace platform {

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
// A device or FIFO named as path is written to as it is; a folder is
// refused; a link keeps pointing where it did, at the file replaced.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

// The same, piece by piece, for output too large to hold whole: Open, any
// number of Writes, then Commit renames the new file over path. A writer
// that is not committed leaves nothing under either name, even when SIGINT
// or SIGTERM ends the process (its handler, installed at the first Open
// where the signal has its default action, removes the new files and then
// ends the process by the signal as before).
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path, std::string& error);
    // false once any write has failed; Commit then gives the reason.
    bool Write(std::span<const uint8_t> bytes);
    bool Commit(std::string& error);
    // Open, with no write failed so far.
    bool Good() const { return fd_ >= 0 && !failure_; }
    // Drops the new file (a device or FIFO is only closed).
    void Discard();

private:
    int fd_ = -1;
    bool special_ = false;  // a device or FIFO, written to in place
    int failure_ = 0;       // errno of the first failed write
    std::string temporary_, target_;
    int slot_ = -1;  // where the handler of SIGINT and SIGTERM finds temporary_
};

// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

// Creates a folder and its parents; false with a reason when path exists as
// something else or cannot be made.
bool MakeFolders(const std::string& path, std::string& error);

}  // namespace platform
