// libFuzzer flags every target runs with unless the command line sets them.
// -entropic_scale_per_exec_time=1: inputs are picked for mutation less often
// the longer they take. Seeded with whole save states, a few inputs (a gzip
// member inflating to tens of MiB, a frame drawn in full) take a hundred
// times as long as the rest and would otherwise take most of the time.
#include <cstring>
#include <vector>

namespace {

char ScalePerExecTime[] = "-entropic_scale_per_exec_time=1";

bool Given(const std::vector<char*>& args, const char* flag)
{
    const size_t name = std::strchr(flag, '=') - flag + 1;
    for (const char* arg : args)
        if (arg && std::strncmp(arg, flag, name) == 0)
            return true;
    return false;
}

}  // namespace

// Called by libFuzzer before it reads its flags.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    if (!Given(args, ScalePerExecTime))
        args.insert(args.begin() + (args.empty() ? 0 : 1), ScalePerExecTime);
    *argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    *argv = args.data();
    return 0;
}
