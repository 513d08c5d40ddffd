// The engine's life apart from the block exchange: time-outs and MaxErrors, the receive
// buffer's overflow, starting twice, aborting when idle, a new start from the end handler,
// destruction in the middle of a transfer, and an error nothing in the protocol foresaw.

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

#include "protocol_thread.h"

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
const QByteArray kCanPair("\x18\x18", 2);
constexpr char EOT = 0x04;

// The port's delivery entry, for handing the engine batches of an exact size.
void deliver(TVaXModem &engine, const QByteArray &batch) {
    static_cast<IVaCommUser &>(engine).ReceiveData(batch.constData(), int(batch.size()));
}
// A component whose worker meets an error of a lower layer in the middle of its work.
class ThrowingWorker final : public TVaProtocolThread {
public:
    using TVaProtocolThread::TVaProtocolThread;

private:
    void Upload() override { throw std::runtime_error("a lower layer failed"); }
    void Download() override { throw std::bad_alloc(); }
};

class ThrowingComponent final : public TVaProtocol {
public:
    using TVaProtocol::TVaProtocol;
    ~ThrowingComponent() override { ShutDownWorker(); }

protected:
    TVaProtocolThread *CreateWorker() override { return new ThrowingWorker(this); }
};
} // namespace

class TestXModemEngine : public QObject {
    Q_OBJECT

private slots:
    void silentLineCountsTimeouts_data();
    void silentLineCountsTimeouts();
    void maxErrorsZeroNeverEnds();
    void receiveBufferOverflow_data();
    void receiveBufferOverflow();
    void rightAfterTheStart_data();
    void rightAfterTheStart();
    void startWhileRunningFails();
    void abortWhenIdleDoesNothing();
    void endHandlerCanStartAgain();
    void destructionDuringTransfer_data();
    void destructionDuringTransfer();
    void unexpectedErrorIsAFailure_data();
    void unexpectedErrorIsAFailure();
};

void TestXModemEngine::silentLineCountsTimeouts_data() {
    QTest::addColumn<int>("maxErrors");
    QTest::addColumn<TVaTransferMode>("mode");
    QTest::newRow("receiving, MaxErrors 10") << 10 << TVaTransferMode::tmDownload;
    QTest::newRow("sending, MaxErrors 10") << 10 << TVaTransferMode::tmUpload;
    QTest::newRow("MaxErrors 1: no OnError at all") << 1 << TVaTransferMode::tmDownload;
}

void TestXModemEngine::silentLineCountsTimeouts() {
    QFETCH(int, maxErrors);
    QFETCH(TVaTransferMode, mode);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("f.bin"));
    QVERIFY(testsupport::writeFile(file, "x"));
    rig.engine().SetTimeout(40);
    rig.engine().SetMaxErrors(maxErrors);
    rig.start(mode, file, TVaXProtocol::XModem1K);
    QCOMPARE(rig.waitForEnd(), int(xmodem::TooManyErrors));
    QList<int> counts;
    for (int i = 1; i < maxErrors; ++i)
        counts.append(i);
    QCOMPARE(rig.log().errorCodes, QList<int>(maxErrors - 1, -1));
    QCOMPARE(rig.log().errorCounts, counts);
    // A receiver asks again at each time-out, with NAK after three unanswered "C"s; the end
    // is cancelled, so that the peer does not wait out time-outs of its own.
    QByteArray expected;
    if (mode == TVaTransferMode::tmDownload)
        expected = QByteArray(std::min(maxErrors, 3), 'C') + QByteArray(std::max(maxErrors - 3, 0), '\x15');
    QCOMPARE(rig.readQuiet(100), expected + kCanPair);
}

