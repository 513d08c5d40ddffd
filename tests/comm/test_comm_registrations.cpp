// Components attached to the port object over a real pseudo-terminal: inactive ones lose
// the data, active ones get every byte in list order, OnRxChar stays silent while any is
// attached and comes back when the last one leaves, WriteBuf, and a port that goes away.

#include <QTest>
#include <thread>

#include "comm_test_support.h"
#include "pty_pair.h"
#include "va_comm.h"
#include "va_comm_component.h"

using commtest::bytePattern;
using commtest::RxCollector;

namespace {
constexpr int kLongWait = 300000;

// Records what reaches it, and in which order among its siblings.
struct Recorder : TVaCommComponent {
    // The order list belongs to the caller and must outlive the recorder. Several recorders share
    // one list, which is how their relative order shows.
    explicit Recorder(QString name, QStringList *order = nullptr) : name(std::move(name)), order(order) {}
    void ReceiveData(const char *Data, int Count) override {
        received.append(Data, Count);
        batchSizes.append(Count);
        if (order)
            order->append(name);
    }
    QString name;
    QStringList *order;
    QByteArray received;
    QList<int> batchSizes;
};

// Members are built in this order, so the collector is already listening when the constructor
// opens the port, and it is destroyed before the port.
struct OpenPty {
    testsupport::PtyPair pty;
    TVaComm port;
    RxCollector rx{port};
    OpenPty() {
        port.SetPortName(pty.devicePath());
        port.Open();
    }
};
} // namespace

// Most tests write at the peer's end and wait until a Recorder or the collector holds the expected
// bytes. The collector hears OnRxChar, so its empty counts show that the event stayed silent while
// components were attached.
class TestCommRegistrations : public QObject {
    Q_OBJECT
private slots:
    void inactiveComponentLosesTheBytes();
    void activeComponentGetsEveryByteInOrder();
    void deliveryFollowsListOrder();
    void componentMayDetachWhileHandlingData();
    void leavingBringsOnRxCharBack_data();
    void leavingBringsOnRxCharBack();
    void removedPortLeavesComponentsWithoutPort();
    void writeBufCountsWhatWasQueued();
};

void TestCommRegistrations::inactiveComponentLosesTheBytes() {
    OpenPty p;
    Recorder inactive(QStringLiteral("inactive"));
    inactive.SetActive(false);
    Recorder witness(QStringLiteral("witness")); // shows when the batch has been handled
    // Attached before the witness. Delivery follows the list, so once the witness has the bytes,
    // the turn of the inactive component has passed and its empty record means something.
    inactive.SetComm(&p.port);
    witness.SetComm(&p.port);
    QVERIFY(p.pty.write(QByteArrayLiteral("lost")));
    QTRY_COMPARE_WITH_TIMEOUT(witness.received, QByteArray("lost"), kLongWait);
    QCOMPARE(inactive.received, QByteArray());
    QVERIFY(p.rx.counts.isEmpty());

    // Both have to leave: an attached component keeps OnRxChar silent.
    inactive.SetComm(nullptr);
    witness.SetComm(nullptr);
    QVERIFY(p.pty.write(QByteArrayLiteral("back")));
    QTRY_COMPARE_WITH_TIMEOUT(p.rx.received, QByteArray("back"), kLongWait); // nothing was kept
}

void TestCommRegistrations::activeComponentGetsEveryByteInOrder() {
    OpenPty p;
    Recorder engine(QStringLiteral("engine"));
    engine.SetComm(&p.port);
    const QByteArray data = bytePattern(1 << 20, 5);
    QVERIFY(p.pty.write(data.left(1000))); // small pieces first, then a stream
    QTRY_COMPARE_WITH_TIMEOUT(engine.received.size(), 1000, kLongWait);
    // The remaining 1047576 bytes go out from a thread, because the write may block until the port
    // reads, and the port's deliveries need this thread's event loop.
    std::thread peer([&] { p.pty.write(data.mid(1000)); });
    QTRY_COMPARE_WITH_TIMEOUT(engine.received.size(), data.size(), kLongWait);
    peer.join();
    QVERIFY(engine.received == data);
    // Many small batches are fine, but none may exceed the read buffer.
    QVERIFY(*std::max_element(engine.batchSizes.begin(), engine.batchSizes.end()) <= comm::kReadBufferSize);
    QVERIFY(p.rx.counts.isEmpty());
}

