#include "comm_io_session.h"

namespace comm {

namespace {
// What the device is given at a time; the output queue stays the one that fills, so its
// capacity and its time-out are what writers see.
constexpr qint64 kDeviceWriteChunk = 65536;
// How long the driver is watched for more after a batch, and at most in one go.
constexpr std::chrono::microseconds kWatchQuiet{300};
constexpr std::chrono::microseconds kWatchTotal{2000};
// A line is fast while its batches come at most this far apart.
constexpr std::chrono::microseconds kFastLineGap{1000};
} // namespace

CommIoSession::CommIoSession(DeviceFactory makeDevice, InputBuffer &input, OutputQueue &output,
                             DirectReceivers &direct, std::function<void()> notifyUi)
    : makeDevice_(std::move(makeDevice)), input_(input), output_(output), direct_(direct),
      notifyUi_(std::move(notifyUi)),
      readChunk_(size_t(kReadBufferSize)) {}

CommIoSession::~CommIoSession() {
    close();
}

void CommIoSession::call(const std::function<void()> &work) {
    std::unique_lock lock(callMutex_);
    pendingCall_ = &work;
    QMetaObject::invokeMethod(this, "runPendingCall", Qt::QueuedConnection);
    callDone_.wait(lock, [this] { return pendingCall_ == nullptr; });
}

void CommIoSession::runPendingCall() {
    std::lock_guard lock(callMutex_);
    (*pendingCall_)();
    pendingCall_ = nullptr;
    callDone_.notify_all();
}

// The device is made here so that it is born on the I/O thread, as QSerialPort must be.
OpenStatus CommIoSession::open(const QString &path, const LineSettings &settings) {
    device_ = makeDevice_();
    OpenStatus status = device_->open(path, *this);
    if (status.outcome != OpenStatus::Opened) {
        device_.reset();
        return status;
    }
    int error = device_->applySettings(settings);
    if (error == 0)
        error = device_->setDtr(false);
    if (error == 0)
        error = device_->setRts(true);
    if (error != 0) {
        device_->close();
        device_.reset();
        return {OpenStatus::SettingsRefused, error};
    }
    setDirectReader(device_->anyThreadCtsReader());
    output_.setDirectWriter(device_->anyThreadWriter());
    return status;
}

void CommIoSession::setDirectReader(std::function<int(bool &)> reader) {
    std::lock_guard lock(directMutex_);
    directCts_ = std::move(reader);
}

int CommIoSession::applySettings(const LineSettings &settings) {
    return failed_ ? 0 : device_->applySettings(settings);
}

int CommIoSession::setDtr(bool on) {
    return failed_ ? 0 : device_->setDtr(on);
}

int CommIoSession::setRts(bool on) {
    return failed_ ? 0 : device_->setRts(on);
}

int CommIoSession::readCts(bool &on) {
    on = false;
    return failed_ ? 0 : device_->readCts(on);
}

bool CommIoSession::readCtsDirect(bool &on, int &error) {
    std::lock_guard lock(directMutex_);
    if (!directCts_)
        return false;
    error = directCts_(on);
    return true;
}

int CommIoSession::purge(bool output) {
    if (failed_)
        return 0;
    const int error = device_->purge(output);
    input_.discard();
    pumpReads();
    pumpWrites();
    return error;
}

void CommIoSession::close() {
    if (!device_)
        return;
    setDirectReader({});
    output_.setDirectWriter({});
    failed_ ? device_->release() : device_->close();
    device_.reset();
}

void CommIoSession::setDirectReceivers(bool direct, const QList<TVaCommComponent *> &active) {
    direct_.set(direct, active);
    bool resume = heldBack_; // whoever takes the batches now, they may have room
    if (direct_.active()) {
        bool paused = false;
        const QByteArray waiting = input_.takeAll(paused);
        // Taken from the device before the components were its receivers, so not held back: it
        // goes whole, room or not.
        if (!waiting.isEmpty())
            direct_.deliver(waiting.constData(), waiting.size());
        resume = resume || paused;
    }
    if (resume)
        pumpReads();
}

void CommIoSession::pumpReads() {
    heldBack_ = false;
    while (device_ && !failed_) {
        // Batches for components go to them at once; the input buffer only stands for the
        // user-interface thread's share.
        const bool direct = direct_.active();
        const qsizetype room = direct ? direct_.room() : input_.room();
        if (room == 0) {
            // The components say when they have room again; until then the bytes stay in the
            // device (which stops reading once its own buffer is full) and its driver.
            heldBack_ = direct;
            if (direct || input_.pauseWhenFull())
                return;
            continue;
        }
        const qint64 n = device_->read(readChunk_.data(), std::min<qint64>(room, qint64(readChunk_.size())));
        if (n <= 0)
            return;
        if (direct_.deliver(readChunk_.data(), n))
            continue;
        if (input_.append(readChunk_.data(), n))
            notifyUi_();
    }
}

void CommIoSession::roomMade() {
    QMetaObject::invokeMethod(this, "pumpReads", Qt::QueuedConnection);
}

void CommIoSession::deviceReadyRead() {
    pumpReads();
    if (watching_ || heldBack_ || !direct_.active())
        return;
    // Only a line whose batches follow each other closely is watched: on a slower one (a
    // real serial line, whose adapter hands on bytes every millisecond or so) the watch would
    // find nothing and only burn time.
    const Clock::time_point now = Clock::now();
    const bool fastLine = now - lastBatch_ < kFastLineGap;
    lastBatch_ = now;
    if (fastLine)
        watchForAnswer();
}

// While a component takes the batches on any thread (an XModem transfer), the next batch is
// mostly the peer's answer to what the component has just sent, a round trip away. Watching
// the driver for it spares this thread the wake-up from its event loop, a good part of a fast
// line's round trip. The watch is bounded, so queued calls still get their turn.
void CommIoSession::watchForAnswer() {
    watching_ = true;
    const Clock::time_point end = Clock::now() + kWatchTotal;
    while (device_ && !failed_ && !heldBack_ && direct_.active()) {
        const Clock::time_point now = Clock::now();
        // Bytes for the device are the event loop's to hand over.
        if (now - lastBatch_ >= kWatchQuiet || now >= end || writesQueued_.load(std::memory_order_relaxed) ||
            device_->bytesToWrite() > 0)
            break;
        const CommDevice::InputCheck check = device_->takeArrivedInput();
        if (check == CommDevice::InputCheck::Stop)
            break;
        if (check == CommDevice::InputCheck::Taken) {
            pumpReads();
            lastBatch_ = Clock::now();
        }
    }
    watching_ = false;
}

void CommIoSession::writesQueued() {
    writesQueued_.store(true, std::memory_order_relaxed);
    QMetaObject::invokeMethod(this, "pumpWrites", Qt::QueuedConnection);
}

void CommIoSession::pumpWrites() {
    writesQueued_.store(false, std::memory_order_relaxed);
    if (!device_ || failed_)
        return;
    for (qint64 pending = device_->bytesToWrite(); pending < kDeviceWriteChunk; pending = device_->bytesToWrite()) {
        const QByteArray piece = output_.take(kDeviceWriteChunk - pending);
        if (piece.isEmpty()) {
            if (pending == 0)
                output_.deviceDrained();
            return;
        }
        device_->write(piece.constData(), piece.size());
    }
}

void CommIoSession::deviceFailed(int error) {
    setDirectReader({});
    failed_ = true;
    output_.close();
    if (input_.fail(error))
        notifyUi_();
    // Not from inside the device's own error report: let it return first.
    QMetaObject::invokeMethod(this, "releaseFailedDevice", Qt::QueuedConnection);
}

void CommIoSession::releaseFailedDevice() {
    close();
}

} // namespace comm
