#pragma once
// VaProtocol: the XModem engine, a non-visual component that runs one file transfer at a time
// over the serial port object it is attached to.
//
// How it works. A window owns a TVaXModem, sets FileName, Mode and Protocol, attaches it to a
// port (`SetComm`) and calls StartTransfer. Two threads take part:
//  - The user-interface thread (the component's thread) does everything a caller does:
//    properties, SetComm, StartTransfer (purges what the port received, makes the
//    component's registration active, starts the worker), AbortTransfer. Every signal is
//    emitted on this thread.
//  - The worker thread (TVaXModemThread, one per transfer) runs the protocol: it takes bytes
//    from its receive buffer, waiting at most Timeout ms at a time, writes to the port itself,
//    and hands each event to the user-interface thread: OnError and OnFileInfo blocking until
//    the handlers have returned, OnPacketEvent (only when a handler is connected) posted
//    without waiting, the latest block's pair standing for those the user-interface thread
//    has not come to yet (TVaProtocolThread tells what a handler can count on). Every ending
//    goes through the worker's Fail(code); the worker then posts its end notification and
//    returns, and the notification joins it, deletes it, makes the registration inactive
//    and emits OnTransferEnd(code), after the last block's OnPacketEvent.
// Received bytes reach the worker's buffer on the port's I/O thread, without a trip through
// the user-interface thread: the delivery only locks the buffer and signals the worker, and
// only once the worker has what it waits for (a whole block, inside one). The port hands over
// no more than the buffer has room for: while it is full, the port leaves what comes in the
// device and its driver, and the worker has it take them again once it has made room.
// Destroying the component during a transfer stops the worker and waits for it, serving its
// hand-overs without emitting anything; a stopped worker writes nothing more.
// Every failure but PeerCancelled and PortGone sends the CAN pair first.

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

#include "va_comm_component.h"

// What a transfer ends with (OnTransferEnd) and what it counts on the way (OnError). The
// numbers are the ones the dialogs and the console tools log.
namespace xmodem {
enum TransferCode : int {
    Success = 0,
    // Errors, counted; MaxErrors of them in a row end the transfer with TooManyErrors.
    TimedOut = -1,
    BlockRejected = -15,
    LineNoise = -16,         // a byte where a start request, an answer, a block or the end's ACK was awaited
    SenderWaits = -17,       // a sender asked for streaming waits after each block: acknowledged from then on
    SmallBlocksOnly = -18,   // a receiver that asked with "C" refused the first block as 1K twice
    // Endings.
    Aborted = -3,
    PeerCancelled = -4,
    ProtocolError = -5,      // a block out of sequence, a damaged block while streaming, ten unanswered tries
    PortWouldNotTake = -6,   // the port's queue stayed full
    FileReadError = -7,
    FileWriteError = -8,
    TooManyErrors = -9,
    PortGone = -10,          // the port's device went away
    CannotCreateFile = -11,
    CannotOpenFile = -12,
    ReceiveOverflow = -14,   // bytes the port could not hold back overflowed the receive buffer
    UnexpectedError = -19,   // the worker stopped on an error nothing above foresaw
    BatchNotSupported = -20, // a YMODEM sender's receiver asked with NAK: it knows only XModem
};
} // namespace xmodem

class TVaProtocolThread;

enum class TVaTransferMode : quint8 { tmUpload = 0, tmDownload = 1 };
enum class TVaXProtocol : quint8 { XModem = 0, XModem1K = 1, XModemG = 2 };

class TVaProtocol : public QObject, public TVaCommComponent {
    Q_OBJECT
    Q_PROPERTY(int Timeout READ Timeout WRITE SetTimeout)
    Q_PROPERTY(int MaxErrors READ MaxErrors WRITE SetMaxErrors)
    Q_PROPERTY(int BufferSize READ BufferSize WRITE SetBufferSize)

public:
    explicit TVaProtocol(QObject *parent = nullptr);
    ~TVaProtocol() override;

    TVaTransferMode Mode() const { return mode_; }
    void SetMode(TVaTransferMode mode) { mode_ = mode; }
    // Milliseconds of silence that count as one error; read at every wait.
    int Timeout() const { return timeout_; }
    void SetTimeout(int ms) { timeout_ = ms; }
    // The error count that ends a transfer with TooManyErrors; read at every counted error.
    int MaxErrors() const { return maxErrors_; }
    void SetMaxErrors(int count) { maxErrors_ = count; }
    // Capacity of the next worker's receive buffer.
    int BufferSize() const { return bufferSize_; }
    void SetBufferSize(int bytes) { bufferSize_ = bytes; }

    // Throws std::runtime_error "Transfer already in progress..." while a transfer runs.
    virtual void StartTransfer();
    // The same transfer run to its end on the calling thread, with no worker thread: for
    // driving the protocol with bytes delivered from an event handler (the fuzz target).
    void RunTransferHere();
    virtual void AbortTransfer();

    // The running worker's last error code and error count; 0 while idle.
    int ErrorCode() const;
    int ErrorCount() const;
    bool TransferRunning() const { return worker_ != nullptr; }

signals:
    void OnTransferStart(QObject *Sender);
    void OnTransferEnd(QObject *Sender, int ExitCode);
    void OnError(QObject *Sender, int ErrorCode, int ErrorCount);

protected:
    // Any thread: the port's I/O thread hands received bytes straight to the worker.
    void ReceiveData(const char *data, int count) override;
    bool TakesDataOnAnyThread() const override { return true; }
    // The I/O thread: the worker's room; unbounded without a worker, which takes nothing.
    qsizetype ReceiveRoom() override;
    void CommEvent(unsigned EventMask) override;
    void PortLost() override;
    virtual TVaProtocolThread *CreateWorker() = 0;
    virtual void DoTransferStart();
    virtual void DoTransferEnd();
    virtual void PrepareTransfer();

    // For the most derived destructor: stops a running worker and waits until it has wound
    // down, so that it never reaches a half-destroyed component.
    void ShutDownWorker();
    // True from ShutDownWorker on: hand-overs then emit nothing.
    bool Destroying() const { return destroying_; }

private:
    friend class TVaProtocolThread;

    void CheckIdle() const;
    void BeginTransfer();
    // The worker is about to go: no delivery reaches it any more.
    void ForgetWorker(TVaProtocolThread *worker);
    void WorkerTerminated();
    void DoError(int code, int count);
    void SetExitCode(int code) { exitCode_ = code; }

    TVaProtocolThread *worker_ = nullptr; // written on the user-interface thread only
    std::mutex deliveryMutex_;            // keeps the worker while a delivery from the I/O thread uses it
    QByteArray afterEnd_;                 // under deliveryMutex_: what came behind the worker's last read
    std::atomic<int> timeout_{60000};
    std::atomic<TVaTransferMode> mode_{TVaTransferMode::tmUpload};
    std::atomic<int> exitCode_{0};
    std::atomic<int> maxErrors_{10};
    int bufferSize_ = 4096;
    bool destroying_ = false;
};
