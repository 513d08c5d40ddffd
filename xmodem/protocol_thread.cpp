#include "protocol_thread.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <utility>

#include "va_protocol.h"

using namespace xmodem;

TVaProtocolThread::TVaProtocolThread(TVaProtocol *owner)
    : buffer_(owner->BufferSize()), resumeRoom_(std::uint64_t(std::max(buffer_.capacity() / 4, 1))), owner_(owner) {}

TVaProtocolThread::~TVaProtocolThread() = default;

void TVaProtocolThread::Start() {
    thread_ = std::thread([this] { Run(); });
}

void TVaProtocolThread::RunHere() {
    inline_ = true;
    Run();
}

void TVaProtocolThread::Run() {
    Execute();
    if (inline_) {
        Finish();
        return;
    }
    // Posted before the end is marked, so that FinishNow, once it sees the mark, deletes an
    // object whose last event is already queued (and goes with it). Nothing touches the
    // object after the lock is released.
    std::lock_guard lock(handOverLock_);
    QMetaObject::invokeMethod(this, "ServeEnd", Qt::QueuedConnection);
    ended_ = true;
    handOverPosted_.notify_all();
}

void TVaProtocolThread::ServeEnd() {
    if (inPacketHandler_)
        endHeld_ = true;
    else
        Finish();
}

void TVaProtocolThread::Finish() {
    if (thread_.joinable())
        thread_.join();
    TVaProtocol *const owner = owner_;
    owner->ForgetWorker(this);
    delete this;
    // Last, since its handler may run an event loop of its own or start the next transfer.
    owner->WorkerTerminated();
}

// The worker starts out in its reset state (empty buffer, no errors, no abort) from its
// creation on the user-interface thread, so bytes delivered and an abort requested before
// this thread gets going are kept.
void TVaProtocolThread::Execute() {
    try {
        if (owner_->Mode() == TVaTransferMode::tmUpload)
            Upload();
        else
            Download();
    } catch (const TransferEnded &) {
    } catch (...) {
        // Anything else (a file layer's error) is a failure, never the success the code was
        // reset to.
        owner_->SetExitCode(UnexpectedError);
    }
    StopWorker();
}

// --- receiving ---

namespace {
// How long the line must stay silent before a rejected block is asked for again.
constexpr int kQuietMs = 250;
// How long a wait watches the buffer before it goes to sleep. A fast line answers within it,
// and the answer is then taken without a wake-up of the worker; a slow line costs no more
// than this once a wait.
constexpr auto kWatchBeforeSleep = std::chrono::microseconds(200);

std::int64_t steadyNow() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
} // namespace

qsizetype TVaProtocolThread::ReceiveRoom() {
    // The wish is stored before the room is read, and the worker's take before it reads the
    // wish (ReleaseHeldInput), all in one total order: a take that this reading misses sees
    // the wish.
    portWaitsForRoom_.store(true);
    const qsizetype room = qsizetype(std::uint64_t(buffer_.capacity()) - buffer_.waiting());
    if (room > 0)
        portWaitsForRoom_.store(false);
    return room;
}

void TVaProtocolThread::ReleaseHeldInput(std::uint64_t atLeast) {
    if (!portWaitsForRoom_.load())
        return;
    if (std::uint64_t(buffer_.capacity()) - buffer_.waiting() < atLeast)
        return;
    if (portWaitsForRoom_.exchange(false))
        owner_->ReceiveRoomFreed();
}

void TVaProtocolThread::DeliverData(const char *data, int count) {
    if (overflow_)
        return;
    if (!buffer_.append(data, count))
        overflow_ = true;
    lastArrival_ = steadyNow();
    // The worker's wait sets what it wants before it looks at the buffer, and the buffer's
    // count is set before `wanted_` is read here, so one of the two sees the other.
    if (overflow_ || buffer_.waiting() >= std::uint64_t(wanted_.load()))
        wakeUp_.signal();
}

QByteArray TVaProtocolThread::TakeUnread() {
    QByteArray unread(qsizetype(buffer_.waiting()), Qt::Uninitialized);
    unread.truncate(buffer_.takeUpTo(reinterpret_cast<unsigned char *>(unread.data()), int(unread.size())));
    return unread;
}

