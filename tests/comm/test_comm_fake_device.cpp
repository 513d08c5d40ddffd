// The port object over a fake device: modem lines, refused settings and line calls, the
// stalled writer with its 1000 ms wait, purge, and a closed port that takes nothing.

#include <QElapsedTimer>
#include <QTest>
#include <cerrno>
#include <thread>

#include "comm_test_support.h"
#include "fake_device.h"
#include "va_comm.h"
#include "va_comm_component.h"

using namespace std::chrono_literals;
using comm::DataBits;
using comm::LineSettings;
using comm::StopBits;
using commtest::commErrorOf;
using fakecomm::FakeLine;

namespace {
// Must match the text commErrorOf() returns when nothing was raised.
const QString kNoError = QStringLiteral("<no error>");
const QString kQueueFull = QStringLiteral("Output buffer is full. Please check comm status.");

enum class Setting { BaudRate, DataBits, StopBits, CtsFlow };

// Each value has to differ from the one in LineSettings{}; otherwise isChanged() would already
// hold for an untouched port and the refusal tests would prove nothing.
void change(TVaComm &port, Setting setting) {
    switch (setting) {
    case Setting::BaudRate: port.SetUserBaudrate(476190); break;
    case Setting::DataBits: port.SetDatabits(DataBits::Five); break;
    case Setting::StopBits: port.SetStopbits(StopBits::Two); break;
    case Setting::CtsFlow: port.SetOutCtsFlow(true); break;
    }
}

bool isChanged(const LineSettings &s, Setting setting) {
    switch (setting) {
    case Setting::BaudRate: return s.baudRate == 476190;
    case Setting::DataBits: return s.dataBits == DataBits::Five;
    case Setting::StopBits: return s.stopBits == StopBits::Two;
    case Setting::CtsFlow: return s.outCtsFlow;
    }
    // Reached by no Setting value; it only gives the function a result on every path.
    return false;
}

// Fills the queue of a port whose device has stalled, in blocks, until a block is refused;
// returns how many bytes were taken.
qsizetype fillStalledPort(TVaComm &port) {
    const QByteArray block = commtest::bytePattern(4096);
    qsizetype taken = 0;
    for (;;) {
        // Only a raised CommError ends the loop, so the port must be open and its line stalled. A
        // closed port's WriteText() returns false without raising, and the loop would never
        // finish. The last, refused block costs the full wait.
        if (commErrorOf([&] { port.WriteText(block); }) != kNoError)
            return taken;
        taken += block.size();
    }
}

// An open port on a fake line. The line is declared first so that it is destroyed last: the port's
// device still refers to it while the port closes.
struct OpenFake {
    FakeLine line;
    TVaComm port{line.factory()};
    OpenFake() {
        port.SetPortName(QStringLiteral("ttyFAKE0"));
        port.Open();
    }
};
} // namespace

// Lets a Setting travel as a column of test data, which is stored by meta type.
Q_DECLARE_METATYPE(Setting)

class TestCommFakeDevice : public QObject {
    Q_OBJECT
private slots:
    void openClearsDtrAndSetsRts();
    void modemLinesFollowCommands_data();
    void modemLinesFollowCommands();
    void ctsReads_data();
    void ctsReads();
    void closedPortLeavesLinesAlone();
    void failingLineCalls();
    void refusedSettingWhileOpenKeepsThePrevious_data();
    void refusedSettingWhileOpenKeepsThePrevious();
    void refusedSettingAtOpenClosesAgain();
    void refusedOpen_data();
    void refusedOpen();
    void stalledWriterFailsAfterTheWait();
    void roomWithinTheWaitIsTaken();
    void closedPortTakesNothing();
    void purgeEmptiesTheQueue();
    void componentPurgeReachesThePort();
};

void TestCommFakeDevice::openClearsDtrAndSetsRts() {
    OpenFake f;
    QVERIFY(f.line.isOpen());
    // The port was given the bare name ttyFAKE0; the device sees the full path.
    QCOMPARE(f.line.openedPath(), QStringLiteral("/dev/ttyFAKE0"));
    QVERIFY(!f.line.dtr());
    QVERIFY(f.line.rts());
    QCOMPARE(f.line.settings(), LineSettings{});
}

