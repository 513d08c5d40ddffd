// A port whose device goes away (its pseudo-terminal peer hangs up) ends a running transfer
// at once with its own exit code, however the transfer was waiting, instead of after
// MaxErrors time-outs; a transfer started on such a port ends the same way.

#include <QTest>

#include "engine_rig.h"
#include "test_files.h"
#include "xmodem_frames.h"

using namespace xmtest;

namespace {
constexpr int kPortLost = xmodem::PortGone;
// Far less than MaxErrors time-outs of the default 60 s, so only the loss can end it in time.
constexpr int kEndWaitMs = 60000;
} // namespace

class TestXModemVanishing : public QObject {
    Q_OBJECT

private slots:
    void transferEndsWhenThePortGoes_data();
    void transferEndsWhenThePortGoes();
    void startOnALostPortEnds();
};

void TestXModemVanishing::transferEndsWhenThePortGoes_data() {
    QTest::addColumn<TVaTransferMode>("mode");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("receiving, between blocks") << TVaTransferMode::tmDownload << QByteArray();
    QTest::newRow("sending, waiting for the start request") << TVaTransferMode::tmUpload << QByteArray();
    QTest::newRow("sending, waiting for a reply") << TVaTransferMode::tmUpload << QByteArray("C");
    QTest::newRow("sending, streaming") << TVaTransferMode::tmUpload << QByteArray("G");
}

void TestXModemVanishing::transferEndsWhenThePortGoes() {
    QFETCH(TVaTransferMode, mode);
    QFETCH(QByteArray, request);
    EngineRig rig;
    QVERIFY(rig.isReady());
    QStringList reports;
    connect(&rig.port(), &TVaComm::OnError, [&](TVaComm *, const QString &text) { reports.append(text); });
    const QString file = rig.path(QStringLiteral("f.bin"));
    if (mode == TVaTransferMode::tmUpload) {
        QVERIFY(testsupport::writeFile(file, pattern(64 * 1024 * 1024)));
        rig.start(mode, file);
        rig.send(request);
        if (!request.isEmpty())
            QVERIFY(rig.read(1029).size() == 1029);
    } else {
        rig.start(mode, file, TVaXProtocol::XModem1K);
        QCOMPARE(rig.read(1), QByteArray("C"));
        rig.send(block(1, pattern(1024), 1024, Check::Crc));
        QCOMPARE(rig.read(1), QByteArray("\x06"));
    }
    rig.hangUp();
    QCOMPARE(rig.waitForEnd(kEndWaitMs), kPortLost);
    QCOMPARE(rig.log().errorCodes, QList<int>{});
    QTRY_COMPARE(reports.size(), 1);
    QVERIFY2(reports[0].startsWith(QStringLiteral("Read error (19), No such device")), qPrintable(reports[0]));
    QVERIFY(!rig.engine().Active());
}

void TestXModemVanishing::startOnALostPortEnds() {
    EngineRig rig;
    QVERIFY(rig.isReady());
    bool reported = false;
    connect(&rig.port(), &TVaComm::OnError, [&] { reported = true; });
    rig.hangUp();
    QTRY_VERIFY(reported);
    QVERIFY(rig.port().DeviceLost());
    rig.start(TVaTransferMode::tmDownload, rig.path(QStringLiteral("f.bin")), TVaXProtocol::XModem1K);
    QCOMPARE(rig.waitForEnd(kEndWaitMs), kPortLost);
}

QTEST_GUILESS_MAIN(TestXModemVanishing)
#include "test_xmodem_vanishing.moc"
