// The port and baud rate chosen on the command line: once the stored settings are loaded they
// take the place of the stored ones, and the port opens on a real pseudo-terminal at that rate
// with bytes going both ways; a device that cannot be opened gets the usual report.

#include <QComboBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "line_readback.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "scripted_dialogs.h"
#include "test_files.h"
#include "va_comm.h"
#include "terminal_view.h"

using testsupport::PtyPair;

namespace {
// The program's windows with a command line's start line and a stored file that names
// another rate (9600) and the first listed port.
struct StartedWindows {
    explicit StartedWindows(const StartLine &line) {
        if (!testsupport::writeFile(settingsFile(), "[Comms]\nBaud=6\nPort=1\n"))
            qFatal("cannot write the test's settings file");
        windows = std::make_unique<ProgramWindows>(dialogs, settings::SettingsFile{settingsFile()},
                                                   comm::makeSerialPortDevice, line);
    }
    QString settingsFile() const { return folder.filePath(QStringLiteral("nerva-com-33.ini")); }
    TfrmTerm &term() const { return windows->term(); }
    bool showAndActivate() const {
        term().show();
        term().activateWindow();
        return QTest::qWaitForWindowActive(&term());
    }

    QTemporaryDir folder;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<ProgramWindows> windows;
};

unsigned deviceRate(const PtyPair &pty) {
    commtest::LineReadback line;
    return commtest::readLineSettings(pty.masterFd(), line) ? line.baudRate : 0;
}
} // namespace

class TestStartLine : public QObject {
    Q_OBJECT
private slots:
    void portOpensAtTheChosenRate_data();
    void portOpensAtTheChosenRate();
    void rateAloneLeavesThePortClosed();
    void deviceThatCannotBeOpenedIsReported();
};

void TestStartLine::portOpensAtTheChosenRate_data() {
    QTest::addColumn<bool>("listed"); // the device is in the port box's list
    QTest::addColumn<QString>("rate");
    QTest::addColumn<int>("ratePosition");
    QTest::newRow("listed port, 115200") << true << "115200" << 13;
    QTest::newRow("device path, 115200") << false << "115200" << 13;
    QTest::newRow("device path, 2000000") << false << "2000000" << 18;
    QTest::newRow("listed port, stored rate") << true << "" << 6;
}

void TestStartLine::portOpensAtTheChosenRate() {
    QFETCH(bool, listed);
    QFETCH(QString, rate);
    QFETCH(int, ratePosition);
    // The stored port is the first listed one, never the chosen one: the list is sorted by
    // name, so the chosen one is the pair whose name sorts last ("/dev/pts/10" before "/dev/pts/9").
    PtyPair first, second;
    QVERIFY(first.isValid() && second.isValid());
    const bool inOrder = QString::compare(first.devicePath(), second.devicePath(), Qt::CaseInsensitive) < 0;
    PtyPair &other = inOrder ? first : second;
    PtyPair &pty = inOrder ? second : first;
    qputenv("NERVATERM_PORTS", (listed ? other.devicePath() + ':' + pty.devicePath() : other.devicePath()).toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("NERVATERM_PORTS"); });
    StartedWindows w({pty.devicePath(), rate});
    TfrmTerm &t = w.term();
    QCOMPARE(t.cboPort->itemText(1), other.devicePath());
    QVERIFY(!t.VaComm1->Active()); // nothing happens before the settings are loaded
    QVERIFY(w.showAndActivate());

    QCOMPARE(w.dialogs.errors, QStringList());
    QVERIFY(t.VaComm1->Active());
    QVERIFY(t.spdConnect->isChecked());
    QCOMPARE(t.VaComm1->PortName(), pty.devicePath());
    QCOMPARE(t.cboPort->currentText(), pty.devicePath());
    QCOMPARE(t.cboPort->currentIndex(), listed ? t.cboPort->findText(pty.devicePath()) : -1);
    QCOMPARE(t.cboBaudRate->currentIndex(), ratePosition);
    QCOMPARE(t.VaComm1->UserBaudrate(), TfrmTerm::baudRates()[ratePosition].toInt());
    QCOMPARE(deviceRate(pty), TfrmTerm::baudRates()[ratePosition].toUInt());

    QTest::keyClicks(t.mmoTerm, "hi");
    QCOMPARE(pty.read(2), QByteArray("hi"));
    QVERIFY(pty.write("board says\r\n"));
    QVERIFY(QTest::qWaitFor([&] { return t.terminalText().endsWith("board says\r\n"); }));

    // The choice is kept as a choice in the boxes is: the close stores it.
    t.close();
    const QByteArray written = testsupport::readFile(w.settingsFile());
    QVERIFY2(written.contains("Baud=" + QByteArray::number(ratePosition) + "\n"), written.constData());
    QVERIFY2(written.contains("Port=" + QByteArray::number(t.cboPort->currentIndex()) + "\n"), written.constData());
}

void TestStartLine::rateAloneLeavesThePortClosed() {
    PtyPair stored;
    qputenv("NERVATERM_PORTS", stored.devicePath().toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("NERVATERM_PORTS"); });
    StartedWindows w({QString(), QStringLiteral("57600")});
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(!t.VaComm1->Active());
    QVERIFY(!t.spdConnect->isChecked());
    QCOMPARE(t.cboBaudRate->currentText(), "57600");
    QCOMPARE(t.VaComm1->UserBaudrate(), 57600);
    QCOMPARE(t.VaComm1->PortName(), stored.devicePath()); // the stored port, for the next connect
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QCOMPARE(deviceRate(stored), 57600u);
}

void TestStartLine::deviceThatCannotBeOpenedIsReported() {
    const QTemporaryDir folder;
    const QString missing = folder.path() + QStringLiteral("-port"); // a name of its own: ports are locked by name
    StartedWindows w({missing, QStringLiteral("115200")});
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.dialogs.errors, QStringList{"Specified device not found (" + missing + ")."});
    QVERIFY(!t.VaComm1->Active());
    QVERIFY(t.spdConnect->isChecked()); // as after a failed connect: the next click tries again
    QCOMPARE(t.cboPort->currentText(), missing);
    QCOMPARE(t.cboBaudRate->currentText(), "115200");
}

QTEST_MAIN(TestStartLine)
#include "test_start_line.moc"
