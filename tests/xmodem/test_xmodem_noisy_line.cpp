// Transfers over a line that drops, corrupts or doubles bytes (a relay with a fixed seed),
// in each mode and both directions, with lrzsz or our own end as the peer. Whatever the
// line does, a transfer ends with the exact bytes or with a failure: never a success with
// other bytes. At the lowest rate, a fault or two a transfer, every transfer that can bring
// a block again delivers (a stream cannot: it delivers only when no byte was hit). Prints
// what each run came to.

#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "engine_rig.h"
#include "noisy_relay.h"
#include "socat_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// Who is on the far side, and in which mode.
enum class Peer { SxChecksum, Sx1K, RxChecksum, RxCrc, OursStreaming };

// Eight blocks: past block 4, the one whose number looks like EOT, and few enough that a
// line which needs many retries (each a time-out of the peer) still ends soon.
int fileSizeFor(Peer peer) {
    return peer == Peer::SxChecksum || peer == Peer::RxChecksum ? 8 * 128 : 8 * 1024;
}
// Our end waits this long for a byte; as a sender longer than rx, which asks for a block
// again after a second of silence, so that its NAK comes before our time-out.
constexpr int kTimeoutMs = 100;
constexpr int kSenderToRxTimeoutMs = 1200;
// Fewer tries a block than the default, so that a hopeless line gives up sooner.
constexpr int kMaxErrors = 5;
constexpr int kEndWaitMs = 120000;
constexpr double kLowestRate = 1e-4;

QString lrzszCommand(Peer peer) {
    switch (peer) {
    case Peer::SxChecksum: return QStringLiteral("sx -q in.bin");
    case Peer::Sx1K: return QStringLiteral("sx -q -k in.bin");
    case Peer::RxChecksum: return QStringLiteral("rx -q -t 10 out.bin");
    case Peer::RxCrc: return QStringLiteral("rx -q -c -t 10 out.bin");
    case Peer::OursStreaming: break;
    }
    return {};
}

QString outcome(int code, bool exact) {
    return code == 0 ? (exact ? QStringLiteral("exact") : QStringLiteral("WRONG BYTES")) : QString::number(code);
}
} // namespace

// One test function a peer, so that the runs can be spread over several processes; for rx,
// whose every retry waits a second of its own, one a fault.
class TestXModemNoisyLine : public QObject {
    Q_OBJECT

private slots:
    void fromSx_data() { lines(); }
    void fromSx() { withLrzsz(Peer::SxChecksum); }
    void fromSx1K_data() { lines(); }
    void fromSx1K() { withLrzsz(Peer::Sx1K); }
    void toRxDropped_data() { lines(Fault::Drop); }
    void toRxDropped() { withLrzsz(Peer::RxChecksum); }
    void toRxCorrupted_data() { lines(Fault::Corrupt); }
    void toRxCorrupted() { withLrzsz(Peer::RxChecksum); }
    void toRxDoubled_data() { lines(Fault::Duplicate); }
    void toRxDoubled() { withLrzsz(Peer::RxChecksum); }
    void toRxCrcDropped_data() { lines(Fault::Drop); }
    void toRxCrcDropped() { withLrzsz(Peer::RxCrc); }
    void toRxCrcCorrupted_data() { lines(Fault::Corrupt); }
    void toRxCrcCorrupted() { withLrzsz(Peer::RxCrc); }
    void toRxCrcDoubled_data() { lines(Fault::Duplicate); }
    void toRxCrcDoubled() { withLrzsz(Peer::RxCrc); }
    void oursStreaming_data() { lines(); }
    void oursStreaming();
    void cleanupTestCase();

private:
    // The faults (or the one given) and rates every peer meets.
    void lines(std::optional<Fault> only = std::nullopt);
    // Our end as receiver from sx, or as sender to rx.
    void withLrzsz(Peer peer);

    QStringList table_;
};

void TestXModemNoisyLine::lines(std::optional<Fault> only) {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<double>("rate");
    const QList<QPair<const char *, Fault>> faults{
        {"dropped", Fault::Drop}, {"corrupted", Fault::Corrupt}, {"doubled", Fault::Duplicate}};
    for (const auto &[faultName, fault] : faults)
        if (!only || fault == *only)
            for (double rate : {kLowestRate, 1e-3, 1e-2})
                QTest::addRow("%s, %g", faultName, rate) << fault << rate;
}

namespace {
// A seed of its own for every run of a peer, the same in every run of the suite, however its
// runs are spread over functions.
quint32 seedOfThisRun(Peer peer) {
    static const char *const kPeerNames[] = {"fromSx", "fromSx1K", "toRx", "toRxCrc", "oursStreaming"};
    return quint32(qHash(QByteArray(kPeerNames[int(peer)]) + QTest::currentDataTag()));
}

QString runName() { return QStringLiteral("%1, %2").arg(QTest::currentTestFunction(), QTest::currentDataTag()); }
} // namespace

