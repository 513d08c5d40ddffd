#include "va_protocol.h"

#include <stdexcept>

#include "protocol_thread.h"
#include "va_comm.h"

TVaProtocol::TVaProtocol(QObject *parent) : QObject(parent) {
    // Data reach the component only while a transfer runs.
    SetActive(false);
}

TVaProtocol::~TVaProtocol() = default;

void TVaProtocol::ReceiveData(const char *data, int count) {
    std::lock_guard lock(deliveryMutex_);
    if (count <= 0)
        return;
    if (worker_)
        worker_->DeliverData(data, count);
    else
        afterEnd_.append(data, count); // the worker has gone, the port still delivers here
}

qsizetype TVaProtocol::ReceiveRoom() {
    std::lock_guard lock(deliveryMutex_);
    return worker_ ? worker_->ReceiveRoom() : TVaCommComponent::ReceiveRoom();
}

void TVaProtocol::ForgetWorker(TVaProtocolThread *worker) {
    std::lock_guard lock(deliveryMutex_);
    if (worker_ == worker) {
        afterEnd_ = worker->TakeUnread();
        worker_ = nullptr;
    }
}

void TVaProtocol::CommEvent(unsigned) {}

void TVaProtocol::CheckIdle() const {
    if (worker_)
        throw std::runtime_error("Transfer already in progress...");
}

void TVaProtocol::PrepareTransfer() {
    exitCode_ = 0;
    Purge();
}

void TVaProtocol::BeginTransfer() {
    CheckIdle();
    PrepareTransfer();
    TVaProtocolThread *const worker = CreateWorker();
    {
        std::lock_guard lock(deliveryMutex_);
        worker_ = worker;
    }
    // Active once the worker is there: from now on the I/O thread hands it every byte.
    SetActive(true);
    if (Comm() && Comm()->DeviceLost())
        worker_->PortLost();
    DoTransferStart();
}

void TVaProtocol::StartTransfer() {
    BeginTransfer();
    worker_->Start();
}

void TVaProtocol::RunTransferHere() {
    BeginTransfer();
    worker_->RunHere();
}

void TVaProtocol::PortLost() {
    if (worker_)
        worker_->PortLost();
}

void TVaProtocol::AbortTransfer() {
    if (worker_)
        worker_->RequestAbort();
}

int TVaProtocol::ErrorCode() const { return worker_ ? worker_->LastErrorCode() : 0; }

int TVaProtocol::ErrorCount() const { return worker_ ? worker_->ErrorCount() : 0; }

void TVaProtocol::DoTransferStart() { emit OnTransferStart(this); }

void TVaProtocol::DoTransferEnd() { emit OnTransferEnd(this, exitCode_); }

void TVaProtocol::DoError(int code, int count) {
    if (!destroying_)
        emit OnError(this, code, count);
}

// The worker is gone (ForgetWorker), so a handler of OnTransferEnd may start the next one.
void TVaProtocol::WorkerTerminated() {
    SetActive(false);
    QByteArray unread;
    {
        std::lock_guard lock(deliveryMutex_);
        unread.swap(afterEnd_);
    }
    // What the peer sent behind the transfer's last byte (a boot loader's report of what it
    // took) is the terminal's. After a failure it is what was left of the protocol.
    if (exitCode_ == xmodem::Success && !destroying_ && Comm())
        Comm()->PutBackReceived(unread);
    if (!destroying_)
        DoTransferEnd();
}

void TVaProtocol::ShutDownWorker() {
    if (!worker_)
        return;
    destroying_ = true;
    SetActive(false); // the port's I/O thread no longer delivers here
    worker_->StopWorker();
    worker_->FinishNow(); // which forgets the worker
}
