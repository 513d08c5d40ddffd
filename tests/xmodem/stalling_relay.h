#pragma once
// A line that falls silent once: a thread that copies bytes both ways between two file
// descriptors (the master side of a pseudo-terminal and a device made by socat) and, once
// `stallAfter` bytes have gone from `a` to `b`, holds that direction back for `stall`. It
// keeps reading meanwhile and loses nothing: what came during the silence follows it at once.

#include <chrono>
#include <thread>

namespace xmtest {

class StallingRelay {
public:
    // Starts at once; neither descriptor is owned.
    StallingRelay(int a, int b, long long stallAfter, std::chrono::milliseconds stall);
    ~StallingRelay(); // stops the thread
    StallingRelay(const StallingRelay &) = delete;
    StallingRelay &operator=(const StallingRelay &) = delete;

private:
    void run(long long stallAfter, std::chrono::milliseconds stall);

    const int a_, b_;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace xmtest
