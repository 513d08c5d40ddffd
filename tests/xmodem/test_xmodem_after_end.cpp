// What the peer says behind a transfer's last byte, as a boot loader reports what it took
// right after the last ACK, reaches the terminal once the engine has left the port: from the
// engine's buffer, from the moment after its worker ended, and from the port.

#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr char NAK = 0x15, ACK = 0x06, EOT = 0x04;
const QByteArray kReport("\r\n## Total Size = 0x00000064 = 100 Bytes\r\n");
constexpr int kLongWait = 30000;

// What the port raises as received once the engine has left it, as the dialogs leave it
// in their end handlers.
class Terminal {
public:
    explicit Terminal(EngineRig &rig) {
        QObject::connect(&rig.anyEngine(), &TVaXYModem::OnTransferEnd, &rig.anyEngine(),
                         [&rig] { rig.anyEngine().SetComm(nullptr); });
        QObject::connect(&rig.port(), &TVaComm::OnRxChar, &rig.port(),
                         [this, &rig] { text += rig.port().ReadText(); });
    }
    QByteArray text;
};
} // namespace

class TestXModemAfterEnd : public QObject {
    Q_OBJECT
private slots:
    void senderShowsWhatFollowsTheLastAck_data();
    void senderShowsWhatFollowsTheLastAck();
    void receiverShowsWhatFollowsItsLastAck();
};

void TestXModemAfterEnd::senderShowsWhatFollowsTheLastAck_data() {
    QTest::addColumn<bool>("oneWrite");
    QTest::newRow("in the ACK's write") << true;
    QTest::newRow("a moment after the ACK") << false;
}

void TestXModemAfterEnd::senderShowsWhatFollowsTheLastAck() {
    QFETCH(bool, oneWrite);
    EngineRig rig;
    QVERIFY(rig.isReady());
    Terminal terminal(rig);
    const QByteArray data = pattern(100);
    const QString file = rig.path(QStringLiteral("out.bin"));
    QVERIFY(testsupport::writeFile(file, data));
    rig.start(TVaTransferMode::tmUpload, file);
    rig.send(QByteArray(1, NAK));
    QCOMPARE(rig.read(132), block(1, data, 128, Check::Sum));
    rig.send(QByteArray(1, ACK));
    QCOMPARE(rig.read(1), QByteArray(1, EOT));
    if (oneWrite) {
        rig.send(ACK + kReport);
    } else {
        rig.send(QByteArray(1, ACK));
        QTest::qWait(1);
        rig.send(kReport);
    }
    QCOMPARE(rig.waitForEnd(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.text, kReport, kLongWait);
}

void TestXModemAfterEnd::receiverShowsWhatFollowsItsLastAck() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    Terminal terminal(rig);
    const QByteArray data = pattern(128);
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("in.bin")));
    QCOMPARE(rig.read(1), QByteArray(1, NAK));
    rig.send(block(1, data, 128, Check::Sum));
    QCOMPARE(rig.read(1), QByteArray(1, ACK));
    QVERIFY(rig.sendConfirmedEnd());
    rig.send(kReport);
    QCOMPARE(rig.waitForEnd(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(terminal.text, kReport, kLongWait);
    QCOMPARE(testsupport::readFile(rig.path(QStringLiteral("in.bin"))), data);
}

QTEST_GUILESS_MAIN(TestXModemAfterEnd)
#include "test_xmodem_after_end.moc"
