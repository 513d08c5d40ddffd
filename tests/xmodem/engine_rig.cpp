/*
 * Runs a transfer engine on a port while the test plays the remote side over a pseudo-terminal.
 * Construction opens the port, connects the engine's signals to log_ and then sets ready_; a start
 * method configures the engine before starting it. send and read exchange raw bytes on the master
 * end, and read lets the event loop run so that the engine can answer. waitForEnd hands out the
 * logged exit codes in order.
 */
#include "engine_rig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace xmtest {

namespace {
std::unique_ptr<TVaXYModem> makeEngine(Engine kind) {
    if (kind == Engine::YModem)
        return std::make_unique<TVaYModem>();
    return std::make_unique<TVaXModem>();
}
} // namespace

EngineRig::EngineRig(Engine kind) : pty_(std::make_unique<testsupport::PtyPair>()), engine_(makeEngine(kind)) {
    if (pty_->isValid())
        open(pty_->devicePath());
}

// No pseudo-terminal is made here, so pty_ stays null and send, read, readQuiet, sendConfirmedEnd
// and hangUp must not be called on such a rig.
EngineRig::EngineRig(const QString &device, Engine kind) : engine_(makeEngine(kind)) { open(device); }

// A failure isn't thrown to the caller; it only leaves ready_ unset.
void EngineRig::open(const QString &device) {
    if (!dir_.isValid())
        return;
    try {
        port_.SetPortName(device);
        port_.Open();
    } catch (const std::exception &) {
        return;
    }
    wire();
    engine_->SetComm(&port_);
    ready_ = true;
}

// The engine goes first, while the port it uses and the log its handlers write to still exist.
EngineRig::~EngineRig() { engine_.reset(); }

void EngineRig::wire() {
    TVaXYModem *e = engine_.get();
    QObject::connect(e, &TVaXYModem::OnTransferStart, e, [this] { ++log_.starts; });
    QObject::connect(e, &TVaXYModem::OnError, e, [this](QObject *, int code, int count) {
        log_.errorCodes.append(code);
        log_.errorCounts.append(count);
    });
    QObject::connect(e, &TVaXYModem::OnFileInfo, e,
                     [this](QObject *, const QString &name, int size) { log_.fileInfos.append({name, size}); });
    QObject::connect(e, &TVaXYModem::OnPacketEvent, e,
                     [this](QObject *, int packet, int count) { log_.packets.append({packet, count}); });
    QObject::connect(e, &TVaXYModem::OnTransferEnd, e, [this](QObject *, int code) { log_.exitCodes.append(code); });
    // These two signals belong to the batch engine; for an XMODEM engine the cast gives null and
    // they are skipped.
    if (auto *batch = qobject_cast<TVaYModem *>(e)) {
        QObject::connect(batch, &TVaYModem::OnFileNote, batch, [this](QObject *, const QString &text) { log_.notes.append(text); });
        QObject::connect(batch, &TVaYModem::OnFileDone, batch,
                         [this](QObject *, const QString &name, qint64 size) { log_.filesDone.append({name, size}); });
    }
}

void EngineRig::start(TVaTransferMode mode, const QString &fileName, TVaXProtocol protocol) {
    engine().SetFileName(fileName);
    engine().SetMode(mode);
    engine().SetProtocol(protocol);
    engine().StartTransfer();
}

void EngineRig::sendBatch(const QStringList &files, TVaYProtocol protocol) {
    batchEngine().SetFileNames(files);
    batchEngine().SetMode(TVaTransferMode::tmUpload);
    batchEngine().SetProtocol(protocol);
    batchEngine().StartTransfer();
}

void EngineRig::receiveBatch(const QString &folder, TVaYProtocol protocol) {
    batchEngine().SetFolder(folder);
    batchEngine().SetMode(TVaTransferMode::tmDownload);
    batchEngine().SetProtocol(protocol);
    batchEngine().StartTransfer();
}

void EngineRig::send(const QByteArray &bytes) { pty_->write(bytes); }

// The timeout limits silence, not the whole read: it starts again after each chunk. The result is
// shorter than `count` if the line falls quiet first.
QByteArray EngineRig::read(qsizetype count, int timeoutMs) {
    QByteArray out;
    QDeadlineTimer quiet(timeoutMs);
    char buf[65536];
    while (out.size() < count && !quiet.hasExpired()) {
        pollfd p{pty_->masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 1) > 0 && (p.revents & POLLIN)) {
            // Never takes more than is still wanted, so later bytes stay for the next read.
            const ssize_t n = ::read(pty_->masterFd(), buf, std::min<size_t>(sizeof buf, size_t(count - out.size())));
            if (n > 0) {
                out.append(buf, n);
                quiet.setRemainingTime(timeoutMs);
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return out;
}

// The first EOT must be answered with NAK and its repeat with ACK. With `first` false, a single
// EOT must get the ACK directly.
bool EngineRig::sendConfirmedEnd(bool first) {
    const QByteArray eot(1, '\x04');
    if (first) {
        send(eot);
        if (read(1) != QByteArray(1, '\x15'))
            return false;
    }
    send(eot);
    return read(1) == QByteArray(1, '\x06');
}

void EngineRig::hangUp() {
    pty_->closeHeldSlave();
    pty_->closeMaster();
}

// The count is too large to be reached, so only the silence ends the read.
QByteArray EngineRig::readQuiet(int quietMs) { return read(1 << 30, quietMs); }

int EngineRig::waitForEnd(int timeoutMs) {
    // An event loop rather than QTest::qWaitFor, whose pauses would hold up every hand-over.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Queued, so the loop quits only after the handlers connected directly have logged the exit
    // code.
    QObject::connect(engine_.get(), &TVaXYModem::OnTransferEnd, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    // An end logged before this call is returned without waiting. endsSeen_ moves on by one for
    // each, so two ends need two calls.
    if (log_.exitCodes.size() <= endsSeen_)
        loop.exec();
    // A timeout is returned as 1 and leaves endsSeen_ unchanged.
    if (log_.exitCodes.size() <= endsSeen_)
        return 1;
    return log_.exitCodes[endsSeen_++];
}

} // namespace xmtest
