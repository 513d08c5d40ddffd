// The errors QSerialPort raises on a pseudo-terminal, told apart: a read notification that
// comes after its bytes were taken, and a write notification that finds the driver full again,
// leave the line as it was and the port goes on; a peer that hung up is a device gone.
// The late notifications are played by handing the port's own notifier its event while
// there is nothing to read or no room to write, as the event loop does when it comes late.

#include <QSerialPort>
#include <QSocketNotifier>
#include <QTest>
#include <cerrno>

#include "passing_port_error.h"
#include "pty_pair.h"

using comm::isPassingPortError;
using testsupport::PtyPair;

namespace {
constexpr int kLongWait = 60000;

struct ReportedError {
    QSerialPort::SerialPortError error = QSerialPort::NoError;
    int cause = 0;
    bool passing = false;
};

// A QSerialPort on the pair's device whose first error is judged as it is raised.
class WatchedPort {
public:
    explicit WatchedPort(const PtyPair &pty) {
        port.setPortName(pty.devicePath());
        QObject::connect(&port, &QSerialPort::errorOccurred, &port, [this](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::NoError || reported)
                return;
            reported = ReportedError{error, errno, false};
            reported->passing = isPassingPortError(error, reported->cause, int(port.handle()));
            port.clearError();
        });
        QObject::connect(&port, &QSerialPort::readyRead, &port, [this] { received += port.readAll(); });
    }

    bool open() { return port.open(QIODevice::ReadWrite); }

    // The event loop's report that the descriptor is ready, given when it is not.
    bool notifyLate(QSocketNotifier::Type type) {
        for (QSocketNotifier *notifier : port.findChildren<QSocketNotifier *>()) {
            if (notifier->type() == type && notifier->isEnabled()) {
                QEvent event(QEvent::SockAct);
                QCoreApplication::sendEvent(notifier, &event);
                return true;
            }
        }
        return false;
    }

    QSerialPort port;
    std::optional<ReportedError> reported;
    QByteArray received;
};
} // namespace

class TestPassingPortError : public QObject {
    Q_OBJECT
private slots:
    void lateReadNotificationPasses();
    void writeRefusedForNowPasses();
    void hungUpPeerIsDeviceGone();
};

void TestPassingPortError::lateReadNotificationPasses() {
    PtyPair pty;
    WatchedPort watched(pty);
    QVERIFY(watched.open());
    QVERIFY(watched.notifyLate(QSocketNotifier::Read));
    QVERIFY(watched.reported);
    QCOMPARE(watched.reported->error, QSerialPort::ReadError);
    QVERIFY(watched.reported->passing);
    // The port reads on.
    QVERIFY(pty.write("after"));
    QTRY_COMPARE_WITH_TIMEOUT(watched.received, QByteArray("after"), kLongWait);
}

void TestPassingPortError::writeRefusedForNowPasses() {
    PtyPair pty;
    WatchedPort watched(pty);
    QVERIFY(watched.open());
    const QByteArray data(1 << 20, 'w'); // far more than the driver holds while the peer reads nothing
    QCOMPARE(watched.port.write(data), qint64(data.size()));
    // The port writes what the driver takes; the rest waits in its buffer.
    QTRY_VERIFY_WITH_TIMEOUT(watched.port.bytesToWrite() < data.size(), kLongWait);
    QTest::qWait(50);
    QVERIFY(!watched.reported);
    QVERIFY(watched.notifyLate(QSocketNotifier::Write));
    QVERIFY(watched.reported);
    QCOMPARE(watched.reported->error, QSerialPort::ResourceError);
    QCOMPARE(watched.reported->cause, EAGAIN);
    QVERIFY(watched.reported->passing);
    // Every byte still reaches the peer once it reads.
    QByteArray atPeer;
    QTRY_VERIFY_WITH_TIMEOUT((atPeer += pty.read(data.size() - int(atPeer.size()), 10)).size() == data.size(),
                             kLongWait);
    QVERIFY(atPeer == data);
}

void TestPassingPortError::hungUpPeerIsDeviceGone() {
    PtyPair pty;
    WatchedPort watched(pty);
    QVERIFY(watched.open());
    pty.closeHeldSlave();
    pty.closeMaster();
    QTRY_VERIFY_WITH_TIMEOUT(watched.reported.has_value(), kLongWait);
    QVERIFY2(!watched.reported->passing, qPrintable(QString::number(int(watched.reported->error))));
}

QTEST_GUILESS_MAIN(TestPassingPortError)
#include "test_passing_port_error.moc"
