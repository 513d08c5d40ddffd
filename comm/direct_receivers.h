#pragma once
// The attached components that take received data on any thread, as the I/O thread sees
// them. While every attached component does so (the XModem engine), the I/O thread hands
// each batch straight to the active ones, sparing the batch a trip through the
// user-interface thread; otherwise all data take that trip, as for the terminal.
//
// The user-interface thread changes the set (attach, detach, active flag) only through the
// I/O thread (the port's session), so that the switch falls between two batches and no
// batch overtakes one already waiting for the user-interface thread.

#include <QList>
#include <QtGlobal>
#include <atomic>
#include <mutex>

class TVaCommComponent;

namespace comm {

class DirectReceivers {
public:
    // I/O thread: true when the batch went to the active components, false when it must take
    // the usual way.
    bool deliver(const char *data, qsizetype size);
    // I/O thread, while active: the bytes every active component has room for now; 0 means
    // the full ones will each ask for more (TVaCommComponent::ReceiveRoom).
    qsizetype room();

    // Any thread: whether batches go to components now (without the lock: it is asked
    // again and again while the I/O thread watches the line).
    bool active() const { return activeNow_.load(std::memory_order_relaxed); }

    // Replaces the set: `direct` false means some attached component takes data on the
    // user-interface thread only. Waits for a delivery in progress.
    void set(bool direct, const QList<TVaCommComponent *> &active);

private:
    std::mutex mutex_;
    QList<TVaCommComponent *> active_;
    std::atomic<bool> activeNow_{false}; // direct, and some component active; set under the lock
};

} // namespace comm
