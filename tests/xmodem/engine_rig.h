#pragma once
// An engine on a real port object over a pseudo-terminal, with the test as the peer on the
// far side. The peer's reads keep the event loop running, since the engine's deliveries and
// hand-overs need the test's (the user-interface) thread.

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "xmodem_component.h"
#include "ymodem_component.h"
#include "pty_pair.h"
#include "va_comm.h"

namespace xmtest {

// Everything the engine's signals said, in order.
struct EventLog {
    QList<int> errorCodes;
    QList<int> errorCounts;
    QList<QPair<QString, int>> fileInfos;
    QList<QPair<int, int>> packets;
    QList<int> exitCodes;
    int starts = 0;
    // YMODEM only.
    QStringList notes;
    QList<QPair<QString, qint64>> filesDone;
};

enum class Engine { XModem, YModem };

class EngineRig {
public:
    // On a pseudo-terminal of its own, with the test as the peer (send, read).
    explicit EngineRig(Engine kind = Engine::XModem);
    // On the device of another peer (a program behind socat); send and read are not used.
    explicit EngineRig(const QString &device, Engine kind = Engine::XModem);
    ~EngineRig();

    bool isReady() const { return ready_; }
    // The engine of either kind, and each kind's own (only the kind the rig was made with).
    TVaXYModem &anyEngine() { return *engine_; }
    TVaXModem &engine() { return static_cast<TVaXModem &>(*engine_); }
    TVaYModem &batchEngine() { return static_cast<TVaYModem &>(*engine_); }
    TVaComm &port() { return port_; }
    const EventLog &log() const { return log_; }
    QString path(const QString &name) const { return dir_.filePath(name); }

    // Sets FileName, Mode and Protocol and starts.
    void start(TVaTransferMode mode, const QString &fileName, TVaXProtocol protocol = TVaXProtocol::XModem);
    // YMODEM: sends `files`, or receives into `folder`.
    void sendBatch(const QStringList &files, TVaYProtocol protocol = TVaYProtocol::YModem);
    void receiveBatch(const QString &folder, TVaYProtocol protocol = TVaYProtocol::YModem);

    // The peer's side of the line.
    void send(const QByteArray &bytes);
    // Reads until `count` bytes have come or `timeoutMs` passed since the last one.
    QByteArray read(qsizetype count, int timeoutMs = 5000);
    // The sender's end: EOT, which a receiver asks for again with NAK (skipped when
    // `first` is false: that EOT went already), then EOT once more. True when the first
    // was refused and the last acknowledged.
    bool sendConfirmedEnd(bool first = true);
    // Whatever comes until `quietMs` pass without a byte.
    QByteArray readQuiet(int quietMs = 300);
    // The peer hangs up and the device goes away.
    void hangUp();
    // The peer's end of the line, for a peer on a thread of its own.
    int peerFd() const { return pty_->masterFd(); }

    // Waits for the next OnTransferEnd not yet waited for; its exit code, or 1 when it did not
    // come in time.
    int waitForEnd(int timeoutMs = 30000);

    // Destroys the engine (for the tests of destruction during a transfer).
    void destroyEngine() { engine_.reset(); }

private:
    void open(const QString &device);
    void wire();

    QTemporaryDir dir_;
    std::unique_ptr<testsupport::PtyPair> pty_;
    TVaComm port_;
    std::unique_ptr<TVaXYModem> engine_;
    EventLog log_;
    bool ready_ = false;
    qsizetype endsSeen_ = 0;
};

} // namespace xmtest
