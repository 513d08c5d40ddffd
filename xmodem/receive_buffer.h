#pragma once
// The worker's receive buffer: a fixed capacity, bytes appended at the end by the port's
// threads and taken from the front by the worker.
//
// A ring with two running counts, bytes ever appended and bytes ever taken. Appending is
// under the buffer's lock (deliveries may come from more than one thread); taking is the
// worker's alone and needs no lock: it only reads the appended count and moves its own.
// The appended count is stored and read in one total order with the worker's wish
// (protocol_thread.h), so that a delivery and a wait that meet never both miss each other;
// the taken count likewise with the port's wish for room.

#include <atomic>
#include <cstdint>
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
    // Worker only: up to `count` waiting bytes into `into`; how many.
    int takeUpTo(unsigned char *into, int count);
    int peek() const;
    bool isEmpty() const {
        return appended_.load(std::memory_order_acquire) == taken_.load(std::memory_order_relaxed);
    }
    int capacity() const { return int(bytes_.size()); }
    // Any thread: bytes waiting now.
    std::uint64_t waiting() const { return appended_.load() - taken_.load(); }

private:
    std::vector<unsigned char> bytes_;
    std::atomic<std::uint64_t> appended_{0}; // written under the lock
    std::atomic<std::uint64_t> taken_{0};    // written by the worker only
    std::mutex lock_;
};

} // namespace xmodem
