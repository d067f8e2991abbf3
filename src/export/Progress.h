// A progress bar on stderr, drawn only when stderr is a terminal.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace rip {

class Progress {
public:
    explicit Progress(int total);
    ~Progress();
    void Done();                           // one more state finished
    void Report(const std::string& line);  // an error line, printed above the bar
private:
    void Draw();
    std::mutex lock_;
    int total_, done_ = 0;
    bool shown_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace rip