void TestXModemEngine::maxErrorsZeroNeverEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.engine().SetTimeout(10);
    rig.engine().SetMaxErrors(0);
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f.bin")), TVaXProtocol::XModem);
    QTRY_VERIFY_WITH_TIMEOUT(rig.log().errorCodes.size() >= 15, 30000);
    QVERIFY(rig.log().exitCodes.isEmpty());
    rig.engine().AbortTransfer();
    QCOMPARE(rig.waitForEnd(), int(xmodem::Aborted));
}

void TestXModemEngine::receiveBufferOverflow_data() {
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("waitingBefore");
    QTest::addColumn<int>("exitCode");
    // A checksum block is 132 bytes on the line.
    QTest::newRow("a block that fills the buffer exactly") << 132 << 0 << 0;
    QTest::newRow("one byte too many") << 131 << 0 << int(xmodem::ReceiveOverflow);
    QTest::newRow("too many beside bytes still waiting") << 140 << 10 << int(xmodem::ReceiveOverflow);
}

void TestXModemEngine::receiveBufferOverflow() {
    QFETCH(int, bufferSize);
    QFETCH(int, waitingBefore);
    QFETCH(int, exitCode);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.engine().SetBufferSize(bufferSize);
    const QByteArray frame = block(1, pattern(128), 128, Check::Sum);
    // While the handler runs the worker waits, so the batches pile up in its buffer.
    QObject::connect(&rig.engine(), &TVaXModem::OnFileInfo, &rig.engine(), [&] {
        if (waitingBefore > 0)
            deliver(rig.engine(), QByteArray(waitingBefore, '\x01'));
        deliver(rig.engine(), frame);
    });
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModem);
    if (exitCode == 0) {
        QCOMPARE(rig.read(2), QByteArray("\x15\x06", 2));
        QVERIFY(rig.sendConfirmedEnd());
        QCOMPARE(rig.waitForEnd(), 0);
        QCOMPARE(testsupport::readFile(file), pattern(128));
    } else {
        QCOMPARE(rig.read(3), QByteArray("\x15\x18\x18", 3));
        QCOMPARE(rig.waitForEnd(), int(xmodem::ReceiveOverflow));
    }
}

void TestXModemEngine::rightAfterTheStart_data() {
    QTest::addColumn<bool>("abort");
    QTest::newRow("a start request delivered is kept") << false;
    QTest::newRow("an abort is kept") << true;
}

// Before the worker thread has taken its first step.
void TestXModemEngine::rightAfterTheStart() {
    QFETCH(bool, abort);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("f.bin"));
    QVERIFY(testsupport::writeFile(file, "x"));
    rig.start(TVaTransferMode::tmUpload, file);
    if (abort) {
        rig.engine().AbortTransfer();
        QCOMPARE(rig.read(2), kCanPair);
        QCOMPARE(rig.waitForEnd(), int(xmodem::Aborted));
    } else {
        deliver(rig.engine(), "C");
        QCOMPARE(rig.read(1029), block(1, "x", 1024, Check::Crc));
        rig.send("\x06");
        QCOMPARE(rig.read(1), QByteArray(1, EOT));
        rig.send("\x06");
        QCOMPARE(rig.waitForEnd(), 0);
    }
}

void TestXModemEngine::startWhileRunningFails() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("in.bin"));
    rig.start(TVaTransferMode::tmDownload, file, TVaXProtocol::XModem1K);
    QCOMPARE(rig.read(1), QByteArray("C"));
    QString error;
    try {
        rig.engine().StartTransfer();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    QCOMPARE(error, QStringLiteral("Transfer already in progress..."));
    QCOMPARE(rig.log().starts, 1);
    QVERIFY(rig.engine().Active());
    QCOMPARE(rig.engine().Comm(), &rig.port());
    rig.send(block(1, "abc", 1024, Check::Crc) + QByteArray(1, EOT));
    QCOMPARE(rig.read(2), QByteArray("\x06\x15", 2)); // the block taken, the end asked for again
    QVERIFY(rig.sendConfirmedEnd(false));
    QCOMPARE(rig.waitForEnd(), 0);
    QVERIFY(!rig.engine().Active());
    QCOMPARE(testsupport::readFile(file), padded("abc", 1024));
}

