#include "relayed_transfer.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "engine_rig.h"
#include "socat_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

namespace xmtest {

namespace {
constexpr int kEndWaitMs = 120000;

QString sxCommand(Mode mode) {
    return QStringLiteral("sx -q -t %1 %2 in.bin").arg(kRelayedTimeoutMs / 100).arg(mode == Mode::Checksum ? "" : "-k");
}

QString rxCommand(Mode mode) {
    return QStringLiteral("rx -q -t %1 %2 out.bin").arg(kRelayedTimeoutMs / 200).arg(mode == Mode::Checksum ? "" : "-c");
}

TVaXProtocol protocolOf(Mode mode) {
    return mode == Mode::Checksum ? TVaXProtocol::XModem : mode == Mode::OneK ? TVaXProtocol::XModem1K : TVaXProtocol::XModemG;
}

int programCode(SocatPeer &program) { return program.waitForSuccess(kEndWaitMs) ? 0 : -1; }
} // namespace

int blockSize(Mode mode) { return mode == Mode::Checksum ? 128 : 1024; }
int frameSize(Mode mode) { return mode == Mode::Checksum ? 132 : 1029; }

Outcome runRelayed(Pairing pairing, Mode mode, const RelayMaker &relay, int dataSeed) {
    Outcome outcome;
    QTemporaryDir work;
    if (!work.isValid())
        return outcome;
    const QByteArray data = pattern(kRelayedBlocks * blockSize(mode), dataSeed);
    const QString source = work.filePath(QStringLiteral("in.bin"));
    testsupport::writeFile(source, data);
    const bool lrzszSends = pairing == Pairing::SxToOurs || pairing == Pairing::Lrzsz;
    const bool lrzszReceives = pairing == Pairing::OursToRx || pairing == Pairing::Lrzsz;
    const Mode lrzszMode = mode == Mode::Streaming ? Mode::OneK : mode;
    const QString received = work.filePath(lrzszReceives ? QStringLiteral("out.bin") : QStringLiteral("ours.bin"));
    // rx asks at once: it starts once the sender listens.
    std::unique_ptr<SocatPeer> sx, rx;
    if (lrzszSends)
        sx = std::make_unique<SocatPeer>(work.path(), work.filePath(QStringLiteral("sx")), sxCommand(lrzszMode));
    if (lrzszReceives)
        rx = std::make_unique<SocatPeer>(work.path(), work.filePath(QStringLiteral("rx")), rxCommand(lrzszMode),
                                          SocatPeer::Start::OnRelease);
    if ((sx && !sx->waitForDevice()) || (rx && !rx->waitForDevice()))
        return outcome;
    std::unique_ptr<EngineRig> sender, receiver;
    if (!lrzszSends)
        sender = std::make_unique<EngineRig>();
    if (!lrzszReceives)
        receiver = std::make_unique<EngineRig>();
    const int senderFd = sender ? sender->peerFd() : openRaw(work.filePath(QStringLiteral("sx")));
    const int receiverFd = receiver ? receiver->peerFd() : openRaw(work.filePath(QStringLiteral("rx")));
    for (EngineRig *end : {sender.get(), receiver.get()})
        if (end)
            end->engine().SetTimeout(kRelayedTimeoutMs);
    if (receiver)
        receiver->engine().SetBufferSize(1024 * 1024); // the test's thread serves both ends
    QElapsedTimer clock;
    {
        const std::unique_ptr<NoisyRelay> line = relay(senderFd, receiverFd);
        clock.start();
        if (sender)
            sender->start(TVaTransferMode::tmUpload, source);
        if (receiver)
            receiver->start(TVaTransferMode::tmDownload, received, protocolOf(mode));
        if (rx)
            rx->release();
        outcome.receiverCode = receiver ? receiver->waitForEnd(kEndWaitMs) : programCode(*rx);
        outcome.senderCode = sender ? sender->waitForEnd(kEndWaitMs) : programCode(*sx);
        outcome.ms = clock.elapsed();
    }
    if (!sender)
        ::close(senderFd);
    if (!receiver)
        ::close(receiverFd);
    outcome.ended = outcome.senderCode != 1 && outcome.receiverCode != 1;
    const char pad = lrzszSends ? '\x1a' : '\0';
    outcome.delivered = outcome.receiverCode == 0 && holdsExactly(testsupport::readFile(received), data, pad);
    return outcome;
}

} // namespace xmtest
