#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

struct Pipe {
    int Ends[2] = {-1, -1};
    bool Open() { return pipe2(Ends, O_CLOEXEC) == 0; }
    void Close(int which)
    {
        if (Ends[which] >= 0)
            close(Ends[which]);
        Ends[which] = -1;
    }
    ~Pipe()
    {
        Close(0);
        Close(1);
    }
};

bool IsExecutableFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Feeds input and drains both outputs until the child closes them.
void Exchange(int toChild, int fromOut, int fromErr, const ProcessOptions& options, ProcessResult& result)
{
    size_t written = 0;
    if (options.Input.empty()) {
        close(toChild);
        toChild = -1;
    }
    char chunk[4096];
    int readers[2] = {fromOut, fromErr};
    std::string* sinks[2] = {&result.Output, &result.Errors};
    while (readers[0] >= 0 || readers[1] >= 0) {
        pollfd fds[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {toChild, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (toChild >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(toChild, options.Input.data() + written, options.Input.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            if (n < 0 || written == options.Input.size()) {
                close(toChild);
                toChild = -1;
            }
        }
        for (int i = 0; i < 2; ++i) {
            if (readers[i] < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP)))
                continue;
            const ssize_t n = read(readers[i], chunk, sizeof chunk);
            if (n <= 0) {
                close(readers[i]);
                readers[i] = -1;
                continue;
            }
            const size_t room = options.OutputLimit - std::min(options.OutputLimit, sinks[i]->size());
            sinks[i]->append(chunk, std::min(static_cast<size_t>(n), room));
        }
    }
    if (toChild >= 0)
        close(toChild);
}

}  // namespace

std::string FindOnPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return IsExecutableFile(program) ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        start = end + 1;
    }
    return {};
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options)
{
    ProcessResult result;
    const std::string program = argv.empty() ? std::string() : FindOnPath(argv[0]);
    Pipe in, out, err;
    if (program.empty() || !in.Open() || !out.Open() || (options.CaptureErrors && !err.Open()))
        return result;

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& entry : options.Environment)
        env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.Ends[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.Ends[1], 1);
    if (options.CaptureErrors)
        posix_spawn_file_actions_adddup2(&actions, err.Ends[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!options.Directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.Directory.c_str());
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, args.data(),
                                    options.ReplaceEnvironment ? env.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    result.Started = true;

    in.Close(0);
    out.Close(1);
    err.Close(1);
    signal(SIGPIPE, SIG_IGN);
    Exchange(in.Ends[1], out.Ends[0], options.CaptureErrors ? err.Ends[0] : -1, options, result);
    in.Ends[1] = out.Ends[0] = err.Ends[0] = -1;  // closed by Exchange

    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void PrepareConsoleProcess()
{
    signal(SIGXFSZ, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