void TestCommFakeDevice::modemLinesFollowCommands_data() {
    QTest::addColumn<QString>("commands"); // D or R, then 1 (set) or 0 (clear)
    QTest::addColumn<bool>("dtr");
    QTest::addColumn<bool>("rts");
    // Rows start from the state Open() leaves, DTR clear and RTS set. So "D1" alone ends with both
    // set, and "R0" alone with both clear.
    QTest::newRow("DTR set") << "D1" << true << true;
    QTest::newRow("DTR set, cleared") << "D1 D0" << false << true;
    QTest::newRow("RTS cleared") << "R0" << false << false;
    QTest::newRow("RTS cleared, set") << "R0 R1" << false << true;
    QTest::newRow("both set, RTS cleared") << "D1 R1 R0" << true << false;
}

void TestCommFakeDevice::modemLinesFollowCommands() {
    QFETCH(QString, commands);
    QFETCH(bool, dtr);
    QFETCH(bool, rts);
    OpenFake f;
    for (const QString &command : commands.split(QLatin1Char(' '))) {
        // The first character picks the line, the second the level: "D1 R1 R0" becomes
        // SetDTR(true), SetRTS(true), SetRTS(false) and ends with DTR set and RTS clear.
        const bool set = command[1] == QLatin1Char('1');
        command[0] == QLatin1Char('D') ? f.port.SetDTR(set) : f.port.SetRTS(set);
    }
    QCOMPARE(f.line.dtr(), dtr);
    QCOMPARE(f.line.rts(), rts);
}

