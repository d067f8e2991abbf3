// Helpers shared by the tests: scratch folders and runs of the program.
#pragma once

#include "platform/Process.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// A fresh folder, removed with everything in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        static std::atomic<int> counter{0};
        std::random_device seed;
        Path = std::filesystem::temp_directory_path() /
               ("vistrel-test-" + std::to_string(seed()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(Path);
    }
    ~TempDir()
    {
        std::error_code error;
        std::filesystem::permissions(Path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(Path, error);
    }
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    std::filesystem::path Path;
};

inline std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The environment of the test less the names in drop, plus extra entries.
inline std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& drop,
                                                   const std::vector<std::string>& extra = {})
{
    extern char** environ;
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string item = *entry;
        bool dropped = false;
        for (const std::string& name : drop)
            dropped = dropped || item.rfind(name + "=", 0) == 0;
        for (const std::string& entry : extra)  // an extra entry replaces one of the same name
            dropped = dropped || item.rfind(entry.substr(0, entry.find('=') + 1), 0) == 0;
        if (!dropped)
            env.push_back(item);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs the built program in directory with no display.
inline platform::ProcessResult RunVistrel(const std::vector<std::string>& args, const std::string& directory,
                                          const std::string& input = {}, const std::vector<std::string>& extraEnv = {})
{
    std::vector<std::string> argv = {VISTREL_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ProcessOptions options;
    options.Input = input;
    options.Directory = directory;
    options.ReplaceEnvironment = true;
    options.Environment = EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY"}, extraEnv);
    options.CaptureErrors = true;
    options.OutputLimit = 1 << 24;
    return platform::RunProcess(argv, options);
}
