// Opening the port object on a real pseudo-terminal: line settings as the kernel holds
// them, open failures with their texts, the modem lines of a device that has none, and the
// port list.

#include <QTemporaryFile>
#include <QTest>

#include "comm_test_support.h"
#include "line_readback.h"
#include "pty_pair.h"
#include "va_comm.h"

using comm::DataBits;
using comm::StopBits;
using commtest::commErrorOf;
using commtest::LineReadback;

namespace {
const QString kPortIsOpen = QStringLiteral("Can't perform this operation while port is open");
} // namespace

class TestCommPtyOpen : public QObject {
    Q_OBJECT
private slots:
    void lineSettingsReachTheDevice_data();
    void lineSettingsReachTheDevice();
    void openFailures_data();
    void openFailures();
    void fourDataBitsAreRefusedAndTheDeviceReleased();
    void openingTwice();
    void portNameIsFixedWhileOpen();
    void deviceWithoutModemLines();
    void portListAddsNervatermPorts();
};

// A pseudo-terminal keeps 8 data bits whatever is asked (the kernel forces them), so data
// bits are shown with the fake device; rates, stop bits and flow control are shown here.
void TestCommPtyOpen::lineSettingsReachTheDevice_data() {
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<StopBits>("stopBits");
    QTest::addColumn<bool>("ctsFlow");
    QTest::addColumn<int>("expectedStopBits");
    // Each setting is tried along two paths: stored before Open() and applied by it, or changed on
    // a device already open. Both must leave the kernel with the same values.
    for (const bool whileOpen : {false, true}) {
        const char *when = whileOpen ? "while open" : "at open";
        QTest::addRow("9600, 1 stop bit %s", when) << whileOpen << 9600 << StopBits::One << false << 1;
        QTest::addRow("115200, 2 stop bits %s", when) << whileOpen << 115200 << StopBits::Two << false << 2;
        QTest::addRow("300 %s", when) << whileOpen << 300 << StopBits::One << false << 1;
        // Not one of the standard termios rates, so it passes only if the rate is handed to the
        // kernel as a plain number.
        QTest::addRow("free rate 232558 %s", when) << whileOpen << 232558 << StopBits::Two << false << 2;
        QTest::addRow("5000000 with CTS flow %s", when) << whileOpen << 5000000 << StopBits::One << true << 1;
    }
}

void TestCommPtyOpen::lineSettingsReachTheDevice() {
    QFETCH(bool, whileOpen);
    QFETCH(int, baudRate);
    QFETCH(StopBits, stopBits);
    QFETCH(bool, ctsFlow);
    QFETCH(int, expectedStopBits);
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    TVaComm port;
    port.SetPortName(pty.devicePath());
    const auto apply = [&] {
        port.SetUserBaudrate(baudRate);
        port.SetStopbits(stopBits);
        port.SetOutCtsFlow(ctsFlow);
    };
    if (whileOpen) {
        port.Open();
        apply();
    } else {
        apply();
        port.Open();
    }
    LineReadback line;
    // Asks the kernel through the master side rather than the port object, whose properties would
    // only repeat what was stored.
    QVERIFY(commtest::readLineSettings(pty.masterFd(), line));
    QCOMPARE(line.baudRate, unsigned(baudRate));
    QCOMPARE(line.dataBits, 8);
    QCOMPARE(line.stopBits, expectedStopBits);
    QCOMPARE(line.parity, false);
    QCOMPARE(line.rtsCts, ctsFlow);
}

void TestCommPtyOpen::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The texts show how a name becomes a path: a full path stays, a bare ttyNERVA9 gets /dev/ in
    // front, and an empty name stays empty instead of turning into /dev/.
    QTest::newRow("missing path") << "/dev/nerva-missing-0"
                                  << "Specified device not found (/dev/nerva-missing-0).";
    QTest::newRow("missing name") << "ttyNERVA9" << "Specified device not found (/dev/ttyNERVA9).";
    QTest::newRow("no port") << "" << "Specified device not found ().";
}

void TestCommPtyOpen::openFailures() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TVaComm port;
    port.SetPortName(name);
    QCOMPARE(commErrorOf([&] { port.Open(); }), expected);
    QVERIFY(!port.Active());
}

