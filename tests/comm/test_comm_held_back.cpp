// A component that takes data on any thread and has little room, over a pseudo-terminal: the
// port hands it no more than its room, leaves the rest to the device and the kernel (so that
// the peer's writes stop being taken), and goes on when the component has made room. When
// the component stops taking data, what was held back goes the terminal's way.

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "comm_test_support.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "va_comm_component.h"

namespace {
constexpr qsizetype kRoom = 4096;
// More than the device's buffer and the kernel's together, so that the kernel must refuse.
constexpr qsizetype kFlood = 512 * 1024;

class SlowTaker final : public TVaCommComponent {
public:
    bool TakesDataOnAnyThread() const override { return true; }
    qsizetype ReceiveRoom() override {
        std::lock_guard lock(mutex_);
        const qsizetype room = kRoom - held_.size();
        waitedFor_ = waitedFor_ || room == 0;
        return room;
    }
    void ReceiveData(const char *Data, int Count) override {
        std::lock_guard lock(mutex_);
        overflowed_ = overflowed_ || held_.size() + Count > kRoom;
        held_.append(Data, Count);
    }
    // The test's thread: takes what waits and tells the port when it had asked for room.
    QByteArray take() {
        bool wake = false;
        QByteArray taken;
        {
            std::lock_guard lock(mutex_);
            taken.swap(held_);
            wake = waitedFor_ && !taken.isEmpty();
            waitedFor_ = waitedFor_ && !wake;
        }
        if (wake)
            ReceiveRoomFreed();
        return taken;
    }
    bool overflowed() {
        std::lock_guard lock(mutex_);
        return overflowed_;
    }

private:
    std::mutex mutex_;
    QByteArray held_;
    bool waitedFor_ = false;
    bool overflowed_ = false;
};

// Writes as much of `data` from `at` on as the kernel takes now; true when it took it all.
bool writeWhatIsTaken(int fd, const QByteArray &data, qsizetype &at) {
    while (at < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + at, size_t(data.size() - at));
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}
} // namespace

class TestCommHeldBack : public QObject {
    Q_OBJECT

private slots:
    void everyByteArrivesWithinTheRoom();
    void leavingComponentGetsHeldBytesToTheTerminal();
};

void TestCommHeldBack::everyByteArrivesWithinTheRoom() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    ::fcntl(pty.masterFd(), F_SETFL, ::fcntl(pty.masterFd(), F_GETFL) | O_NONBLOCK);
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    SlowTaker taker;
    taker.SetComm(&port);
    const QByteArray flood = commtest::bytePattern(int(kFlood));
    qsizetype written = 0;
    // While the component takes nothing, the line fills up to the kernel's refusal.
    QVERIFY(QTest::qWaitFor([&] { return !writeWhatIsTaken(pty.masterFd(), flood, written); }, 30000));
    QVERIFY(written < kFlood);
    QByteArray received;
    QVERIFY(QTest::qWaitFor(
        [&] {
            received += taker.take();
            writeWhatIsTaken(pty.masterFd(), flood, written);
            return received.size() == kFlood;
        },
        60000));
    QVERIFY(!taker.overflowed());
    QVERIFY(received == flood);
    taker.SetComm(nullptr);
    port.Close();
}

void TestCommHeldBack::leavingComponentGetsHeldBytesToTheTerminal() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    QByteArray shown;
    QObject::connect(&port, &TVaComm::OnRxChar, &port, [&] { shown += port.ReadText(); });
    SlowTaker taker;
    taker.SetComm(&port);
    const QByteArray data = commtest::bytePattern(3 * int(kRoom));
    QVERIFY(pty.write(data));
    QVERIFY(QTest::qWaitFor([&] { return taker.ReceiveRoom() == 0; }, 10000));
    // Full, and it leaves without making room: the port goes on for the terminal.
    taker.SetComm(nullptr);
    const QByteArray taken = taker.take();
    QCOMPARE(taken.size(), kRoom);
    QVERIFY(QTest::qWaitFor([&] { return taken.size() + shown.size() == data.size(); }, 10000));
    QVERIFY(taken + shown == data);
    port.Close();
}

QTEST_GUILESS_MAIN(TestCommHeldBack)
#include "test_comm_held_back.moc"
