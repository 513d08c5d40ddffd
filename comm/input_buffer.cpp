/*
 * Hands received bytes from one thread to another under a single mutex; the flags for a pending
 * notice and for paused reading change under the same lock as the bytes, so neither side acts on a
 * stale state.
 */
#include "input_buffer.h"

#include <algorithm>

namespace comm {

qsizetype InputBuffer::room() const {
    std::lock_guard lock(mutex_);
    // Bytes put back may take the buffer past its capacity for a moment.
    return std::max<qsizetype>(0, capacity_ - data_.size());
}

bool InputBuffer::append(const char *data, qsizetype size) {
    std::lock_guard lock(mutex_);
    data_.append(data, size);
    return requestNotice();
}

// Test and flag share one lock, so a takeAll either empties the buffer before the test or finds
// paused_ set and reports it.
bool InputBuffer::pauseWhenFull() {
    std::lock_guard lock(mutex_);
    paused_ = data_.size() >= capacity_;
    return paused_;
}

bool InputBuffer::fail(int error) {
    std::lock_guard lock(mutex_);
    failure_ = error;
    return requestNotice();
}

InputBuffer::Notice InputBuffer::acknowledge() {
    std::lock_guard lock(mutex_);
    noticePending_ = false;
    Notice notice{data_.size(), failure_};
    failure_ = 0;
    return notice;
}

QByteArray InputBuffer::takeAll(bool &resumeReading) {
    std::lock_guard lock(mutex_);
    QByteArray taken;
    taken.swap(data_);
    resumeReading = paused_;
    paused_ = false;
    return taken;
}

bool InputBuffer::putBack(const QByteArray &data) {
    std::lock_guard lock(mutex_);
    data_.prepend(data);
    return requestNotice();
}

// noticePending_ stays as it is: a notice already posted still arrives, and its acknowledge then
// finds nothing waiting and clears the flag.
void InputBuffer::discard() {
    std::lock_guard lock(mutex_);
    data_.clear();
    paused_ = false;
    failure_ = 0;
}

bool InputBuffer::requestNotice() {
    const bool post = !noticePending_;
    noticePending_ = true;
    return post;
}

} // namespace comm
