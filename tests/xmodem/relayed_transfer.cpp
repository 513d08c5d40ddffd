/*
 * Runs one file through a relay and reports how both ends came out. Each end is either an lrzsz
 * program behind socat or an engine on a rig, as the pairing decides, and gives the relay one
 * descriptor. The order matters: devices exist before they are opened, the relay is made before
 * our ends start, and it is gone before the descriptors opened here are closed. The received file
 * is then compared with the data sent. A failed setup returns the default Outcome, with ended and
 * delivered false.
 */
#include "relayed_transfer.h"

#include <QDir>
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

bool isBatch(Mode mode) { return mode == Mode::Batch || mode == Mode::BatchStreaming; }

QString sxCommand(Mode mode) {
    // A Timeout of 2000 ms becomes 20 tenths of a second here and 10 in rxCommand.
    if (isBatch(mode))
        return QStringLiteral("sb --ymodem -k -q -t %1 in.bin").arg(kRelayedTimeoutMs / 100);
    return QStringLiteral("sx -q -t %1 %2 in.bin").arg(kRelayedTimeoutMs / 100).arg(mode == Mode::Checksum ? "" : "-k");
}

QString rxCommand(Mode mode) {
    if (isBatch(mode))
        return QStringLiteral("rb --ymodem -q -t %1").arg(kRelayedTimeoutMs / 200);
    return QStringLiteral("rx -q -t %1 %2 out.bin").arg(kRelayedTimeoutMs / 200).arg(mode == Mode::Checksum ? "" : "-c");
}

// Asked only for modes that are not a batch; whatever is neither Checksum nor OneK comes out as
// XModemG.
TVaXProtocol protocolOf(Mode mode) {
    return mode == Mode::Checksum ? TVaXProtocol::XModem : mode == Mode::OneK ? TVaXProtocol::XModem1K : TVaXProtocol::XModemG;
}

Mode lrzszModeOf(Mode mode) {
    return mode == Mode::Streaming ? Mode::OneK : mode == Mode::BatchStreaming ? Mode::Batch : mode;
}

int programCode(SocatPeer &program) { return program.waitForSuccess(kEndWaitMs) ? 0 : -1; }
} // namespace

int blockSize(Mode mode) { return mode == Mode::Checksum ? 128 : 1024; }
// Three header bytes, then the data and one checksum byte (3 + 128 + 1) or two CRC bytes (3 + 1024
// + 2).
int frameSize(Mode mode) { return mode == Mode::Checksum ? 132 : 1029; }
// Block 0 has 128 data bytes and a CRC: 3 + 128 + 2 = 133.
int leadSize(Mode mode) { return isBatch(mode) ? 133 : 0; }

Outcome runRelayed(Pairing pairing, Mode mode, const RelayMaker &relay, int dataSeed) {
    Outcome outcome;
    // Declared before the programs and rigs, so it is destroyed after them and the folder stays in
    // place while they run.
    QTemporaryDir work;
    if (!work.isValid())
        return outcome;
    // Whole blocks: 8 x 128 = 1024 bytes for Checksum, 8 x 1024 = 8192 for the other modes.
    const QByteArray data = pattern(kRelayedBlocks * blockSize(mode), dataSeed);
    const QString source = work.filePath(QStringLiteral("in.bin"));
    testsupport::writeFile(source, data);
    const bool lrzszSends = pairing == Pairing::SxToOurs || pairing == Pairing::Lrzsz;
    const bool lrzszReceives = pairing == Pairing::OursToRx || pairing == Pairing::Lrzsz;
    const Mode lrzszMode = lrzszModeOf(mode);
    const bool batch = isBatch(mode);
    // A batch's receiver stores the file under its own name in a folder of its own.
    const QString folder = work.filePath(lrzszReceives ? QStringLiteral("rb") : QStringLiteral("ours"));
    if (batch && !QDir().mkpath(folder))
        return outcome;
    // Must match the name the receiver writes to: a batch takes in.bin from the sender, while
    // rxCommand names out.bin itself.
    const QString received = batch            ? QDir(folder).filePath(QStringLiteral("in.bin"))
                             : lrzszReceives ? work.filePath(QStringLiteral("out.bin"))
                                              : work.filePath(QStringLiteral("ours.bin"));
    // rx asks at once: it starts once the sender listens.
    std::unique_ptr<SocatPeer> sx, rx;
    if (lrzszSends)
        sx = std::make_unique<SocatPeer>(work.path(), work.filePath(QStringLiteral("sx")), sxCommand(lrzszMode));
    if (lrzszReceives)
        rx = std::make_unique<SocatPeer>(batch ? folder : work.path(), work.filePath(QStringLiteral("rx")),
                                         rxCommand(lrzszMode), 300);
    if ((sx && !sx->waitForDevice()) || (rx && !rx->waitForDevice()))
        return outcome;
    const Engine kind = batch ? Engine::YModem : Engine::XModem;
    std::unique_ptr<EngineRig> sender, receiver;
    if (!lrzszSends)
        sender = std::make_unique<EngineRig>(kind);
    if (!lrzszReceives)
        receiver = std::make_unique<EngineRig>(kind);
    // An end without a rig has a program, whose link was waited for above. A descriptor opened
    // here is closed below; a rig keeps its own.
    const int senderFd = sender ? sender->peerFd() : openRaw(work.filePath(QStringLiteral("sx")));
    const int receiverFd = receiver ? receiver->peerFd() : openRaw(work.filePath(QStringLiteral("rx")));
    for (EngineRig *end : {sender.get(), receiver.get()})
        if (end)
            end->anyEngine().SetTimeout(kRelayedTimeoutMs);
    if (receiver)
        receiver->anyEngine().SetBufferSize(1024 * 1024); // the test's thread serves both ends
    QElapsedTimer clock;
    {
        // The inner scope destroys the relay, which joins its thread, before any descriptor is
        // closed.
        const std::unique_ptr<NoisyRelay> line = relay(senderFd, receiverFd);
        clock.start();
        // The sender goes first because the receiver opens the conversation, and its request
        // should find the sender listening.
        if (sender && batch)
            sender->sendBatch({source});
        else if (sender)
            sender->start(TVaTransferMode::tmUpload, source);
        if (receiver && batch)
            receiver->receiveBatch(folder, mode == Mode::BatchStreaming ? TVaYProtocol::YModemG : TVaYProtocol::YModem);
        else if (receiver)
            receiver->start(TVaTransferMode::tmDownload, received, protocolOf(mode));
        // Waiting keeps the event loop running, so the other end goes on meanwhile, and an end
        // that came early still counts for its own wait. Each wait has the full two minutes, so
        // both together can take four.
        outcome.receiverCode = receiver ? receiver->waitForEnd(kEndWaitMs) : programCode(*rx);
        outcome.senderCode = sender ? sender->waitForEnd(kEndWaitMs) : programCode(*sx);
        outcome.ms = clock.elapsed();
    }
    if (!sender)
        ::close(senderFd);
    if (!receiver)
        ::close(receiverFd);
    outcome.ended = outcome.senderCode != 1 && outcome.receiverCode != 1;
    // The padding to expect depends on who sent: 0x1a from lrzsz, zero from our engine.
    const char pad = lrzszSends ? '\x1a' : '\0';
    const QByteArray got = testsupport::readFile(received);
    // A batch's file comes cut to its size; an XModem file with its padding.
    outcome.delivered = outcome.receiverCode == 0 && (batch ? got == data : holdsExactly(got, data, pad));
    return outcome;
}

} // namespace xmtest
