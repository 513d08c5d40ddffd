// XModem-G over a pseudo-terminal against a small streaming peer of the tests' own (lrzsz
// does not stream), on a thread of its own: our sender to it, and it to our receiver, whose
// default receive buffer holds four blocks while the peer streams as fast as the line goes.

#include <QTest>

#include <thread>

#include "engine_rig.h"
#include "streaming_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

class TestXModemStreaming : public QObject {
    Q_OBJECT

private slots:
    void ourSenderToStreamingPeer_data();
    void ourSenderToStreamingPeer();
    void streamingPeerToOurReceiver_data();
    void streamingPeerToOurReceiver();

private:
    void sizes();
};

void TestXModemStreaming::sizes() {
    QTest::addColumn<int>("size");
    for (int size : {0, 1, 127, 128, 129, 1000, 1024, 1025, 300 * 1024})
        QTest::addRow("%d bytes", size) << size;
}

void TestXModemStreaming::ourSenderToStreamingPeer_data() { sizes(); }

void TestXModemStreaming::ourSenderToStreamingPeer() {
    QFETCH(int, size);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QByteArray data = pattern(size, size);
    const QString file = rig.path(QStringLiteral("in.bin"));
    QVERIFY(testsupport::writeFile(file, data));
    bool ok = false;
    QByteArray received;
    rig.start(TVaTransferMode::tmUpload, file);
    std::thread peer([&] { received = receiveStream(rig.peerFd(), ok); });
    const int exitCode = rig.waitForEnd();
    peer.join();
    QCOMPARE(exitCode, 0);
    QVERIFY(ok);
    QVERIFY(received == padded(data, 1024));
}

void TestXModemStreaming::streamingPeerToOurReceiver_data() { sizes(); }

void TestXModemStreaming::streamingPeerToOurReceiver() {
    QFETCH(int, size);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QByteArray data = pattern(size, size);
    const QString file = rig.path(QStringLiteral("out.bin"));
    bool ok = false;
    // The default receive buffer: the port holds back what the stream brings beyond it.
    std::thread peer([&] { ok = streamFile(rig.peerFd(), data); });
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModemG);
    const int exitCode = rig.waitForEnd();
    peer.join();
    QCOMPARE(exitCode, 0);
    QVERIFY(ok);
    QVERIFY(testsupport::readFile(file) == padded(data, 1024));
    const QString fault =
        packetEventsFault(rig.log().packets, int(padded(data, 1024).size() / 1024), [](int n) { return n * 1024; });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(TestXModemStreaming)
#include "test_xmodem_streaming.moc"
