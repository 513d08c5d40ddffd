#pragma once
// The worker thread of one transfer, protocol-independent part: receive buffer, byte reader
// with time-outs, error counting, the transfer file, the single exit path `Fail`, and the
// hand-overs to the user-interface thread. The protocol itself lives in the subclasses.
//
// The object lives on the user-interface thread and runs its transfer on a std::thread.
// When the transfer has ended the thread posts its end notification and returns; the
// notification joins it, tells the owner and deletes the object. The thread does not wait
// for the notification, so an OnTransferEnd handler may run an event loop of its own (a
// message box) without the two threads waiting for each other. (The thread is joined rather
// than a QThread deleted after its finished signal, so that every step of the ending is
// visible to ThreadSanitizer, which does not see inside Qt's locks.)
//
// A transfer ends at once, without counting time-outs, when the port reports that its
// device went away (PortGone) or when the port does not take the bytes written to it
// (PortWouldNotTake).
//
// Hand-overs. An error and a file's name and size (Synchronize) wait until the handler has
// returned. A block's packet event is posted instead, and the worker goes on at once: while
// one waits for the user-interface thread, a later block's pair takes its place, so a busy
// user-interface thread sees fewer events, never a held-up transfer. What the handler gets:
//  - every pair it gets is one that happened, in the order they happened, packet numbers
//    rising and counts never going back;
//  - the last pair before the end is the last block that went through;
//  - the events never nest: while a packet handler runs an event loop of its own, what the
//    worker hands over meanwhile (the next packet, an error, the end) waits until it has
//    returned, and comes in the order it happened. (A worker that waits in an error's
//    hand-over then waits for that too, as it waits for any error's handler.)

#include <QFile>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "receive_buffer.h"
#include "va_protocol.h"
#include "wake_event.h"

class TVaProtocol;

class TVaProtocolThread : public QObject {
    Q_OBJECT

public:
    // What ReadByte yields when the transfer is to stop instead of a byte.
    static constexpr int AbortMark = -2;
    // What ReadByteWithin yields when the line stayed silent (nothing is counted).
    static constexpr int TimedOutMark = -3;

    // Created on the user-interface thread by the owner, not yet running.
    explicit TVaProtocolThread(TVaProtocol *owner);
    ~TVaProtocolThread() override;

    // User-interface thread.
    void Start();
    // The port's I/O thread: the buffer's room. Once it answers 0 the port takes no more
    // until the worker has made room and tells it so (TVaCommComponent::ReceiveRoomFreed).
    qsizetype ReceiveRoom();
    void DeliverData(const char *data, int count);
    // Once the worker has ended: the bytes delivered that it left unread.
    QByteArray TakeUnread();
    void RequestAbort();
    void StopWorker();
    // The port's device went away: the transfer ends with PortGone at its next read or write.
    void PortLost();
    int LastErrorCode() const { return lastErrorCode_; }
    int ErrorCount() const { return errorCount_; }
    // Serves the worker's hand-overs until it has ended, then deletes it; for the owner's
    // destruction, when the event loop is not there to serve them.
    void FinishNow();
    // Runs the whole transfer on the calling (user-interface) thread instead of a thread of
    // its own, every hand-over a plain call, and deletes the object at its end. For bytes
    // delivered beforehand (the fuzz target), where a thread per run would cost more than
    // the run itself.
    void RunHere();

protected:
    // Worker thread: the operations the protocol code uses.
    // Waits as long as it takes, counting a time-out error for every Timeout of silence.
    int ReadByte();
    // Waits for `timeoutMs` of silence at most: TimedOutMark then, for the caller to count and
    // act on (ask again, send again).
    int ReadByteWithin(int timeoutMs);
    // Inside a block: waits until `count` bytes are there (or a quarter of the receive
    // buffer, when that is less), so that a block arriving in pieces wakes the worker once.
    // False when the line fell silent for `timeoutMs` first; true also when the transfer is
    // to stop (the next read says why).
    bool WaitInBlock(int count, int timeoutMs);
    int PeekByte() const { return buffer_.peek(); }
    // Up to `count` of the bytes waiting now, without waiting; none once the transfer is to
    // stop (ReadByte then says why).
    int TakeWaitingBytes(quint8 *into, int count);
    // Takes every byte waiting now; true when one of them is `byte`.
    bool TakeWaitingBytesSeeing(quint8 byte);
    // Throws away what arrives until the line has been quiet for a short while, so that the
    // next read starts at the beginning of whatever the peer sends next. True when `watched`
    // was among the bytes thrown away.
    bool DiscardUntilQuiet(int watched = -1);
    void WriteData(const void *data, int count);
    void WriteByte(quint8 byte);
    virtual void CancelTransfer() {}
    // Ends the transfer with `code`. Every ending the peer cannot see for itself sends the
    // cancel first, so that the peer stops too instead of waiting out its time-outs: all but
    // a success, the peer's own cancel and a port that is gone.
    [[noreturn]] void Fail(xmodem::TransferCode code);
    // At MaxErrors the transfer ends with TooManyErrors.
    void CountError(xmodem::TransferCode code);
    // Errors count per block: an accepted block starts the count again.
    void ResetErrorCount() { errorCount_ = 0; }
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
    // Has DoPacketEvent run on the user-interface thread with this pair, or with a later
    // one, without waiting for it (see "Hand-overs" above).
    void PostPacketEvent(int packet, int byteCount);
    // User-interface thread: a posted block's packet number and byte count.
    virtual void DoPacketEvent(int /*packet*/, int /*byteCount*/) {}

