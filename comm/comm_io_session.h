#pragma once
// One open session of the port object on its I/O thread: the device, the read pump that
// fills the input buffer and the write pump that feeds the device from the output queue.
//
// Everything here runs on the I/O thread. The user-interface thread runs the operations
// there through `call`, which waits for them; other threads reach the pumps only through
// queued calls (the output queue's wake-up, the input buffer's resume, a component's room).
//
// Between threads only plain queued calls without data travel through Qt's event queue;
// what they act on passes under our own locks (this call gate, the two buffers). Qt's own
// locks are invisible to ThreadSanitizer, ours are not, so the checker sees every hand-over.

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "comm_device.h"
#include "direct_receivers.h"
#include "input_buffer.h"
#include "output_queue.h"

namespace comm {

class CommIoSession final : public QObject, private CommDeviceListener {
    Q_OBJECT
public:
    CommIoSession(DeviceFactory makeDevice, InputBuffer &input, OutputQueue &output, DirectReceivers &direct,
                  std::function<void()> notifyUi);
    ~CommIoSession() override;

    // User-interface thread: runs `work` on the I/O thread and returns when it is done.
    void call(const std::function<void()> &work);

    OpenStatus open(const QString &path, const LineSettings &settings);
    int applySettings(const LineSettings &settings);
    int setDtr(bool on);
    int setRts(bool on);
    int readCts(bool &on);
    // Any thread: CTS through the device's direct reader; false when there is none now
    // (closed, failed, or a device without one), and `call` with readCts must serve.
    bool readCtsDirect(bool &on, int &error);
    int purge(bool output);
    // I/O thread: who gets the batches from now on; what waits in the input buffer goes to
    // them first when they are served directly.
    void setDirectReceivers(bool direct, const QList<TVaCommComponent *> &active);
    void close();

    Q_INVOKABLE void pumpReads();
    Q_INVOKABLE void pumpWrites();
    // Any thread: bytes landed in the idle output queue; the pump runs on the I/O thread.
    void writesQueued();
    // Any thread: a component that had no room has some again; the read pump runs.
    void roomMade();

private:
    Q_INVOKABLE void runPendingCall();
    Q_INVOKABLE void releaseFailedDevice();
    void deviceReadyRead() override;
    void watchForAnswer();
    void deviceBytesWritten() override { pumpWrites(); }
    void deviceFailed(int error) override;
    void setDirectReader(std::function<int(bool &)> reader);

    const DeviceFactory makeDevice_;
    std::unique_ptr<CommDevice> device_; // from open to close
    InputBuffer &input_;
    OutputQueue &output_;
    DirectReceivers &direct_;
    const std::function<void()> notifyUi_;
    std::vector<char> readChunk_;
    bool failed_ = false;
    // The components taking the batches had no room: reading waits for roomMade, and the
    // device and its driver hold what comes meanwhile.
    bool heldBack_ = false;
    using Clock = std::chrono::steady_clock;
    bool watching_ = false;         // in watchForAnswer
    std::atomic<bool> writesQueued_{false}; // a pump of the output queue is due
    Clock::time_point lastBatch_{}; // when the last batch came, for telling a fast line

    std::mutex directMutex_; // guards the direct reader against the device's release
    std::function<int(bool &)> directCts_;

    std::mutex callMutex_;
    std::condition_variable callDone_;
    const std::function<void()> *pendingCall_ = nullptr;
};

} // namespace comm
