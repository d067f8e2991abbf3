// Preloaded into the program by the fault tests: after the number of
// fwrite calls in VISTREL_FAIL_WRITES_AFTER, every fwrite fails as on a
// full disk.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

extern "C" size_t fwrite(const void* data, size_t size, size_t count, FILE* stream)
{
    using Fwrite = size_t (*)(const void*, size_t, size_t, FILE*);
    static const Fwrite real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
    static const char* limit = std::getenv("VISTREL_FAIL_WRITES_AFTER");
    static std::atomic<long> calls{0};
    if (limit && stream != stdout && stream != stderr && calls++ >= std::atol(limit)) {
        errno = ENOSPC;
        return 0;
    }
    return real(data, size, count, stream);
}

// Likewise for write(2) on files (not the standard streams): after the
// number of calls in VISTREL_FAIL_FD_WRITES_AFTER each fails with ENOSPC.
#include <unistd.h>

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    using Write = ssize_t (*)(int, const void*, size_t);
    static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
    static const char* limit = std::getenv("VISTREL_FAIL_FD_WRITES_AFTER");
    static std::atomic<long> calls{0};
    if (limit && fd > 2 && calls++ >= std::atol(limit)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size);
}
