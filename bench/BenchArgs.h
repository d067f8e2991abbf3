// The benchmarks' own options, taken out of the command line before Google
// Benchmark reads the rest (its --benchmark_* flags keep working).
#pragma once

#include <cstring>
#include <optional>
#include <string>

// Takes "--name VALUE" or "--name=VALUE" out of argv and gives VALUE, or
// nullopt when the option is not there. A "--name" with nothing after it
// gives "" (a missing value, for the caller to refuse).
inline std::optional<std::string> TakeOption(int& argc, char** argv, const char* name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strncmp(arg, name, length) != 0 || (arg[length] != '\0' && arg[length] != '='))
            continue;
        const bool joined = arg[length] == '=';
        const bool last = !joined && i + 1 >= argc;
        std::string value = joined ? std::string(arg + length + 1) : last ? std::string() : std::string(argv[i + 1]);
        const int taken = joined || last ? 1 : 2;
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken];  // argv[argc] is the null at its end
        argc -= taken;
        return value;
    }
    return std::nullopt;
}
