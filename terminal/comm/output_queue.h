#pragma once
// The bounded output queue between the writers and the I/O thread.
//
// Writers on any thread append whole blocks, so blocks of two threads never mix. A writer
// waits for room at most `maxWait`; a block larger than the whole capacity is taken once the
// queue is empty, so no block fails only for its size. The I/O thread takes pieces to hand
// to the device; when it finds the queue empty it goes idle, and the next block wakes it
// through the function given to `open` (only then: a busy I/O thread comes back by itself).

#include <QByteArray>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace comm {

class OutputQueue {
public:
    OutputQueue(qsizetype capacity, std::chrono::milliseconds maxWait)
        : capacity_(capacity), maxWait_(maxWait) {}

    // Any thread. True when queued; false, with nothing queued, while the queue is closed.
    // Throws CommError "Output buffer is full..." when no room came within `maxWait`.
    bool write(const char *data, qsizetype size);

    // `wakeTaker` is called, under the queue's lock, when a block lands in an idle queue.
    void open(std::function<void()> wakeTaker);
    // Discards what is queued and refuses blocks until the next open; waiting writers
    // return false at once.
    void close();
    void clear();

    // I/O thread: up to `maxSize` bytes from the front; empty means idle until woken.
    QByteArray take(qsizetype maxSize);

    qsizetype size() const;

private:
    qsizetype queued() const { return data_.size() - head_; }
    void discardLocked();

    const qsizetype capacity_;
    const std::chrono::milliseconds maxWait_;
    mutable std::mutex mutex_;
    std::condition_variable roomMade_;
    QByteArray data_;
    qsizetype head_ = 0; // bytes at the front already taken
    int waitingWriters_ = 0;
    bool open_ = false;
    bool takerIdle_ = false;
    std::function<void()> wakeTaker_;
};

} // namespace comm
