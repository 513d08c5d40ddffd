/*
 * Keeps bytes in a ring where a running count modulo the capacity gives the slot. Append copies in
 * before it stores its count, and the takers copy out before they store theirs. So neither side
 * touches a slot the other is still using.
 */
#include "receive_buffer.h"

#include <algorithm>
#include <cstring>

namespace xmodem {

ReceiveBuffer::ReceiveBuffer(int capacity) : bytes_(std::size_t(std::max(capacity, 0))) {}

bool ReceiveBuffer::append(const char *data, int count) {
    std::lock_guard lock(lock_);
    const std::uint64_t capacity = bytes_.size();
    const std::uint64_t end = appended_.load(std::memory_order_relaxed);
    const std::uint64_t waiting = end - taken_.load(std::memory_order_acquire);
    // A negative count turns into a huge unsigned one and is refused here.
    if (std::uint64_t(count) > capacity - waiting)
        return false;
    // Leaves before the modulo, which with a capacity of 0 would divide by zero.
    if (count == 0)
        return true;
    const std::size_t tail = std::size_t(end % capacity);
    // With capacity 8, end 14 and count 5, tail is 6: two bytes fill slots 6 and 7, three go to
    // the start.
    const std::size_t first = std::min(std::size_t(count), std::size_t(capacity) - tail);
    std::memcpy(bytes_.data() + tail, data, first);
    std::memcpy(bytes_.data(), data + first, std::size_t(count) - first);
    appended_.store(end + std::uint64_t(count));
    return true;
}

int ReceiveBuffer::take() {
    const std::uint64_t at = taken_.load(std::memory_order_relaxed);
    if (appended_.load(std::memory_order_acquire) == at)
        return -1;
    const int byte = bytes_[std::size_t(at % bytes_.size())];
    taken_.store(at + 1);
    return byte;
}

int ReceiveBuffer::takeUpTo(unsigned char *into, int count) {
    const std::uint64_t at = taken_.load(std::memory_order_relaxed);
    const std::uint64_t waiting = appended_.load(std::memory_order_acquire) - at;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(waiting, std::uint64_t(std::max(count, 0))));
    if (n == 0)
        return 0;
    // Something waits at this point, so the capacity is not 0.
    const std::size_t head = std::size_t(at % bytes_.size());
    const std::size_t first = std::min(n, bytes_.size() - head);
    std::memcpy(into, bytes_.data() + head, first);
    std::memcpy(into + first, bytes_.data(), n - first);
    taken_.store(at + n);
    return int(n);
}

int ReceiveBuffer::peek() const {
    const std::uint64_t at = taken_.load(std::memory_order_relaxed);
    if (appended_.load(std::memory_order_acquire) == at)
        return -1;
    return bytes_[std::size_t(at % bytes_.size())];
}

} // namespace xmodem
