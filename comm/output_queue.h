#pragma once
// The bounded output queue between the writers and the I/O thread.
//
// Writers on any thread append whole blocks, so blocks of two threads never mix. A writer
// waits for room as long as the I/O thread keeps taking bytes, and fails once `maxWait`
// passes with none taken; a block larger than the whole capacity is taken once the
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
    // Throws CommError "Output buffer is full..." when `maxWait` passed with no byte taken.
    bool write(const char *data, qsizetype size);

    // `wakeTaker` is called, under the queue's lock, when a block lands in an idle queue.
    void open(std::function<void()> wakeTaker);
    // A writer for blocks that find the queue empty and the device drained: they go to the
    // device at once, from the writer's own thread, without a turn of the I/O thread. What it
    // does not take is queued. Set by the I/O thread once the device is open; close drops it.
    void setDirectWriter(std::function<qint64(const char *, qint64)> writer);
    // I/O thread: the device has sent everything it was given.
    void deviceDrained();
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
    quint64 taken_ = 0; // bytes taken so far, so that a waiting writer sees the line move
    bool open_ = false;
    bool takerIdle_ = false;
    bool deviceIdle_ = true; // the device holds nothing of ours to send
    std::function<qint64(const char *, qint64)> directWriter_;
    std::function<void()> wakeTaker_;
};

} // namespace comm
