#include "protocol_thread.h"

#include <QScopeGuard>

#include "VaProtocol.h"

TVaProtocolThread::TVaProtocolThread(TVaProtocol *owner) : buffer_(owner->BufferSize()), owner_(owner) {}

TVaProtocolThread::~TVaProtocolThread() = default;

void TVaProtocolThread::Start() {
    thread_ = std::thread([this] { Run(); });
}

void TVaProtocolThread::Run() {
    Execute();
    Synchronize(&TVaProtocolThread::NotifyOwnerOfEnd);
    std::lock_guard lock(handOverLock_);
    ended_ = true;
    handOverPosted_.notify_all();
}

void TVaProtocolThread::Finish() {
    thread_.join();
    delete this;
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
        // Such as a port write that failed: the transfer ends with the code it had.
    }
    StopWorker();
}

void TVaProtocolThread::NotifyOwnerOfEnd() {
    // Queued from here rather than from the worker thread, so that the call is made and freed
    // on one thread, whenever the event loop gets to it.
    QMetaObject::invokeMethod(this, "Finish", Qt::QueuedConnection);
    owner_->WorkerTerminated();
}

// --- receiving ---

void TVaProtocolThread::DeliverData(const char *data, int count) {
    if (overflow_)
        return;
    if (!buffer_.append(data, count))
        overflow_ = true;
    wakeUp_.signal();
}

int TVaProtocolThread::ReadByte() {
    const auto mustReturn = [this] { return !buffer_.isEmpty() || Aborting() || overflow_; };
    while (!mustReturn()) {
        wakeUp_.reset();
        // A delivery between the test above and the reset would otherwise wait a whole Timeout.
        if (mustReturn())
            break;
        if (!wakeUp_.wait(owner_->Timeout()))
            CountError(-1, false);
    }
    if (overflow_) {
        CancelTransfer();
        Fail(-14);
    }
    if (Aborting())
        return AbortMark;
    return buffer_.take();
}

// --- writing ---

void TVaProtocolThread::WriteData(const void *data, int count) {
    if (!stopped_)
        owner_->WriteBuf(static_cast<const char *>(data), count);
}

void TVaProtocolThread::WriteByte(quint8 byte) { WriteData(&byte, 1); }

// --- ending and errors ---

void TVaProtocolThread::Fail(int code) {
    owner_->SetExitCode(code);
    throw TransferEnded{};
}

void TVaProtocolThread::CountError(int code, bool cancelAtLimit) {
    errorCount_ += 1;
    lastErrorCode_ = code;
    if (errorCount_ == owner_->MaxErrors()) {
        if (cancelAtLimit)
            CancelTransfer();
        Fail(-9);
    }
    Synchronize(&TVaProtocolThread::DoError);
}

void TVaProtocolThread::DoError() {
    if (!stopped_)
        owner_->DoError(lastErrorCode_, errorCount_);
}

// --- the transfer file ---

void TVaProtocolThread::OpenForRead(const QString &name) {
    file_.setFileName(name);
    if (!file_.open(QIODevice::ReadOnly)) {
        CancelTransfer();
        Fail(-12);
    }
}

void TVaProtocolThread::OpenForWrite(const QString &name) {
    file_.setFileName(name);
    // Unbuffered, so that a failing write is seen at the block that caused it.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        CancelTransfer();
        Fail(-11);
    }
}

void TVaProtocolThread::CloseFile() {
    if (file_.isOpen())
        file_.close();
}

bool TVaProtocolThread::AtEndOfFile() const { return file_.pos() == file_.size(); }

// --- state and control ---

void TVaProtocolThread::RequestAbort() {
    abort_ = true;
    wakeUp_.signal();
}

void TVaProtocolThread::StopWorker() {
    stopped_ = true;
    abort_ = true;
    wakeUp_.signal();
}

// --- hand-overs to the user-interface thread ---

void TVaProtocolThread::Synchronize(void (TVaProtocolThread::*call)()) {
    std::unique_lock lock(handOverLock_);
    pendingCall_ = call;
    handOverPosted_.notify_all();
    // The thread object lives on the user-interface thread, so the call is served there.
    QMetaObject::invokeMethod(this, "ServeHandOver", Qt::QueuedConnection);
    handOverDone_.wait(lock, [this] { return pendingCall_ == nullptr; });
}

void TVaProtocolThread::ServeHandOver() {
    std::unique_lock lock(handOverLock_);
    if (pendingCall_)
        ServePending(lock);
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
