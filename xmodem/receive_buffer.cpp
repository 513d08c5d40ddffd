#include "receive_buffer.h"

#include <algorithm>
#include <cstring>

namespace xmodem {

ReceiveBuffer::ReceiveBuffer(int capacity) : bytes_(std::size_t(std::max(capacity, 0))) {}

bool ReceiveBuffer::append(const char *data, int count) {
    std::lock_guard lock(lock_);
    const int capacity = int(bytes_.size());
    const int fill = fill_.load(std::memory_order_relaxed);
    if (count > capacity - fill)
        return false;
    if (count == 0)
        return true;
    const int tail = (head_ + fill) % capacity;
    const int first = std::min(count, capacity - tail);
    std::memcpy(bytes_.data() + tail, data, std::size_t(first));
    std::memcpy(bytes_.data(), data + first, std::size_t(count - first));
    fill_.store(fill + count, std::memory_order_release);
    return true;
}

int ReceiveBuffer::take() {
    std::lock_guard lock(lock_);
    const int fill = fill_.load(std::memory_order_relaxed);
    if (fill == 0)
        return -1;
    const int byte = bytes_[std::size_t(head_)];
    head_ = (head_ + 1) % int(bytes_.size());
    fill_.store(fill - 1, std::memory_order_release);
    return byte;
}

int ReceiveBuffer::peek() const {
    return isEmpty() ? -1 : bytes_[std::size_t(head_)];
}

} // namespace xmodem