void TestXModemNoisyLine::withLrzsz(Peer peer) {
    QFETCH(Fault, fault);
    QFETCH(double, rate);
    const quint32 seed = seedOfThisRun(peer);
    const bool oursReceive = peer == Peer::SxChecksum || peer == Peer::Sx1K;
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray data = pattern(fileSizeFor(peer), int(seed % 1000));
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), data));
    const QString link = work.filePath(QStringLiteral("peer"));
    // rx asks at once: it starts once our side listens.
    SocatPeer program(work.path(), link, lrzszCommand(peer),
                      oursReceive ? SocatPeer::Start::AtOnce : SocatPeer::Start::OnRelease);
    QVERIFY(program.waitForDevice());
    const int far = openRaw(link);
    QVERIFY(far >= 0);
    int code = 1;
    bool exact = false;
    int faults = 0;
    {
        EngineRig rig;
        QVERIFY(rig.isReady());
        rig.engine().SetTimeout(oursReceive ? kTimeoutMs : kSenderToRxTimeoutMs);
        rig.engine().SetMaxErrors(kMaxErrors);
        NoisyRelay relay(rig.peerFd(), far, fault, rate, seed);
        if (oursReceive) {
            const QString received = work.filePath(QStringLiteral("ours.bin"));
            rig.start(TVaTransferMode::tmDownload, received,
                      peer == Peer::Sx1K ? TVaXProtocol::XModem1K : TVaXProtocol::XModem);
            code = rig.waitForEnd(kEndWaitMs);
            exact = holdsExactly(testsupport::readFile(received), data, '\x1a');
        } else {
            rig.start(TVaTransferMode::tmUpload, work.filePath(QStringLiteral("in.bin")));
            program.release();
            code = rig.waitForEnd(kEndWaitMs);
            // rx has the last block once it acknowledged the end, and writes it as it ends.
            if (code == 0)
                program.waitForSuccess(10000);
            exact = holdsExactly(testsupport::readFile(work.filePath(QStringLiteral("out.bin"))), data, '\0');
        }
        faults = relay.faults();
    }
    ::close(far);
    table_.append(QStringLiteral("%1: %2 (%3 faults)").arg(runName(), outcome(code, exact)).arg(faults));
    QVERIFY2(code != 1, "the transfer did not end");
    QVERIFY2(code != 0 || exact, "a success with other bytes");
    if (rate == kLowestRate)
        QVERIFY2(code == 0 && exact, "a fault or two cost the transfer");
}

void TestXModemNoisyLine::oursStreaming() {
    QFETCH(Fault, fault);
    QFETCH(double, rate);
    const quint32 seed = seedOfThisRun(Peer::OursStreaming);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray data = pattern(fileSizeFor(Peer::OursStreaming), int(seed % 1000));
    const QString source = work.filePath(QStringLiteral("in.bin")), received = work.filePath(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(source, data));
    int sent = 1, got = 1, faults = 0;
    {
        EngineRig sender, receiver;
        QVERIFY(sender.isReady() && receiver.isReady());
        for (EngineRig *end : {&sender, &receiver}) {
            end->engine().SetTimeout(kTimeoutMs);
            end->engine().SetMaxErrors(kMaxErrors);
        }
        receiver.engine().SetBufferSize(1024 * 1024); // the test's thread serves both ends
        NoisyRelay relay(sender.peerFd(), receiver.peerFd(), fault, rate, seed);
        sender.start(TVaTransferMode::tmUpload, source);
        receiver.start(TVaTransferMode::tmDownload, received, TVaXProtocol::XModemG);
        got = receiver.waitForEnd(kEndWaitMs);
        sent = sender.waitForEnd(kEndWaitMs);
        faults = relay.faults();
    }
    const bool exact = holdsExactly(testsupport::readFile(received), data, '\0');
    table_.append(QStringLiteral("%1: receiver %2, sender %3 (%4 faults)")
                      .arg(runName(), outcome(got, exact), outcome(sent, exact))
                      .arg(faults));
    QVERIFY2(got != 1 && sent != 1, "the transfer did not end");
    QVERIFY2((got != 0 && sent != 0) || exact, "a success with other bytes");
    if (rate == kLowestRate && faults == 0)
        QVERIFY2(got == 0 && exact, "a clean line cost the transfer");
}

void TestXModemNoisyLine::cleanupTestCase() {
    for (const QString &line : std::as_const(table_))
        qInfo().noquote() << line;
}

QTEST_GUILESS_MAIN(TestXModemNoisyLine)
#include "test_xmodem_noisy_line.moc"
