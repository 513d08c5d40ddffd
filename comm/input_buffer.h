#pragma once
// Received bytes on their way from the I/O thread to the user-interface thread.
//
// The I/O thread appends; the user-interface thread takes everything at once. At most one
// notification is pending: `append` asks for one only when none is outstanding, and the
// user-interface thread withdraws it (`acknowledge`) before it looks at the bytes, so bytes
// that come later ask for the next one. When the buffer is full the I/O thread pauses
// reading; the next `takeAll` tells the user-interface thread to wake it again.

#include <QByteArray>
#include <mutex>

namespace comm {

class InputBuffer {
public:
    explicit InputBuffer(qsizetype capacity) : capacity_(capacity) {}

    // I/O thread. `append` and `fail` return true when a notification must be posted.
    qsizetype room() const;
    bool append(const char *data, qsizetype size);
    bool pauseWhenFull(); // true: full, so reading is paused until the next takeAll
    bool fail(int error);

    // User-interface thread.
    struct Notice {
        qsizetype waiting = 0;
        int failure = 0; // errno of a read failure not reported before, or 0
    };
    Notice acknowledge();
    QByteArray takeAll(bool &resumeReading);
    // Bytes a component took but leaves unread go back in front of what waits; true when a
    // notification must be posted.
    bool putBack(const QByteArray &data);
    void discard(); // also by the I/O thread while the other side waits for it

private:
    bool requestNotice();

    const qsizetype capacity_;
    mutable std::mutex mutex_;
    QByteArray data_;
    bool noticePending_ = false;
    bool paused_ = false;
    int failure_ = 0;
};

} // namespace comm
