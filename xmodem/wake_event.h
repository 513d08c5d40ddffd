#pragma once
// A manually reset event: once signalled it stays signalled, and every wait returns at once,
// until someone resets it.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace xmodem {

class WakeEvent {
public:
    void signal() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        changed_.notify_all();
    }

    void reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

    // True when the event was signalled, false when `timeout` passed first.
    bool wait(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return signalled_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace xmodem