void TestCommRegistrations::deliveryFollowsListOrder() {
    OpenPty p;
    QStringList order;
    Recorder a(QStringLiteral("A"), &order), b(QStringLiteral("B"), &order), c(QStringLiteral("C"), &order);
    for (Recorder *r : {&a, &b, &c})
        r->SetComm(&p.port);
    // A single byte cannot be split into batches, so each name appears exactly once in the order
    // list.
    QVERIFY(p.pty.write(QByteArrayLiteral("1")));
    QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"A", "B", "C"}), kLongWait);

    order.clear();
    a.SetComm(&p.port); // attaching again moves it to the end
    QVERIFY(p.pty.write(QByteArrayLiteral("2")));
    QTRY_COMPARE_WITH_TIMEOUT(order, QStringList({"B", "C", "A"}), kLongWait);
    // Moving A to the end must neither lose it a byte nor deliver one twice.
    for (Recorder *r : {&a, &b, &c})
        QCOMPARE(r->received, QByteArray("12"));
}

void TestCommRegistrations::componentMayDetachWhileHandlingData() {
    OpenPty p;
    // Records the batch first and then detaches, which changes the port's list while the port is
    // still delivering from it.
    struct Leaver : Recorder {
        using Recorder::Recorder;
        void ReceiveData(const char *Data, int Count) override {
            Recorder::ReceiveData(Data, Count);
            SetComm(nullptr);
        }
    } leaver(QStringLiteral("leaver"));
    Recorder stayer(QStringLiteral("stayer"));
    // The leaver goes first in the list, so its departure comes before the stayer's turn. The
    // stayer must still get "one" in that same round, without being skipped.
    leaver.SetComm(&p.port);
    stayer.SetComm(&p.port);
    QVERIFY(p.pty.write(QByteArrayLiteral("one")));
    QTRY_COMPARE_WITH_TIMEOUT(stayer.received, QByteArray("one"), kLongWait);
    QVERIFY(p.pty.write(QByteArrayLiteral("two")));
    QTRY_COMPARE_WITH_TIMEOUT(stayer.received, QByteArray("onetwo"), kLongWait);
    QCOMPARE(leaver.received, QByteArray("one"));
    QCOMPARE(leaver.Comm(), nullptr);
}

void TestCommRegistrations::leavingBringsOnRxCharBack_data() {
    QTest::addColumn<bool>("parkOnIdlePort");
    QTest::newRow("Comm set to none") << false;
    QTest::newRow("parked on an idle port") << true;
}

// Moving to another port must count as leaving the first one, just as setting none does. In both
// rows the engine keeps only its own bytes, and the later ones come through OnRxChar.
void TestCommRegistrations::leavingBringsOnRxCharBack() {
    QFETCH(bool, parkOnIdlePort);
    OpenPty p;
    TVaComm idle; // never opened, as the dialogs' own port objects
    Recorder engine(QStringLiteral("engine"));
    engine.SetComm(&p.port);
    QVERIFY(p.pty.write(QByteArrayLiteral("engine's")));
    QTRY_COMPARE_WITH_TIMEOUT(engine.received, QByteArray("engine's"), kLongWait);

    engine.SetComm(parkOnIdlePort ? &idle : nullptr);
    QCOMPARE(engine.Comm(), parkOnIdlePort ? &idle : nullptr);
    QVERIFY(p.pty.write(QByteArrayLiteral("terminal's")));
    QTRY_COMPARE_WITH_TIMEOUT(p.rx.received, QByteArray("terminal's"), kLongWait);
    QCOMPARE(engine.received, QByteArray("engine's"));
}

// The recorders live outside the inner block, so they outlast the port. Its destruction has to
// clear their Comm, or they would keep a pointer to a dead object.
void TestCommRegistrations::removedPortLeavesComponentsWithoutPort() {
    Recorder a(QStringLiteral("A")), b(QStringLiteral("B"));
    {
        testsupport::PtyPair pty;
        TVaComm port;
        port.SetPortName(pty.devicePath());
        port.Open();
        a.SetComm(&port);
        b.SetComm(&port);
    }
    QCOMPARE(a.Comm(), nullptr);
    QCOMPARE(b.Comm(), nullptr);
    // Without a port nothing is queued, and the call answers with a count of 0.
    QCOMPARE(a.WriteBuf("x", 1), 0);
    a.SetComm(nullptr); // and leaving again is harmless
}

// The conditions are met one at a time: no port, then a closed port, then an open one. Only the
// last queues anything, and the read at the peer shows that the counted bytes really went out.
void TestCommRegistrations::writeBufCountsWhatWasQueued() {
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    Recorder engine(QStringLiteral("engine"));
    QCOMPARE(engine.WriteBuf("abc", 3), 0); // not attached
    engine.SetComm(&port);
    QCOMPARE(engine.WriteBuf("abc", 3), 0); // port closed
    port.Open();
    engine.SetActive(false); // writing does not depend on the active flag
    QCOMPARE(engine.WriteBuf("block", 5), 5);
    QCOMPARE(pty.read(5), QByteArray("block"));
}

QTEST_GUILESS_MAIN(TestCommRegistrations)
#include "test_comm_registrations.moc"
