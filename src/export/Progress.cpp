#include "export/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace rip {

Progress::Progress(int total) : total_(total), shown_(total > 1 && isatty(2) == 1) {}

Progress::~Progress()
{
    if (shown_ && done_ > 0)
        std::fputs("\n", stderr);
}

void Progress::Done()
{
    std::lock_guard<std::mutex> guard(lock_);
    ++done_;
    Draw();
}

void Progress::Report(const std::string& line)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (shown_)
        std::fputs("\r\033[K", stderr);  // clear the bar's line
    std::fputs(line.c_str(), stderr);
    Draw();
}

void Progress::Draw()
{
    if (!shown_)
        return;
    constexpr int Width = 30;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const int filled = total_ ? done_ * Width / total_ : Width;
    std::fprintf(stderr, "\r[%s%s] %d/%d  %.1f states/s", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(Width - filled), '.').c_str(), done_, total_,
                 seconds > 0 ? done_ / seconds : 0.0);
    std::fflush(stderr);
}

}  // namespace rip
