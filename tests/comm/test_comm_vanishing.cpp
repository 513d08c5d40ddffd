// A device that goes away while open (its pseudo-terminal peer hangs up) is reported once,
// not as a storm; the port takes nothing more, closes and opens again.

#include <QTest>
#include <memory>

#include "comm_test_support.h"
#include "pty_pair.h"
#include "va_comm.h"

using commtest::RxCollector;

namespace {
constexpr int kLongWait = 300000;
} // namespace

class TestCommVanishing : public QObject {
    Q_OBJECT
private slots:
    void vanishingDeviceIsReportedOnce_data();
    void vanishingDeviceIsReportedOnce();
    void liveLineOutlastsLateNotifications();
};

void TestCommVanishing::vanishingDeviceIsReportedOnce_data() {
    QTest::addColumn<bool>("whileWriting");
    QTest::newRow("idle line") << false;
    QTest::newRow("while output is queued") << true;
}

void TestCommVanishing::vanishingDeviceIsReportedOnce() {
    QFETCH(bool, whileWriting);
    auto pty = std::make_unique<testsupport::PtyPair>();
    TVaComm port;
    port.SetPortName(pty->devicePath());
    port.Open();
    RxCollector rx(port);
    QStringList errors;
    connect(&port, &TVaComm::OnError, [&](TVaComm *sender, const QString &text) {
        QCOMPARE(sender, &port);
        errors.append(text);
    });
    QVERIFY(pty->write(QByteArrayLiteral("last words")));
    QTRY_COMPARE_WITH_TIMEOUT(rx.received, QByteArray("last words"), kLongWait);
    if (whileWriting)
        QVERIFY(port.WriteText(commtest::bytePattern(200000)));

    pty->closeHeldSlave();
    pty->closeMaster();
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kLongWait);
    QTest::qWait(500); // a storm would show within this
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(QStringLiteral("Read error (")), qPrintable(errors[0]));
    QVERIFY(port.Active());
    QVERIFY(!port.WriteText(QByteArrayLiteral("into the void")));

    port.Close();
    pty = std::make_unique<testsupport::PtyPair>();
    port.SetPortName(pty->devicePath());
    port.Open();
    QVERIFY(pty->write(QByteArrayLiteral("hello again")));
    QTRY_COMPARE_WITH_TIMEOUT(rx.received, QByteArray("last wordshello again"), kLongWait);
    QVERIFY(port.WriteText(QByteArrayLiteral("back")));
    QCOMPARE(pty->read(4), QByteArray("back"));
    QCOMPARE(errors.size(), 1);
}

// A purge runs on the I/O thread between the event loop's poll and its dispatch of the read
// notification when both come at once: the notification then finds nothing to read. So do
// bytes taken while the port watches for an answer. Neither is the device going away.
void TestCommVanishing::liveLineOutlastsLateNotifications() {
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    QStringList errors;
    connect(&port, &TVaComm::OnError, [&](TVaComm *, const QString &text) { errors.append(text); });
    for (int round = 0; round < 2000 && errors.isEmpty(); ++round) {
        QVERIFY(pty.write(QByteArrayLiteral("x")));
        port.PurgeInput();
    }
    QTest::qWait(100);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QVERIFY(port.WriteText(QByteArrayLiteral("still here")));
    QCOMPARE(pty.read(10), QByteArray("still here"));
}

QTEST_GUILESS_MAIN(TestCommVanishing)
#include "test_comm_vanishing.moc"
