// Our receiver from sx -k over a line that falls silent once and loses nothing (a relay that
// holds sx's bytes back): at a block's start, inside its header, its data or its check value,
// for longer or shorter than our time-out. A block given up on at a time-out is asked for
// again, and its rest, which comes after all, ahead of the repeat, is taken for what it is.
// However the silence falls, the file arrives whole.

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "engine_rig.h"
#include "socat_peer.h"
#include "noisy_relay.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr int kBlocks = 16;
constexpr int kFrame = 3 + 1024 + 2; // a 1K block on the line
constexpr int kEndWaitMs = 120000;

} // namespace

class TestXModemStalledLine : public QObject {
    Q_OBJECT

private slots:
    void fromSx1K_data();
    void fromSx1K();
};

void TestXModemStalledLine::fromSx1K_data() {
    QTest::addColumn<int>("stallAfter"); // bytes of sx that pass before the silence
    QTest::addColumn<int>("stallMs");
    QTest::addColumn<int>("timeoutMs");
    const QList<QPair<const char *, int>> places{{"before a block", 3 * kFrame},
                                                 {"inside a header", 3 * kFrame + 2},
                                                 {"inside the data", 3 * kFrame + 500},
                                                 {"inside the check value", 3 * kFrame + kFrame - 1}};
    for (const auto &[place, stallAfter] : places) {
        QTest::addRow("%s, 1.5 s, time-out 1 s", place) << stallAfter << 1500 << 1000;
        QTest::addRow("%s, 3.5 s, time-out 1 s", place) << stallAfter << 3500 << 1000;
        QTest::addRow("%s, 1.5 s, time-out 3 s", place) << stallAfter << 1500 << 3000;
    }
}

void TestXModemStalledLine::fromSx1K() {
    QFETCH(int, stallAfter);
    QFETCH(int, stallMs);
    QFETCH(int, timeoutMs);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray data = pattern(kBlocks * 1024, stallAfter);
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), data));
    const QString link = work.filePath(QStringLiteral("peer"));
    SocatPeer sx(work.path(), link, QStringLiteral("sx -k in.bin"));
    QVERIFY(sx.waitForDevice());
    const int far = openRaw(link);
    QVERIFY(far >= 0);
    const QString received = work.filePath(QStringLiteral("ours.bin"));
    int code = 1;
    bool sxDone = false;
    {
        EngineRig rig;
        QVERIFY(rig.isReady());
        rig.engine().SetTimeout(timeoutMs);
        // The byte after the first `stallAfter` from sx, and all behind it, wait out the stall.
        long long fromSx = 0;
        ChosenFaults stallOnce{[&fromSx, stallAfter](int way, unsigned char) -> std::optional<Fault> {
                                   if (way != 0 || fromSx++ != stallAfter)
                                       return std::nullopt;
                                   return Fault::Stall;
                               },
                               std::chrono::milliseconds(stallMs)};
        NoisyRelay relay(far, rig.peerFd(), stallOnce);
        rig.start(TVaTransferMode::tmDownload, received, TVaXProtocol::XModem1K);
        code = rig.waitForEnd(kEndWaitMs);
        // sx ends once our last answer has passed the relay.
        sxDone = code == 0 && sx.waitForSuccess(kEndWaitMs);
    }
    ::close(far);
    QCOMPARE(code, 0);
    QVERIFY2(sxDone, sx.messages().constData());
    QVERIFY(testsupport::readFile(received) == data);
}

QTEST_GUILESS_MAIN(TestXModemStalledLine)
#include "test_xmodem_stalled_line.moc"
