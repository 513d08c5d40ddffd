// Handlers of the engine's events that run an event loop of their own, as a message box
// does: the program goes on (the box's own timer fires, the box closes), the transfer ends,
// and the next one can start. A packet handler's box holds back the events that come while it
// is open (the next packet, the end) until it has closed: they never nest in it.

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <thread>

#include "engine_rig.h"
#include "streaming_peer.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
// A real modal box, closed by its own timer once the event loop runs it.
void showModalBox(const QString &text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("nervaterm"), text);
    QTimer::singleShot(50, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}
} // namespace

class TestXModemNestedLoops : public QObject {
    Q_OBJECT

private slots:
    void boxInTheEndHandler();
    void boxInTheErrorHandler();
    void boxInThePacketHandler();
};

void TestXModemNestedLoops::boxInTheEndHandler() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    int boxesClosed = 0;
    connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&](QObject *, int code) {
        showModalBox(QStringLiteral("Exitcode: %1").arg(code));
        ++boxesClosed;
    });
    for (int round = 1; round <= 2; ++round) {
        rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f%1.bin").arg(round)), TVaXProtocol::XModem1K);
        QCOMPARE(rig.read(1), QByteArray("C"));
        QVERIFY(rig.sendConfirmedEnd());
        QCOMPARE(rig.waitForEnd(), 0);
        QTRY_COMPARE(boxesClosed, round);
    }
}

void TestXModemNestedLoops::boxInTheErrorHandler() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    int boxesClosed = 0;
    connect(&rig.engine(), &TVaXModem::OnError, &rig.engine(), [&](QObject *, int code, int) {
        showModalBox(QStringLiteral("Error: %1").arg(code));
        ++boxesClosed;
    });
    rig.engine().SetTimeout(20);
    rig.engine().SetMaxErrors(3);
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    QCOMPARE(boxesClosed, 2);
}

void TestXModemNestedLoops::boxInThePacketHandler() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    int depth = 0, deepest = 0, boxesClosed = 0;
    bool endInsideBox = false;
    connect(&rig.engine(), &TVaXModem::OnPacketEvent, &rig.engine(), [&](QObject *, int packet, int) {
        deepest = std::max(deepest, ++depth);
        showModalBox(QStringLiteral("Packet %1").arg(packet));
        ++boxesClosed;
        --depth;
    });
    connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&] { endInsideBox = depth > 0; });
    const QByteArray data = pattern(64 * 1024, 5);
    const QString file = rig.path(QStringLiteral("f.bin"));
    bool ok = false;
    std::thread peer([&] { ok = streamFile(rig.peerFd(), data); });
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModemG);
    const int exitCode = rig.waitForEnd();
    peer.join();
    QCOMPARE(exitCode, 0);
    QVERIFY(ok);
    QCOMPARE(deepest, 1);
    QVERIFY(!endInsideBox);
    QCOMPARE(boxesClosed, int(rig.log().packets.size()));
    QCOMPARE(rig.log().packets.last(), qMakePair(64, 64 * 1024));
    QVERIFY(testsupport::readFile(file) == data);
}

QTEST_MAIN(TestXModemNestedLoops)
#include "test_xmodem_nested_loops.moc"