void TestCommPtyOpen::fourDataBitsAreRefusedAndTheDeviceReleased() {
    testsupport::PtyPair pty;
    QVERIFY(pty.isValid());
    TVaComm port;
    port.SetPortName(pty.devicePath());
    // A terminal's character size covers 5 to 8 bits only, so 4 cannot be expressed. Setting it on
    // a closed port is accepted; the refusal comes from Open().
    port.SetDatabits(DataBits::Four);
    QCOMPARE(commErrorOf([&] { port.Open(); }), QStringLiteral("Error writing dcb (22), Invalid argument"));
    QVERIFY(!port.Active());
    port.SetDatabits(DataBits::Eight);
    port.Open(); // a device still held would be refused as locked
    QVERIFY(port.Active());
    port.Close();
    // An ordinary file exists and can be opened, so it gets past the "not found" check and fails
    // at the first terminal call, with error 25.
    QTemporaryFile notATerminal;
    QVERIFY(notATerminal.open());
    port.SetPortName(notATerminal.fileName());
    QCOMPARE(commErrorOf([&] { port.Open(); }),
             QStringLiteral("Can't open specified device %1 (Error 25, Inappropriate ioctl for device)")
                 .arg(notATerminal.fileName()));
}

void TestCommPtyOpen::openingTwice() {
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    // The second Open() must raise without touching the first connection; the write below then has
    // to come out at the master side.
    QCOMPARE(commErrorOf([&] { port.Open(); }), kPortIsOpen);
    QVERIFY(port.Active());
    QVERIFY(port.WriteText(QByteArrayLiteral("still open")));
    QCOMPARE(pty.read(10), QByteArray("still open"));
}

void TestCommPtyOpen::portNameIsFixedWhileOpen() {
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    QCOMPARE(commErrorOf([&] { port.SetPortName(QStringLiteral("ttyUSB0")); }), kPortIsOpen);
    // The refused name must not be stored either, or the port would report a device other than the
    // one it holds.
    QCOMPARE(port.PortName(), pty.devicePath());
    port.Close();
    port.SetPortName(QStringLiteral("ttyUSB0"));
    // The path is worked out from the name alone, so no such device needs to exist.
    QCOMPARE(port.DevicePath(), QStringLiteral("/dev/ttyUSB0"));
}

void TestCommPtyOpen::deviceWithoutModemLines() {
    testsupport::PtyPair pty;
    TVaComm port;
    port.SetPortName(pty.devicePath());
    port.Open();
    // A pseudo-terminal has no modem lines to set, and the port accepts that silently. This
    // differs from a device whose line calls fail with EIO, where the same calls raise.
    QCOMPARE(commErrorOf([&] {
                 port.SetDTR(true);
                 port.SetRTS(false);
                 port.SetDTR(false);
                 port.SetRTS(true);
             }),
             QStringLiteral("<no error>"));
    // With no CTS line to read the answer is on, whereas a closed port answers off.
    QVERIFY(port.CtsOn());
    port.SetOutCtsFlow(true); // the driver then owns RTS; setting it is still accepted
    QCOMPARE(commErrorOf([&] { port.SetRTS(false); }), QStringLiteral("<no error>"));
}

void TestCommPtyOpen::portListAddsNervatermPorts() {
    // Entries are separated by colons. This value holds an empty entry and a repeated one on
    // purpose: four fields must yield two ports.
    qputenv("NERVATERM_PORTS", "/dev/pts/77:/tmp/board::/dev/pts/77");
    // Filled beforehand to show that ListPorts() replaces the list instead of adding to it.
    QStringList ports{QStringLiteral("left over")};
    TVaComm::ListPorts(ports);
    // Unset before the checks, because a failing check returns at once and would leave the
    // variable to whatever runs next.
    qunsetenv("NERVATERM_PORTS");
    QVERIFY(!ports.contains(QStringLiteral("left over")));
    QCOMPARE(ports.count(QStringLiteral("/dev/pts/77")), 1);
    // Only the tail is compared, since the machine's own serial ports may come first; the added
    // ones follow in the order given.
    QCOMPARE(ports.mid(ports.size() - 2), QStringList({QStringLiteral("/dev/pts/77"), QStringLiteral("/tmp/board")}));
    // A set drops duplicates, so equal sizes mean that no port is listed twice.
    QCOMPARE(QSet<QString>(ports.begin(), ports.end()).size(), ports.size());
}

QTEST_GUILESS_MAIN(TestCommPtyOpen)
#include "test_comm_pty_open.moc"
