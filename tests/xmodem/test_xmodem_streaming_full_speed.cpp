// XModem-G at a pseudo-terminal's full speed, with the engine as the XModem dialog sets it up
// (default receive buffer, time-out and error limit, a handler of every block): our sender
// (xmodem-cli, a process of its own) streams to our receiver. The line has no baud rate to
// hold the stream back, so the receiver stays behind it, and the port must hold back what
// the buffer has no room for instead of overflowing it. Every run ends with the exact file.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr int kRuns = 5; // of each size
constexpr int kEndWaitMs = 120000;
} // namespace

class TestXModemStreamingFullSpeed : public QObject {
    Q_OBJECT

private slots:
    void smallFiles_data() { sizes({16 * 1024, 64 * 1024 + 1}); }
    void smallFiles() { streamToOurReceiver(); }
    void largeFiles_data() { sizes({1024 * 1024, 8 * 1024 * 1024 - 3}); }
    void largeFiles() { streamToOurReceiver(); }

private:
    void sizes(const QList<int> &sizes);
    void streamToOurReceiver();
};

void TestXModemStreamingFullSpeed::sizes(const QList<int> &sizes) {
    QTest::addColumn<int>("size");
    for (int size : sizes)
        for (int run = 1; run <= kRuns; ++run)
            QTest::addRow("%d bytes, run %d", size, run) << size;
}

void TestXModemStreamingFullSpeed::streamToOurReceiver() {
    QFETCH(int, size);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString a = work.filePath(QStringLiteral("a")), b = work.filePath(QStringLiteral("b"));
    QProcess link;
    link.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(a) && QFile::exists(b); }, 10000));
    const QByteArray data = pattern(size, size % 251);
    const QString source = work.filePath(QStringLiteral("in.bin")), received = work.filePath(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(source, data));
    QProcess sender;
    sender.start(testsupport::binPath(QStringLiteral("xmodem-cli")), {"send", "--port", a, source});
    QVERIFY(sender.waitForStarted());
    int code = 1;
    {
        EngineRig rig(b);
        QVERIFY(rig.isReady());
        QTest::qWait(300); // the sender listens before the receiver asks
        rig.start(TVaTransferMode::tmDownload, received, TVaXProtocol::XModemG);
        code = rig.waitForEnd(kEndWaitMs);
        const QString fault =
            packetEventsFault(rig.log().packets, int(padded(data, 1024).size() / 1024), [](int n) { return n * 1024; });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The port discards what it has not sent when it closes: our last ACK must get out.
        QVERIFY(QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, kEndWaitMs));
    }
    link.kill();
    link.waitForFinished();
    QCOMPARE(code, 0);
    QCOMPARE(sender.exitCode(), 0);
    QVERIFY(testsupport::readFile(received) == padded(data, 1024));
}

QTEST_GUILESS_MAIN(TestXModemStreamingFullSpeed)
#include "test_xmodem_streaming_full_speed.moc"
