/*
 * Passes blocks from writers to the one thread that feeds the device, all under one mutex. A block
 * goes straight to the device when nothing is ahead of it; otherwise it is appended, and take cuts
 * pieces off the front by moving head_. Each take also advances taken_, by which a waiting writer
 * tells a slow line from a stuck one.
 */
#include "output_queue.h"

#include "comm_error.h"

namespace comm {

bool OutputQueue::write(const char *data, qsizetype size) {
    std::unique_lock lock(mutex_);
    const auto admitted = [&] { return !open_ || queued() + size <= capacity_ || queued() == 0; };
    if (!admitted()) {
        // The wait is for a queue that stays full: while the line takes bytes (a slow line,
        // a large block) the writer waits on, paced by the line.
        ++waitingWriters_;
        // Each round allows a fresh maxWait_. With capacity 100, 90 queued and a block of 50, a
        // take of 20 leaves 70: still no room, but taken_ moved, so another round starts. A round
        // without any change ends the loop.
        for (bool moving = true; moving && !admitted();) {
            const quint64 before = taken_;
            moving = roomMade_.wait_for(lock, maxWait_, [&] { return admitted() || taken_ != before; });
        }
        --waitingWriters_;
        if (!admitted())
            throw CommError(QStringLiteral("Output buffer is full. Please check comm status."));
    }
    if (!open_)
        return false;
    // All three conditions keep the order of bytes: anything still queued, or taken but not yet
    // sent by the device, must go out before this block.
    if (directWriter_ && deviceIdle_ && queued() == 0) {
        const qint64 taken = directWriter_(data, size);
        data += taken;
        size -= taken;
        if (size == 0)
            return true;
    }
    // Taken bytes are dropped only once they make up half the buffer, so a shift never moves more
    // bytes than it frees: with 100 held and 60 taken, 40 move.
    if (head_ > 0 && head_ >= data_.size() / 2) {
        data_.remove(0, head_);
        head_ = 0;
    }
    data_.append(data, size);
    // Clearing the flag here makes one wake-up serve all blocks that arrive until take finds the
    // queue empty again.
    if (takerIdle_) {
        takerIdle_ = false;
        wakeTaker_();
    }
    return true;
}

void OutputQueue::open(std::function<void()> wakeTaker) {
    std::lock_guard lock(mutex_);
    discardLocked();
    open_ = true;
    takerIdle_ = true;
    wakeTaker_ = std::move(wakeTaker);
}

void OutputQueue::close() {
    std::lock_guard lock(mutex_);
    discardLocked();
    open_ = false;
    wakeTaker_ = nullptr;
    directWriter_ = nullptr;
    deviceIdle_ = true;
}

void OutputQueue::setDirectWriter(std::function<qint64(const char *, qint64)> writer) {
    std::lock_guard lock(mutex_);
    directWriter_ = std::move(writer);
}

void OutputQueue::deviceDrained() {
    std::lock_guard lock(mutex_);
    deviceIdle_ = true;
}

void OutputQueue::clear() {
    std::lock_guard lock(mutex_);
    discardLocked();
}

QByteArray OutputQueue::take(qsizetype maxSize) {
    std::lock_guard lock(mutex_);
    const qsizetype n = std::min(maxSize, queued());
    if (n == 0) {
        takerIdle_ = true;
        return {};
    }
    // A copy of its own: a piece sharing the queue's buffer would tie the two threads to one
    // reference count.
    QByteArray piece(data_.constData() + head_, n);
    deviceIdle_ = false;
    head_ += n;
    taken_ += quint64(n);
    if (head_ == data_.size()) {
        data_.clear();
        head_ = 0;
    }
    if (waitingWriters_ > 0)
        roomMade_.notify_all();
    return piece;
}

qsizetype OutputQueue::size() const {
    std::lock_guard lock(mutex_);
    return queued();
}

void OutputQueue::discardLocked() {
    data_.clear();
    head_ = 0;
    // An emptied queue admits a block of any size, so waiting writers must look again.
    if (waitingWriters_ > 0)
        roomMade_.notify_all();
}

} // namespace comm