void TestXModemEngine::abortWhenIdleDoesNothing() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    rig.engine().AbortTransfer();
    QCOMPARE(rig.readQuiet(100), QByteArray());
    QCOMPARE(rig.log().starts, 0);
    QVERIFY(!rig.engine().Active());
}

void TestXModemEngine::endHandlerCanStartAgain() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    bool restarted = false;
    QObject::connect(&rig.engine(), &TVaXModem::OnTransferEnd, &rig.engine(), [&] {
        if (!restarted) {
            restarted = true;
            rig.engine().StartTransfer();
        }
    });
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")), TVaXProtocol::XModem);
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(rig.read(1), QByteArray("\x15"));
        QVERIFY(rig.sendConfirmedEnd());
        QCOMPARE(rig.waitForEnd(), 0);
    }
    QCOMPARE(rig.log().starts, 2);
    // The second one found the first one's file and took the next free name.
    QCOMPARE(rig.log().fileInfos.last().first, rig.path(QStringLiteral("in-1.bin")));
}

void TestXModemEngine::destructionDuringTransfer_data() {
    QTest::addColumn<TVaTransferMode>("mode");
    QTest::addColumn<QByteArray>("peerSays");
    QTest::addColumn<int>("lineBytes");
    // Right after the start the worker waits in its first hand-over, which nobody serves yet.
    QTest::newRow("sending, just started") << TVaTransferMode::tmUpload << QByteArray() << 0;
    QTest::newRow("sending, waiting for a reply") << TVaTransferMode::tmUpload << QByteArray("C") << 1029;
    QTest::newRow("sending, streaming") << TVaTransferMode::tmUpload << QByteArray("G") << 1029;
    QTest::newRow("receiving, waiting for a block") << TVaTransferMode::tmDownload << QByteArray() << 1;
}

void TestXModemEngine::destructionDuringTransfer() {
    QFETCH(TVaTransferMode, mode);
    QFETCH(QByteArray, peerSays);
    QFETCH(int, lineBytes);
    EngineRig rig;
    QVERIFY(rig.isReady());
    const QString file = rig.path(QStringLiteral("f.bin"));
    QVERIFY(testsupport::writeFile(file, pattern(8 * 1024 * 1024)));
    rig.start(mode, file, TVaXProtocol::XModem1K);
    if (lineBytes > 0) {
        rig.send(peerSays);
        QCOMPARE(rig.read(lineBytes).size(), lineBytes);
    }
    rig.destroyEngine();
    QVERIFY(rig.log().exitCodes.isEmpty());
    if (peerSays == "G")
        rig.readQuiet(100); // blocks the port had queued before
    // Nothing is written once the engine has gone, not even a CAN pair.
    QCOMPARE(rig.readQuiet(200), QByteArray());
    QTest::qWait(50);
    QVERIFY(rig.log().exitCodes.isEmpty());
}

void TestXModemEngine::unexpectedErrorIsAFailure_data() {
    QTest::addColumn<TVaTransferMode>("mode");
    QTest::newRow("sending, a runtime error") << TVaTransferMode::tmUpload;
    QTest::newRow("receiving, out of memory") << TVaTransferMode::tmDownload;
}

void TestXModemEngine::unexpectedErrorIsAFailure() {
    QFETCH(TVaTransferMode, mode);
    ThrowingComponent component;
    component.SetMode(mode);
    QSignalSpy ends(&component, &TVaProtocol::OnTransferEnd);
    component.StartTransfer();
    QVERIFY(ends.wait(10000));
    QCOMPARE(ends.first().at(1).toInt(), int(xmodem::UnexpectedError));
    QVERIFY(!component.TransferRunning());
}

QTEST_GUILESS_MAIN(TestXModemEngine)
#include "test_xmodem_engine.moc"
