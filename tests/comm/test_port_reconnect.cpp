// Opening a lost port again: a board on a pseudo-terminal is pulled (its peer hangs up and
// its stable name goes) and plugged in again on another node, or on something that cannot be
// opened yet; the port is opened again with its line settings, or given up, or left alone
// when someone else has closed it or it may not be opened yet.

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "by_id_folder.h"
#include "comm_test_support.h"
#include "line_readback.h"
#include "port_reconnect.h"
#include "pty_pair.h"
#include "va_comm.h"

using comm::PortReconnect;
using State = comm::PortReconnect::State;
using commtest::RxCollector;
using testsupport::ByIdFolder;
using testsupport::PtyPair;

namespace {
constexpr int kLongWait = 60000;
const QString kBoard = QStringLiteral("usb-Nerva_Nerva700_NV0042-if00");

// A port on a board that can be pulled and plugged in again, with a reconnect watching it.
struct Rig {
    Rig() { QObject::connect(&port, &TVaComm::OnError, &reconnect, [this] { reconnect.portLost(); }); }

    ByIdFolder byId;
    std::unique_ptr<PtyPair> board = std::make_unique<PtyPair>();
    TVaComm port;
    bool mayReopen = true;
    PortReconnect reconnect{port, [this] { return mayReopen; }};
    QString link = byId.plug(kBoard, board->devicePath());

    // Opens under `name` with line settings other than the defaults (a pseudo-terminal has
    // 8 data bits only).
    void open(const QString &name) {
        port.SetPortName(name);
        port.SetUserBaudrate(19200);
        port.SetStopbits(comm::StopBits::Two);
        port.SetOutCtsFlow(true);
        port.Open();
        reconnect.portOpened();
    }

    // The wait has ended, one way or the other.
    bool settled() {
        return QTest::qWaitFor([this] { return reconnect.state() != State::Waiting; }, kLongWait);
    }

    // The board is pulled: its peer hangs up and udev takes its link away.
    bool pull() {
        byId.unplug(kBoard);
        board.reset();
        return QTest::qWaitFor([this] { return port.DeviceLost(); }, kLongWait);
    }
};

bool bytesFlowBothWays(TVaComm &port, PtyPair &board) {
    RxCollector rx(port);
    if (!port.WriteText("ping") || board.read(4) != "ping" || !board.write("pong"))
        return false;
    return QTest::qWaitFor([&] { return rx.received == "pong"; }, kLongWait);
}
} // namespace

class TestPortReconnect : public QObject {
    Q_OBJECT
private slots:
    void reopenedOnAnotherNode_data();
    void reopenedOnAnotherNode();
    void deviceNotReadyYet_data();
    void deviceNotReadyYet();
    void leftAlone_data();
    void leftAlone();
    void waitsUntilItMayReopen();
    void withoutAStableName_data();
    void withoutAStableName();
};

void TestPortReconnect::reopenedOnAnotherNode_data() {
    QTest::addColumn<bool>("byStableName");
    QTest::newRow("opened under its stable name") << true;
    QTest::newRow("opened under its node") << false;
}

void TestPortReconnect::reopenedOnAnotherNode() {
    QFETCH(bool, byStableName);
    Rig rig;
    rig.open(byStableName ? rig.link : rig.board->devicePath());
    QCOMPARE(rig.reconnect.name(), rig.link);
    PtyPair plugged; // made while the old node is still there: another number
    QSignalSpy reopened(&rig.reconnect, &PortReconnect::reopened);

    QVERIFY(rig.pull());
    QCOMPARE(rig.reconnect.state(), State::Waiting);
    rig.reconnect.check(); // the device is not back
    QCOMPARE(rig.reconnect.state(), State::Waiting);
    QVERIFY(rig.port.DeviceLost());

    rig.byId.plug(kBoard, plugged.devicePath());
    QVERIFY(rig.settled());
    QCOMPARE(rig.reconnect.state(), State::Reopened);
    QCOMPARE(reopened.size(), 1);
    QCOMPARE(reopened[0][0].toString(), rig.link);
    QVERIFY(rig.port.Active() && !rig.port.DeviceLost());
    QCOMPARE(rig.port.PortName(), rig.link);
    commtest::LineReadback line;
    QVERIFY(commtest::readLineSettings(plugged.masterFd(), line));
    QCOMPARE(line.baudRate, 19200u);
    QCOMPARE(line.dataBits, 8); // all a pseudo-terminal has
    QCOMPARE(line.stopBits, 2);
    QVERIFY(line.rtsCts);
    QVERIFY(bytesFlowBothWays(rig.port, plugged));
}

void TestPortReconnect::deviceNotReadyYet_data() {
    QTest::addColumn<bool>("becomesReady");
    QTest::newRow("opens once it is ready") << true;
    QTest::newRow("never ready: given up") << false;
}

