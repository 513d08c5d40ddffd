#include "engine_rig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <poll.h>
#include <unistd.h>

namespace xmtest {

QString packetEventsFault(const QList<QPair<int, int>> &packets, int blocks, const std::function<int(int)> &countAfter) {
    if (packets.isEmpty())
        return blocks == 0 ? QString() : QStringLiteral("no packet event for %1 blocks").arg(blocks);
    int previous = 0;
    for (const auto &[packet, count] : packets) {
        if (packet <= previous || packet > blocks)
            return QStringLiteral("packet %1 after packet %2 of %3").arg(packet).arg(previous).arg(blocks);
        if (count != countAfter(packet))
            return QStringLiteral("packet %1 with %2 bytes, not %3").arg(packet).arg(count).arg(countAfter(packet));
        previous = packet;
    }
    return previous == blocks ? QString() : QStringLiteral("the last event is packet %1 of %2").arg(previous).arg(blocks);
}

EngineRig::EngineRig() : pty_(std::make_unique<testsupport::PtyPair>()), engine_(std::make_unique<TVaXModem>()) {
    if (pty_->isValid())
        open(pty_->devicePath());
}

EngineRig::EngineRig(const QString &device) : engine_(std::make_unique<TVaXModem>()) { open(device); }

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

EngineRig::~EngineRig() { engine_.reset(); }

void EngineRig::wire() {
    TVaXModem *e = engine_.get();
    QObject::connect(e, &TVaXModem::OnTransferStart, e, [this] { ++log_.starts; });
    QObject::connect(e, &TVaXModem::OnError, e, [this](QObject *, int code, int count) {
        log_.errorCodes.append(code);
        log_.errorCounts.append(count);
    });
    QObject::connect(e, &TVaXModem::OnFileInfo, e,
                     [this](QObject *, const QString &name, int size) { log_.fileInfos.append({name, size}); });
    QObject::connect(e, &TVaXModem::OnPacketEvent, e,
                     [this](QObject *, int packet, int count) { log_.packets.append({packet, count}); });
    QObject::connect(e, &TVaXModem::OnTransferEnd, e, [this](QObject *, int code) { log_.exitCodes.append(code); });
}

void EngineRig::start(TVaTransferMode mode, const QString &fileName, TVaXProtocol protocol) {
    engine_->SetFileName(fileName);
    engine_->SetMode(mode);
    engine_->SetProtocol(protocol);
    engine_->StartTransfer();
}

void EngineRig::send(const QByteArray &bytes) { pty_->write(bytes); }

QByteArray EngineRig::read(qsizetype count, int timeoutMs) {
    QByteArray out;
    QDeadlineTimer quiet(timeoutMs);
    char buf[65536];
    while (out.size() < count && !quiet.hasExpired()) {
        pollfd p{pty_->masterFd(), POLLIN, 0};
        if (::poll(&p, 1, 1) > 0 && (p.revents & POLLIN)) {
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

QByteArray EngineRig::readQuiet(int quietMs) { return read(1 << 30, quietMs); }

int EngineRig::waitForEnd(int timeoutMs) {
    // An event loop rather than QTest::qWaitFor, whose pauses would hold up every hand-over.
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(engine_.get(), &TVaXModem::OnTransferEnd, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    if (log_.exitCodes.size() <= endsSeen_)
        loop.exec();
    if (log_.exitCodes.size() <= endsSeen_)
        return 1;
    return log_.exitCodes[endsSeen_++];
}

} // namespace xmtest