    TVaProtocol *Owner() const { return owner_; }
    QFile &File() { return file_; }

private:
    struct TransferEnded {};

    void Run();
    void Execute();
    void DoError();
    bool WaitForByte(int timeoutMs) { return WaitForBytes(1, timeoutMs); }
    bool WaitForBytes(int count, int timeoutMs);
    // The byte a wait found: the overflow, the stop and the lost port come first.
    int TakeByte();
    [[noreturn]] void WriteFailed();
    // After bytes were taken: tells a port that waits for room once there is `atLeast` of it.
    void ReleaseHeldInput(std::uint64_t atLeast);
    void TookBytes() { ReleaseHeldInput(resumeRoom_); }
    // Invoked by name, so that a queued call holds no functor of ours for the other thread
    // to read (ThreadSanitizer cannot see the event queue's lock).
    Q_INVOKABLE void ServeHandOver();
    Q_INVOKABLE void ServePacketEvents();
    // The posted end: after a packet handler that runs an event loop has returned.
    Q_INVOKABLE void ServeEnd();
    void Finish();
    void ServePending(std::unique_lock<std::mutex> &lock);
    struct PacketEvent {
        int packet;
        int byteCount;
    };
    std::optional<PacketEvent> TakePacketEvent();

    xmodem::ReceiveBuffer buffer_;
    QFile file_;
    std::atomic<int> lastErrorCode_{0};
    std::atomic<int> errorCount_{0};
    std::atomic<bool> abort_{false};
    std::atomic<bool> overflow_{false};
    std::atomic<bool> stopped_{false}; // the terminate mark: writes and OnError are off
    std::atomic<bool> portLost_{false};
    bool writeFailed_ = false; // worker only: the cancel after a failed write is a last try
    bool inline_ = false;      // RunHere: no thread, hand-overs are plain calls
    xmodem::WakeEvent wakeUp_;
    // The port found the buffer full and waits to be told of room; told once a quarter of the
    // buffer is free, so that it comes back for a good piece and not for every byte taken.
    std::atomic<bool> portWaitsForRoom_{false};
    const std::uint64_t resumeRoom_;
    // What the worker waits for: a delivery that leaves fewer bytes waiting does not wake it.
    std::atomic<int> wanted_{1};
    // When the last delivery came (steady clock), so that silence is measured from it.
    std::atomic<std::int64_t> lastArrival_{0};
    TVaProtocol *const owner_;

    std::mutex handOverLock_;
    std::condition_variable handOverPosted_;
    std::condition_variable handOverDone_;
    void (TVaProtocolThread::*pendingCall_)() = nullptr;
    bool ended_ = false;
    std::thread thread_;

    // The latest block's pair not yet handed over; a posted ServePacketEvents takes it.
    std::mutex packetLock_;
    std::optional<PacketEvent> pendingPacket_;
    // User-interface thread: a packet handler runs, and what came meanwhile waits for it.
    bool inPacketHandler_ = false;
    bool handOverHeld_ = false;
    bool endHeld_ = false;
};
