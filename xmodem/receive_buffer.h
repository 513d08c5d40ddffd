#pragma once
// The worker's receive buffer: a fixed capacity, bytes appended at the end by the
// user-interface thread and taken from the front by the worker, under the buffer's lock.
//
// It is a ring, so taking a byte moves nothing. Only the worker takes bytes, so the worker may
// look at the first byte and test for emptiness without the lock: the user-interface thread
// never writes a byte that is waiting.

#include <atomic>
#include <mutex>
#include <vector>

namespace xmodem {

class ReceiveBuffer {
public:
    explicit ReceiveBuffer(int capacity);

    // Appends all `count` bytes, or none when they do not fit beside the waiting ones.
    bool append(const char *data, int count);

    // Worker only. -1 when nothing waits.
    int take();
    int peek() const;
    bool isEmpty() const { return fill_.load(std::memory_order_acquire) == 0; }

private:
    std::vector<unsigned char> bytes_;
    int head_ = 0; // changed by the worker only, under the lock
    std::atomic<int> fill_{0};
    std::mutex lock_;
};

} // namespace xmodem