void TestPortReconnect::deviceNotReadyYet() {
    // Back, but not a terminal yet (what a device udev has not finished with is like to us):
    // every open fails until it is.
    QFETCH(bool, becomesReady);
    Rig rig;
    rig.open(rig.link);
    QFile notReady(rig.byId.path() + "/../not-ready");
    QVERIFY(notReady.open(QIODevice::WriteOnly));
    PtyPair plugged;
    QSignalSpy gaveUp(&rig.reconnect, &PortReconnect::gaveUp);
    QVERIFY(rig.pull());
    rig.byId.plug(kBoard, notReady.fileName());

    QTRY_VERIFY_WITH_TIMEOUT(rig.reconnect.attempts() >= 1, kLongWait);
    if (becomesReady) {
        rig.byId.plug(kBoard, plugged.devicePath());
        QVERIFY(rig.settled());
        QCOMPARE(rig.reconnect.state(), State::Reopened);
        QVERIFY(bytesFlowBothWays(rig.port, plugged));
        QVERIFY(gaveUp.isEmpty());
        return;
    }
    QVERIFY(rig.settled());
    QCOMPARE(rig.reconnect.state(), State::GivenUp);
    QCOMPARE(rig.reconnect.attempts(), PortReconnect::kAttempts);
    QCOMPARE(gaveUp.size(), 1);
    QCOMPARE(gaveUp[0][0].toString(), rig.link);
    QVERIFY2(gaveUp[0][1].toString().startsWith("Can't open specified device " + rig.link),
             qPrintable(gaveUp[0][1].toString()));
    QVERIFY(!rig.port.Active());
}

void TestPortReconnect::leftAlone_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("the port closed") << "close";
    QTest::newRow("another port chosen") << "other";
    QTest::newRow("cancelled") << "cancel";
}

void TestPortReconnect::leftAlone() {
    QFETCH(QString, meanwhile);
    Rig rig;
    rig.open(rig.link);
    PtyPair plugged, other;
    QVERIFY(rig.pull());
    if (meanwhile == "close") {
        rig.port.Close();
    } else if (meanwhile == "other") {
        rig.port.Close();
        rig.port.SetPortName(other.devicePath());
        rig.port.Open();
    } else {
        rig.reconnect.cancel();
    }
    rig.byId.plug(kBoard, plugged.devicePath());

    rig.reconnect.check();
    QCOMPARE(rig.reconnect.state(), State::Idle);
    QCOMPARE(rig.port.Active(), meanwhile != "close");
    QCOMPARE(rig.port.PortName(), meanwhile == "other" ? other.devicePath() : rig.link);
    QCOMPARE(rig.port.DeviceLost(), meanwhile == "cancel");
}

void TestPortReconnect::waitsUntilItMayReopen() {
    // A transfer still ending on the lost port: the port stays lost until it has.
    Rig rig;
    rig.open(rig.link);
    PtyPair plugged;
    QVERIFY(rig.pull());
    rig.mayReopen = false;
    rig.byId.plug(kBoard, plugged.devicePath());
    rig.reconnect.check();
    QCOMPARE(rig.reconnect.state(), State::Waiting);
    QVERIFY(rig.port.DeviceLost());

    rig.mayReopen = true;
    QVERIFY(rig.settled());
    QCOMPARE(rig.reconnect.state(), State::Reopened);
    QVERIFY(bytesFlowBothWays(rig.port, plugged));
}

void TestPortReconnect::withoutAStableName_data() {
    QTest::addColumn<bool>("throughALink");
    // A pseudo-terminal's number goes to the next program that asks for one.
    QTest::newRow("a pseudo-terminal's own node: not waited for") << false;
    // A link of the user's (socat's link=) names what it is kept for.
    QTest::newRow("a link to it outside the folder of stable names: waited for") << true;
}

void TestPortReconnect::withoutAStableName() {
    QFETCH(bool, throughALink);
    ByIdFolder byId; // empty: no stable names
    QTemporaryDir links;
    auto board = std::make_unique<PtyPair>();
    const QString link = links.filePath("board");
    QVERIFY(QFile::link(board->devicePath(), link));
    TVaComm port;
    PortReconnect reconnect{port, [] { return true; }};
    QObject::connect(&port, &TVaComm::OnError, &reconnect, [&] { reconnect.portLost(); });
    port.SetPortName(throughALink ? link : board->devicePath());
    port.Open();
    reconnect.portOpened();
    board.reset();
    QVERIFY(QTest::qWaitFor([&] { return port.DeviceLost(); }, kLongWait));
    QCOMPARE(reconnect.state(), throughALink ? State::Waiting : State::Idle);
}

QTEST_GUILESS_MAIN(TestPortReconnect)
#include "test_port_reconnect.moc"
