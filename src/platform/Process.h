// Child processes run from an argument vector, never through a shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
    std::string Input;                     // fed to the child's standard input
    std::string Directory;                 // the child's working directory, or ours
    bool ReplaceEnvironment = false;       // true: the child gets Environment alone
    std::vector<std::string> Environment;  // NAME=value entries
    bool CaptureErrors = false;            // false: the child's standard error is discarded
    size_t OutputLimit = 1 << 20;          // bytes kept of each output stream
};

struct ProcessResult {
    bool Started = false;
    int32_t ExitStatus = -1;  // exit status, or -1 when ended by a signal
    std::string Output;       // standard output
    std::string Errors;       // standard error, when captured
};

// Runs argv[0], looked up on PATH when it has no '/'.
ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// The full path of an executable found on PATH, or empty.
std::string FindOnPath(const std::string& program);

// True when the environment names a display (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay();

// Lets a write past a file-size limit fail with an error the program can
// report, instead of ending the process (SIGXFSZ); likewise a closed pipe.
void PrepareConsoleProcess();

}  // namespace platform