void TestCommFakeDevice::ctsReads_data() {
    QTest::addColumn<bool>("cts");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

void TestCommFakeDevice::ctsReads() {
    QFETCH(bool, cts);
    OpenFake f;
    f.line.setCts(cts);
    QCOMPARE(f.port.CtsOn(), cts);
    // The level flips while the port stays open, so an answer remembered from the first call would
    // fail here.
    f.line.setCts(!cts);
    QCOMPARE(f.port.CtsOn(), !cts);
}

void TestCommFakeDevice::closedPortLeavesLinesAlone() {
    FakeLine line;
    TVaComm port(line.factory());
    line.setCts(true);
    QCOMPARE(commErrorOf([&] { port.SetDTR(true); }), kNoError);
    QCOMPARE(commErrorOf([&] { port.SetRTS(false); }), kNoError);
    // The line's CTS is on, yet a closed port answers off, because there is no device to ask.
    QVERIFY(!port.CtsOn());
    QVERIFY(!line.dtr());
}

void TestCommFakeDevice::failingLineCalls() {
    OpenFake f;
    // Set only after OpenFake has opened the port, since opening drives the modem lines too and
    // would meet the same error.
    f.line.failLineCalls(EIO);
    QCOMPARE(commErrorOf([&] { f.port.SetDTR(true); }),
             QStringLiteral("Error calling comm function (5), Input/output error"));
    QCOMPARE(commErrorOf([&] { f.port.SetRTS(false); }),
             QStringLiteral("Error calling comm function (5), Input/output error"));
    QCOMPARE(commErrorOf([&] { f.port.CtsOn(); }),
             QStringLiteral("Error reading modem state (5), Input/output error"));
}

void TestCommFakeDevice::refusedSettingWhileOpenKeepsThePrevious_data() {
    QTest::addColumn<Setting>("setting");
    QTest::newRow("baud rate") << Setting::BaudRate;
    QTest::newRow("data bits") << Setting::DataBits;
    QTest::newRow("stop bits") << Setting::StopBits;
    QTest::newRow("CTS flow control") << Setting::CtsFlow;
}

void TestCommFakeDevice::refusedSettingWhileOpenKeepsThePrevious() {
    QFETCH(Setting, setting);
    OpenFake f;
    // Installed after the open and aimed at one changed value, so the defaults have already been
    // applied and only the change under test is turned down.
    f.line.refuseSettings([setting](const LineSettings &s) { return isChanged(s, setting); }, EINVAL);
    QCOMPARE(commErrorOf([&] { change(f.port, setting); }),
             QStringLiteral("Error writing dcb (22), Invalid argument"));
    QCOMPARE(f.line.settings(), LineSettings{});
    // Packs the port's own properties into a LineSettings so that isChanged() can judge them too:
    // neither the device nor the port may keep the refused value.
    QVERIFY(!isChanged({f.port.UserBaudrate(), f.port.Databits(), f.port.Stopbits(), f.port.OutCtsFlow()},
                       setting));
    QVERIFY(f.port.Active());
    f.port.SetUserBaudrate(115200); // other changes still go through
    QCOMPARE(f.line.settings().baudRate, 115200);
}

void TestCommFakeDevice::refusedSettingAtOpenClosesAgain() {
    FakeLine line;
    TVaComm port(line.factory());
    port.SetPortName(QStringLiteral("ttyFAKE0"));
    // Refuses just this rate, so the same port can open later with another one.
    line.refuseSettings([](const LineSettings &s) { return s.baudRate == 476190; }, EINVAL);
    port.SetUserBaudrate(476190); // stored only while closed
    QCOMPARE(port.UserBaudrate(), 476190);
    QCOMPARE(commErrorOf([&] { port.Open(); }), QStringLiteral("Error writing dcb (22), Invalid argument"));
    QVERIFY(!port.Active());
    // The device had opened before its settings were refused; the failed Open() must let it go
    // again, or the line would still count as open.
    QVERIFY(!line.isOpen());
    // The earlier failure must not stick: with an accepted rate the same port object opens.
    port.SetUserBaudrate(9600);
    port.Open();
    QVERIFY(line.isOpen());
}

void TestCommFakeDevice::refusedOpen_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("expected");
    // Only the busy error gets a hint after the system's own text; the other rows end with that
    // text.
    QTest::newRow("busy") << EBUSY
                          << "Can't open specified device /dev/ttyFAKE1 (Error 16, Device or resource busy): in use by "
                             "another program";
    QTest::newRow("another error") << EIO << "Can't open specified device /dev/ttyFAKE1 (Error 5, Input/output error)";
    // A device that is not there to be looked at has no group to name.
    QTest::newRow("permission denied") << EACCES
                                       << "Can't open specified device /dev/ttyFAKE1 (Error 13, Permission denied)";
}

void TestCommFakeDevice::refusedOpen() {
    QFETCH(int, error);
    QFETCH(QString, expected);
    FakeLine line;
    TVaComm port(line.factory());
    // A name that is already a full path is used as it stands, without a second /dev/ in front.
    port.SetPortName(QStringLiteral("/dev/ttyFAKE1"));
    line.refuseOpen(error);
    QCOMPARE(commErrorOf([&] { port.Open(); }), expected);
    QVERIFY(!port.Active());
}

