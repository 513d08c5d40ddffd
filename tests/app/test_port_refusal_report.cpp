// The terminal's report of a port it cannot open says what stands in the way: another program
// holding the device (the real xmodem-cli, through QSerialPort's lock), or the group whose
// members may open it, for a user outside it.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "nerva_com.h"
#include "permission_checks.h"
#include "port_holder.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "scripted_dialogs.h"
#include "va_comm.h"

using testsupport::PtyPair;

class TestPortRefusalReport : public QObject {
    Q_OBJECT
private slots:
    void reportSaysWhy_data();
    void reportSaysWhy();
};

void TestPortRefusalReport::reportSaysWhy_data() {
    QTest::addColumn<bool>("held");     // by another program, through its lock
    QTest::addColumn<QString>("group"); // the device's group; its owner (root) may not open it
    QTest::addColumn<QString>("said");  // %1 for the device, %2 for the holder's process
    QTest::newRow("in use by another program")
        << true << "tty"
        << "Can't open specified device %1 (Error 16, Device or resource busy): in use by another program "
           "(xmodem-cli, process %2)";
    QTest::newRow("a user outside the device's group")
        << false << "dialout"
        << "Can't open specified device %1 (Error 13, Permission denied): only members of the group dialout may "
           "open it: add the user to it (sudo adduser root dialout) and log in again."; // the report ends it
}

void TestPortRefusalReport::reportSaysWhy() {
    QFETCH(bool, held);
    QFETCH(QString, group);
    QFETCH(QString, said);
    PtyPair line;
    QVERIFY(line.isValid());
    std::unique_ptr<testsupport::PortHolder> holder;
    if (held) {
        holder = std::make_unique<testsupport::PortHolder>(line.devicePath());
        QVERIFY(holder->isHolding());
    } else {
        QCOMPARE(QProcess::execute("chgrp", {group, line.devicePath()}), 0);
        QVERIFY(QFile::setPermissions(line.devicePath(), QFile::ReadGroup | QFile::WriteGroup));
    }
    QTemporaryDir folder;
    testsupport::ScriptedDialogs dialogs;
    ProgramWindows windows(dialogs, settings::SettingsFile{folder.filePath("nerva-com-33.ini")},
                           comm::makeSerialPortDevice, StartLine{line.devicePath(), {}});
    TfrmTerm &term = windows.term();
    {
        // The port's thread starts from this one and takes its permissions along.
        PermissionChecksOn checks;
        term.show();
        term.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&term));
    }
    const QString process = holder ? QString::number(holder->processId()) : QString();
    QCOMPARE(dialogs.errors, QStringList{QString(said).replace("%1", line.devicePath()).replace("%2", process)});
    QVERIFY(!term.VaComm1->Active());
}

QTEST_MAIN(TestPortRefusalReport)
#include "test_port_refusal_report.moc"
