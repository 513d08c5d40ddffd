#pragma once
// The worker thread of one transfer, protocol-independent part: receive buffer, byte reader
// with time-outs, error counting, the transfer file, the single exit path `Fail`, and the
// hand-overs to the user-interface thread. The protocol itself lives in the subclasses.
//
// The object lives on the user-interface thread and runs its transfer on a std::thread;
// once the thread has run its end notification it joins it there and deletes itself. (The
// thread is joined rather than a QThread deleted after its finished signal, so that every
// step of the ending is visible to ThreadSanitizer, which does not see inside Qt's locks.)

#include <QFile>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "receive_buffer.h"
#include "wake_event.h"

class TVaProtocol;

class TVaProtocolThread : public QObject {
    Q_OBJECT

public:
    // What ReadByte yields when the transfer is to stop instead of a byte.
    static constexpr int AbortMark = -2;

    // Created on the user-interface thread by the owner, not yet running.
    explicit TVaProtocolThread(TVaProtocol *owner);
    ~TVaProtocolThread() override;

    // User-interface thread.
    void Start();
    void DeliverData(const char *data, int count);
    void RequestAbort();
    void StopWorker();
    int LastErrorCode() const { return lastErrorCode_; }
    int ErrorCount() const { return errorCount_; }
    // Serves the worker's hand-overs until it has ended, then deletes it; for the owner's
    // destruction, when the event loop is not there to serve them.
    void FinishNow();

protected:
    // Worker thread: the operations the protocol code uses.
    int ReadByte();
    int PeekByte() const { return buffer_.peek(); }
    void WriteData(const void *data, int count);
    void WriteByte(quint8 byte);
    virtual void CancelTransfer() {}
    [[noreturn]] void Fail(int code);
    void CountError(int code, bool cancelAtLimit);
    void OpenForRead(const QString &name);
    void OpenForWrite(const QString &name);
    void CloseFile();
    bool AtEndOfFile() const;
    // True once an abort was asked for or the worker was stopped.
    bool Aborting() const { return abort_ || stopped_; }

    virtual void Upload() = 0;
    virtual void Download() = 0;

    // Runs `call` on the user-interface thread and waits until it has returned.
    void Synchronize(void (TVaProtocolThread::*call)());
    template <class Worker>
    void Synchronize(void (Worker::*call)()) {
        Synchronize(static_cast<void (TVaProtocolThread::*)()>(call));
    }

    TVaProtocol *Owner() const { return owner_; }
    QFile &File() { return file_; }

private:
    struct TransferEnded {};

    void Run();
    void Execute();
    void DoError();
    void NotifyOwnerOfEnd();
    // Invoked by name, so that a queued call holds no functor of ours for the other thread
    // to read (ThreadSanitizer cannot see the event queue's lock).
    Q_INVOKABLE void ServeHandOver();
    Q_INVOKABLE void Finish();
    void ServePending(std::unique_lock<std::mutex> &lock);

    xmodem::ReceiveBuffer buffer_;
    QFile file_;
    std::atomic<int> lastErrorCode_{0};
    std::atomic<int> errorCount_{0};
    std::atomic<bool> abort_{false};
    std::atomic<bool> overflow_{false};
    std::atomic<bool> stopped_{false}; // the terminate mark: writes and OnError are off
    xmodem::WakeEvent wakeUp_;
    TVaProtocol *const owner_;

    std::mutex handOverLock_;
    std::condition_variable handOverPosted_;
    std::condition_variable handOverDone_;
    void (TVaProtocolThread::*pendingCall_)() = nullptr;
    bool ended_ = false;
    std::thread thread_;
};
