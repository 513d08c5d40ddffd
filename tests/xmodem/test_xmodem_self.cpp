// Our sender to our receiver over a pair of pseudo-terminals joined by socat, in each mode
// the receiver can ask for; the streaming mode included, which lrzsz cannot do.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// A streaming receiver here takes one block per hand-over to the test's thread, which serves
// the sender too, while the pseudo-terminal, which has no baud rate, brings the rest in
// batches of up to the port's 64 KiB: the default 4 KiB (four blocks, made for real lines)
// would overflow. Room for the whole of the largest stream.
constexpr int kStreamingBufferSize = 1024 * 1024;
} // namespace

class TestXModemSelf : public QObject {
    Q_OBJECT

private slots:
    void transfer_data();
    void transfer();
};

void TestXModemSelf::transfer_data() {
    QTest::addColumn<TVaXProtocol>("protocol");
    QTest::addColumn<int>("size");
    const QList<QPair<const char *, TVaXProtocol>> protocols{
        {"XModem", TVaXProtocol::XModem}, {"XModem1K", TVaXProtocol::XModem1K}, {"XModemG", TVaXProtocol::XModemG}};
    for (const auto &[name, protocol] : protocols)
        for (int size : {0, 1, 127, 128, 129, 1000, 1024, 1025, 300 * 1024})
            QTest::addRow("%s, %d bytes", name, size) << protocol << size;
}

void TestXModemSelf::transfer() {
    QFETCH(TVaXProtocol, protocol);
    QFETCH(int, size);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString a = work.filePath(QStringLiteral("a")), b = work.filePath(QStringLiteral("b"));
    QProcess link;
    link.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
    QVERIFY(QTest::qWaitFor([&] { return QFile::exists(a) && QFile::exists(b); }, 10000));
    const QByteArray data = pattern(size, size);
    QVERIFY(testsupport::writeFile(work.filePath(QStringLiteral("in.bin")), data));
    QList<QPair<int, int>> sentPackets, receivedPackets;
    {
        EngineRig sender(a);
        EngineRig receiver(b);
        QVERIFY(sender.isReady() && receiver.isReady());
        receiver.engine().SetBufferSize(kStreamingBufferSize);
        sender.start(TVaTransferMode::tmUpload, work.filePath(QStringLiteral("in.bin")));
        receiver.start(TVaTransferMode::tmDownload, work.filePath(QStringLiteral("out.bin")), protocol);
        QCOMPARE(receiver.waitForEnd(), 0);
        QCOMPARE(sender.waitForEnd(), 0);
        QVERIFY(sender.log().errorCodes.isEmpty() && receiver.log().errorCodes.isEmpty());
        sentPackets = sender.log().packets;
        receivedPackets = receiver.log().packets;
    }
    const int blockSize = protocol == TVaXProtocol::XModem ? 128 : 1024;
    const int blocks = int(padded(data, blockSize).size() / blockSize);
    const QString fault = packetEventsFault(sentPackets, blocks, [&](int n) { return std::min(n * blockSize, size); }) +
                          packetEventsFault(receivedPackets, blocks, [&](int n) { return n * blockSize; });
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QVERIFY(testsupport::readFile(work.filePath(QStringLiteral("out.bin"))) == padded(data, blockSize));
    link.kill();
    link.waitForFinished();
}

QTEST_GUILESS_MAIN(TestXModemSelf)
#include "test_xmodem_self.moc"
