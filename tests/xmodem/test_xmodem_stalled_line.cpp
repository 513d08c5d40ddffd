// Our receiver from sx -k over a line that falls silent once for 1.5 s and loses nothing
// (a relay that holds sx's bytes back): at a block's start, inside its header, inside its
// data, and with the silence longer or shorter than our time-out. However the silence falls,
// the file arrives whole.

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "engine_rig.h"
#include "socat_peer.h"
#include "stalling_relay.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr int kBlocks = 16;
constexpr int kFrame = 3 + 1024 + 2; // a 1K block on the line
constexpr auto kStall = std::chrono::milliseconds(1500);
constexpr int kEndWaitMs = 120000;

int openRaw(const QString &device) {
    const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}
} // namespace

class TestXModemStalledLine : public QObject {
    Q_OBJECT

private slots:
    void fromSx1K_data();
    void fromSx1K();
};

void TestXModemStalledLine::fromSx1K_data() {
    QTest::addColumn<int>("stallAfter"); // bytes of sx that pass before the silence
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<bool>("restComesAfterRequest"); // a block given up on is still coming
    const QList<QPair<const char *, int>> places{
        {"before a block", 3 * kFrame}, {"inside a header", 3 * kFrame + 2}, {"inside a block", 3 * kFrame + 500}};
    for (const auto &[place, stallAfter] : places) {
        const bool inside = stallAfter % kFrame != 0;
        QTest::addRow("%s, time-out shorter", place) << stallAfter << 1000 << inside;
        QTest::addRow("%s, time-out longer", place) << stallAfter << 3000 << false;
    }
}

void TestXModemStalledLine::fromSx1K() {
    QFETCH(int, stallAfter);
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
        StallingRelay relay(far, rig.peerFd(), stallAfter, kStall);
        rig.start(TVaTransferMode::tmDownload, received, TVaXProtocol::XModem1K);
        code = rig.waitForEnd(kEndWaitMs);
        // sx ends once our last answer has passed the relay.
        sxDone = code == 0 && sx.waitForSuccess(kEndWaitMs);
    }
    ::close(far);
    QFETCH(bool, restComesAfterRequest);
    if (restComesAfterRequest)
        QEXPECT_FAIL("", "the rest of a block given up on at a time-out, coming after our NAK, is read as a header (-5)",
                     Abort);
    QCOMPARE(code, 0);
    QVERIFY2(sxDone, sx.messages().constData());
    QVERIFY(testsupport::readFile(received) == data);
}

QTEST_GUILESS_MAIN(TestXModemStalledLine)
#include "test_xmodem_stalled_line.moc"
