#include "platform/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* OpenRegularFileForReading(const char* path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* stream = fdopen(fd, "rb");
    if (!stream)
        close(fd);
    return stream;
}

bool ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error, size_t maxBytes)
{
    errno = 0;
    std::FILE* stream = OpenRegularFileForReading(path.c_str());
    if (!stream) {
        error = errno ? std::strerror(errno) : "not a regular file";
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
            error = "not a regular file";
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, stream)) > 0) {
        if (bytes.size() + got > maxBytes) {
            std::fclose(stream);
            error = FileTooLarge;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed)
        error = "read error";
    return !failed;
}

namespace {

// The temporary files of the writers open now, so that SIGINT or SIGTERM
// removes them before the process ends. The handler may run while other
// threads register and drop names: a slot is Ready only while its name is
// whole, and a name is never rewritten while Ready.
enum SlotState { Free, Busy, Ready };
struct TemporarySlot {
    std::atomic<int> State{Free};
    char Path[4096];
};
TemporarySlot temporaries[64];

void RemoveTemporariesAndDie(int signal)
{
    // Async-signal-safe: atomics on lock-free ints, unlink, signal, raise.
    for (TemporarySlot& slot : temporaries)
        if (slot.State.load() == Ready)
            unlink(slot.Path);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

// Installs the handler for SIGINT and SIGTERM once, where no handler of the
// program's own (or an inherited "ignore") stands.
void CatchEndingSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int signal : {SIGINT, SIGTERM}) {
            struct sigaction now {};
            if (sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO))
                continue;
            struct sigaction catching {};
            catching.sa_handler = RemoveTemporariesAndDie;
            sigemptyset(&catching.sa_mask);
            sigaddset(&catching.sa_mask, SIGINT);
            sigaddset(&catching.sa_mask, SIGTERM);
            catching.sa_flags = SA_RESETHAND;
            sigaction(signal, &catching, nullptr);
        }
    });
}

// A slot holding path, or -1 when all are taken (the file is then left on a signal).
int RegisterTemporary(const std::string& path)
{
    static_assert(std::atomic<int>::is_always_lock_free);
    if (path.size() >= sizeof temporaries[0].Path)
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(temporaries)); ++i) {
        int free = Free;
        if (temporaries[i].State.compare_exchange_strong(free, Busy)) {
            std::memcpy(temporaries[i].Path, path.c_str(), path.size() + 1);
            temporaries[i].State.store(Ready);
            return i;
        }
    }
    return -1;
}

void DropTemporary(int& slot)
{
    if (slot >= 0)
        temporaries[slot].State.store(Free);
    slot = -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, std::string& error)
{
    AtomicFileWriter writer;
    if (!writer.Open(path, error))
        return false;
    writer.Write(bytes);
    return writer.Commit(error);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Discard()
{
    if (fd_ < 0)
        return;
    close(fd_);
    fd_ = -1;
    if (!special_)
        unlink(temporary_.c_str());
    DropTemporary(slot_);
}

bool AtomicFileWriter::Open(const std::string& path, std::string& error)
{
    Discard();
    failure_ = 0;
    special_ = false;
    // A file-size limit must give an error, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct stat info {};
    target_ = path;
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            error = std::strerror(EISDIR);
            return false;
        }
        if (!S_ISREG(info.st_mode)) {
            // A device or FIFO named as the output is written to as it is:
            // it is never replaced by a file.
            special_ = true;
            fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            if (fd_ < 0)
                error = std::strerror(errno);
            return fd_ >= 0;
        }
        // A link keeps pointing where it did: the file it names is replaced.
        std::error_code code;
        const std::filesystem::path resolved = std::filesystem::canonical(path, code);
        if (!code)
            target_ = resolved.string();
    }
    const std::filesystem::path where(target_);
    const std::string folder = where.has_parent_path() ? where.parent_path().string() : ".";
    temporary_ = folder + "/." + where.filename().string() + ".XXXXXX";
    // The file is made and registered with SIGINT and SIGTERM held back, so
    // that no signal falls between the two.
    CatchEndingSignals();
    sigset_t ending, before;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &ending, &before);
    fd_ = mkstemp(temporary_.data());
    const int code = errno;
    if (fd_ >= 0)
        slot_ = RegisterTemporary(temporary_);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (fd_ < 0)
        error = std::strerror(code);
    return fd_ >= 0;
}

bool AtomicFileWriter::Write(std::span<const uint8_t> bytes)
{
    if (fd_ < 0 || failure_)
        return false;
    if (!WriteAll(fd_, bytes))
        failure_ = errno ? errno : EIO;
    return !failure_;
}

bool AtomicFileWriter::Commit(std::string& error)
{
    if (fd_ < 0) {
        error = std::strerror(EBADF);
        return false;
    }
    const auto fail = [&](int code) {
        Discard();
        error = std::strerror(code);
        return false;
    };
    if (failure_)
        return fail(failure_);
    if (!special_) {
        // Files are made with the usual permissions, as fopen would. No
        // fsync: the rename alone keeps a half file from ever standing under
        // the name, and an export of many files would wait on the disk for each.
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd_, 0666 & ~mask) != 0)
            return fail(errno);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        const int code = errno;
        if (!special_)
            unlink(temporary_.c_str());
        DropTemporary(slot_);
        error = std::strerror(code);
        return false;
    }
    const bool renamed = special_ || rename(temporary_.c_str(), target_.c_str()) == 0;
    const int code = errno;
    if (!renamed)
        unlink(temporary_.c_str());
    DropTemporary(slot_);
    if (!renamed)
        error = std::strerror(code);
    return renamed;
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {
    }, y{};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool MakeFolders(const std::string& path, std::string& error)
{
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (std::filesystem::exists(status)) {
        if (std::filesystem::is_directory(status))
            return true;
        error = "exists and is not a folder";
        return false;
    }
    std::filesystem::create_directories(path, code);
    if (code) {
        error = code.message();
        return false;
    }
    return true;
}

}  // namespace platform