void TestCommFakeDevice::stalledWriterFailsAfterTheWait() {
    OpenFake f;
    f.line.stallWriter();
    QElapsedTimer clock;
    const QByteArray block = commtest::bytePattern(4096);
    qsizetype taken = 0;
    QString error;
    for (; error.isEmpty(); taken += block.size()) {
        // Restarted for each block, so that after the loop the clock covers the refused call alone
        // and not the time spent filling the queue.
        clock.start();
        try {
            f.port.WriteText(block);
        } catch (const CommError &e) {
            error = e.text();
        }
    }
    // The loop's step also counts the refused block. With three blocks taken and the fourth
    // refused, taken reaches 16384 and is put back to 12288.
    taken -= block.size();
    QCOMPARE(error, kQueueFull);
    // Roughly 1000 ms, never noticeably less; the upper bound only catches a hang.
    QVERIFY2(clock.elapsed() >= 900 && clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    // A block that does not fit is refused whole, so the queue may stop short of its full size by
    // up to one block.
    QVERIFY2(taken >= comm::kWriteBufferSize - block.size(), qPrintable(QString::number(taken)));
    QVERIFY(f.port.Active()); // a full queue is the writer's error, not the port's
}

void TestCommFakeDevice::roomWithinTheWaitIsTaken() {
    OpenFake f;
    f.line.stallWriter();
    const qsizetype taken = fillStalledPort(f.port);
    // Needs a thread of its own because WriteText() blocks this one while it waits for room. The
    // release after 300 ms falls well inside the 1000 ms wait.
    std::thread release([&] {
        std::this_thread::sleep_for(300ms);
        f.line.releaseWriter();
    });
    const QByteArray last = QByteArrayLiteral("last block");
    QCOMPARE(commErrorOf([&] { QVERIFY(f.port.WriteText(last)); }), kNoError);
    // The thread uses f by reference and must end before f is destroyed.
    release.join();
    // The exact total also shows that the block refused while filling left no part of itself in
    // the queue.
    QTRY_COMPARE_WITH_TIMEOUT(f.line.written().size(), taken + last.size(), 20000);
    QVERIFY(f.line.written().endsWith(last));
}

void TestCommFakeDevice::closedPortTakesNothing() {
    FakeLine line;
    TVaComm port(line.factory());
    port.SetPortName(QStringLiteral("ttyFAKE0"));
    // A closed port answers false rather than raising, so callers must look at the result to know
    // that nothing was queued.
    QVERIFY(!port.WriteChar('a'));
    QVERIFY(!port.WriteText(QByteArrayLiteral("never")));
    port.Open();
    QVERIFY(port.WriteText(QByteArrayLiteral("sent")));
    // Sending happens on the I/O thread, so the result is polled for instead of compared at once.
    QTRY_COMPARE(line.written(), QByteArray("sent"));
    port.Close();
    QVERIFY(!port.WriteChar('b'));
    QCOMPARE(port.ReadText(), QByteArray());
    // Nothing offered before the open or after the close turned up: neither was kept for later.
    QCOMPARE(line.written(), QByteArray("sent"));
}

void TestCommFakeDevice::purgeEmptiesTheQueue() {
    OpenFake f;
    f.line.stallWriter();
    fillStalledPort(f.port);
    f.port.Purge();
    QCOMPARE(f.line.purges(), 1);
    const QByteArray after = QByteArrayLiteral("after the purge");
    // The queue was full a moment ago and the line is still stalled, so this write succeeds only
    // if the purge made room.
    QCOMPARE(commErrorOf([&] { QVERIFY(f.port.WriteText(after)); }), kNoError);
    f.line.releaseWriter();
    // Compared as a whole: a single byte left from the blocks queued before the purge would stand
    // in front and fail it.
    QTRY_COMPARE_WITH_TIMEOUT(f.line.written(), after, 20000);
}

void TestCommFakeDevice::componentPurgeReachesThePort() {
    struct Component : TVaCommComponent {
        void ReceiveData(const char *, int) override {}
    } component;
    OpenFake f;
    component.Purge(); // not attached: nothing
    QCOMPARE(f.line.purges(), 0);
    component.SetComm(&f.port);
    // What is on its way out (the last ACK of the transfer before) survives the purge of a
    // transfer's start.
    f.line.stallWriter();
    // The line is stalled, so these bytes are still unsent when the component purges. The purge
    // count rises whether or not output is dropped; only their arrival after the release shows
    // that they were spared.
    QVERIFY(f.port.WriteText(QByteArrayLiteral("last answer")));
    component.Purge();
    QCOMPARE(f.line.purges(), 1);
    f.line.releaseWriter();
    QTRY_COMPARE(f.line.written(), QByteArray("last answer"));
    f.port.Close();
    component.Purge(); // closed: nothing
    // Still 1 from the purge while open: an attached component with a closed port does not reach
    // the device.
    QCOMPARE(f.line.purges(), 1);
}

QTEST_GUILESS_MAIN(TestCommFakeDevice)
#include "test_comm_fake_device.moc"