// False when the line stayed silent for `timeoutMs` with fewer than `count` bytes waiting and
// nothing else to return: no abort, no overflow, no loss of the port. Silence counts from the
// start of the wait or from the last delivery, whichever is later, as if each byte had been
// waited for on its own.
bool TVaProtocolThread::WaitForBytes(int count, int timeoutMs) {
    const auto mustReturn = [this, count] {
        return buffer_.waiting() >= std::uint64_t(count) || Aborting() || overflow_ || portLost_;
    };
    wanted_ = count;
    if (mustReturn())
        return true;
    const auto start = std::chrono::steady_clock::now();
    const auto timeout = std::chrono::milliseconds(timeoutMs);
    // Under RunHere nobody can deliver while the worker waits: there is nothing to watch for.
    using Duration = std::chrono::steady_clock::duration;
    const Duration watch = inline_ ? Duration::zero() : std::min<Duration>(kWatchBeforeSleep, timeout);
    while (std::chrono::steady_clock::now() - start < watch)
        if (mustReturn())
            return true;
    // A port that waits for room must not wait for this worker's sleep to end.
    ReleaseHeldInput(1);
    while (!mustReturn()) {
        wakeUp_.reset();
        // A delivery between the test above and the reset would otherwise wait a whole Timeout.
        if (mustReturn())
            break;
        const auto since = std::max(start, std::chrono::steady_clock::time_point(Duration(lastArrival_.load())));
        const auto left = since + timeout - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        wakeUp_.wait(std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    return true;
}

int TVaProtocolThread::ReadByte() {
    while (!WaitForByte(owner_->Timeout()))
        CountError(TimedOut);
    return TakeByte();
}

int TVaProtocolThread::ReadByteWithin(int timeoutMs) { return WaitForByte(timeoutMs) ? TakeByte() : TimedOutMark; }

int TVaProtocolThread::TakeByte() {
    if (overflow_)
        Fail(ReceiveOverflow);
    if (Aborting())
        return AbortMark;
    // What arrived before the device went away is still read: it may complete the transfer.
    if (buffer_.isEmpty())
        Fail(PortGone);
    const int byte = buffer_.take();
    TookBytes();
    return byte;
}

bool TVaProtocolThread::WaitInBlock(int count, int timeoutMs) {
    // Bytes that wait are bytes the buffer has no room for: a quarter of it at most is kept
    // waiting, so that a large delivery still finds the room it found when every byte woke the
    // worker.
    const int wanted = std::clamp(buffer_.capacity() / 4, 1, std::max(count, 1));
    return WaitForBytes(wanted, timeoutMs);
}

int TVaProtocolThread::TakeWaitingBytes(quint8 *into, int count) {
    if (Aborting() || overflow_)
        return 0;
    const int taken = buffer_.takeUpTo(into, count);
    TookBytes();
    return taken;
}

bool TVaProtocolThread::TakeWaitingBytesSeeing(quint8 byte) {
    bool seen = false;
    while (!buffer_.isEmpty())
        seen = buffer_.take() == byte || seen;
    TookBytes();
    return seen;
}

bool TVaProtocolThread::DiscardUntilQuiet(int watched) {
    const int quiet = std::clamp(owner_->Timeout(), 0, kQuietMs);
    // A line that never falls silent is not waited out for longer than one Timeout.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(owner_->Timeout(), 0));
    bool seen = false;
    do {
        while (!buffer_.isEmpty() && !Aborting() && !overflow_)
            seen = buffer_.take() == watched || seen;
        TookBytes();
        if (Aborting() || overflow_ || portLost_)
            return seen; // the next read ends the transfer
    } while (WaitForByte(quiet) && std::chrono::steady_clock::now() < giveUp);
    return seen;
}

// --- writing ---

void TVaProtocolThread::WriteData(const void *data, int count) {
    if (stopped_)
        return;
    const char *bytes = static_cast<const char *>(data);
    if (writeFailed_) {
        // The cancel after a failed write: one try, whatever comes of it.
        try {
            owner_->WriteBuf(bytes, count);
        } catch (const std::exception &) {
        }
        return;
    }
    if (portLost_)
        Fail(PortGone);
    try {
        // A closed port (or none) takes nothing and says nothing; a lost one ends above.
        owner_->WriteBuf(bytes, count);
    } catch (const std::exception &) {
        WriteFailed();
    }
}

// The port's queue stayed full (the line takes nothing, or the peer stopped reading): what
// is queued will not arrive in time, so it goes, and the cancel goes out first.
void TVaProtocolThread::WriteFailed() {
    writeFailed_ = true;
    owner_->DiscardOutput();
    Fail(PortWouldNotTake);
}

void TVaProtocolThread::WriteByte(quint8 byte) { WriteData(&byte, 1); }

// --- ending and errors ---

void TVaProtocolThread::Fail(xmodem::TransferCode code) {
    if (code != Success && code != PeerCancelled && code != PortGone && !portLost_)
        CancelTransfer();
    owner_->SetExitCode(code);
    throw TransferEnded{};
}

void TVaProtocolThread::CountError(xmodem::TransferCode code) {
    errorCount_ += 1;
    lastErrorCode_ = code;
    if (errorCount_ == owner_->MaxErrors())
        Fail(TooManyErrors);
    Synchronize(&TVaProtocolThread::DoError);
}

void TVaProtocolThread::DoError() {
    if (!stopped_)
        owner_->DoError(lastErrorCode_, errorCount_);
}

// --- the transfer file ---

void TVaProtocolThread::OpenForRead(const QString &name) {
    file_.setFileName(name);
    if (!file_.open(QIODevice::ReadOnly))
        Fail(CannotOpenFile);
}

void TVaProtocolThread::OpenForWrite(const QString &name) {
    file_.setFileName(name);
    // Unbuffered, so that a failing write is seen at the block that caused it.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        Fail(CannotCreateFile);
}

void TVaProtocolThread::CloseFile() {
    if (file_.isOpen())
        file_.close();
}

// At or past the end: a file cut short while it is sent ends where it now ends.
bool TVaProtocolThread::AtEndOfFile() const { return file_.pos() >= file_.size(); }

// --- state and control ---

void TVaProtocolThread::RequestAbort() {
    abort_ = true;
    wakeUp_.signal();
}

void TVaProtocolThread::PortLost() {
    portLost_ = true;
    wakeUp_.signal();
}

void TVaProtocolThread::StopWorker() {
    stopped_ = true;
    abort_ = true;
    wakeUp_.signal();
}

// --- hand-overs to the user-interface thread ---

void TVaProtocolThread::Synchronize(void (TVaProtocolThread::*call)()) {
    if (inline_) {
        (this->*call)();
        return;
    }
    std::unique_lock lock(handOverLock_);
    pendingCall_ = call;
    handOverPosted_.notify_all();
    // The thread object lives on the user-interface thread, so the call is served there.
    QMetaObject::invokeMethod(this, "ServeHandOver", Qt::QueuedConnection);
    handOverDone_.wait(lock, [this] { return pendingCall_ == nullptr; });
}

void TVaProtocolThread::ServeHandOver() {
    if (inPacketHandler_) {
        handOverHeld_ = true;
        return;
    }
    std::unique_lock lock(handOverLock_);
    if (pendingCall_)
        ServePending(lock);
}

void TVaProtocolThread::PostPacketEvent(int packet, int byteCount) {
    if (inline_) {
        DoPacketEvent(packet, byteCount);
        return;
    }
    std::lock_guard lock(packetLock_);
    const bool posted = pendingPacket_.has_value();
    pendingPacket_ = PacketEvent{packet, byteCount};
    // One posted call at a time, whatever the number of blocks it stands for.
    if (!posted)
        QMetaObject::invokeMethod(this, "ServePacketEvents", Qt::QueuedConnection);
}

std::optional<TVaProtocolThread::PacketEvent> TVaProtocolThread::TakePacketEvent() {
    std::lock_guard lock(packetLock_);
    return std::exchange(pendingPacket_, std::nullopt);
}

void TVaProtocolThread::ServePacketEvents() {
    // Called from a packet handler's own event loop: the handler's caller below takes the
    // pair once it has returned.
    if (inPacketHandler_)
        return;
    // A handler that destroys the component ends this object with it (FinishNow).
    const QPointer<TVaProtocolThread> alive(this);
    inPacketHandler_ = true;
    while (const std::optional<PacketEvent> event = TakePacketEvent()) {
        DoPacketEvent(event->packet, event->byteCount);
        if (!alive)
            return;
    }
    inPacketHandler_ = false;
    // What was held while the handler ran, in the order it came: a worker that waits in a
    // hand-over posts nothing after it, and the end comes after everything.
    if (std::exchange(handOverHeld_, false))
        ServeHandOver();
    else if (std::exchange(endHeld_, false))
        Finish();
}

void TVaProtocolThread::FinishNow() {
    {
        std::unique_lock lock(handOverLock_);
        for (;;) {
            handOverPosted_.wait(lock, [this] { return pendingCall_ != nullptr || ended_; });
            if (!pendingCall_)
                break;
            ServePending(lock);
        }
    }
    // Its queued Finish goes with it.
    Finish();
}

void TVaProtocolThread::ServePending(std::unique_lock<std::mutex> &lock) {
    const auto call = pendingCall_;
    lock.unlock();
    // Whatever the call does, the worker must not stay blocked.
    const auto release = qScopeGuard([&] {
        lock.lock();
        pendingCall_ = nullptr;
        handOverDone_.notify_all();
    });
    (this->*call)();
}
