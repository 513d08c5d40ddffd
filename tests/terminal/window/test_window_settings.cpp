// The windows' sections of the settings file: what a stored file gives at start, what a
// close and "Ok" write, and their failures.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "TextSet.h"
#include "loader.h"
#include "nerva_com.h"
#include "test_files.h"
#include "va_comm.h"
#include "window/terminal_view.h"
#include "window_fixture.h"

using windowtest::Windows;

// Each test builds its own Windows over a fresh temporary folder, so no settings carry over from
// one test to another. Stored text is handed to the fixture, which writes it before it makes the
// windows.
class TestWindowSettings : public QObject {
    Q_OBJECT
private slots:
    void storedValues_data();
    void storedValues();
    void transferRowsFollowActiveXfer();
    void closeWritesMainSectionsOnly();
    void okWritesTransferOnly();
    void failedWrites();
};

// Each row gives a settings text, the name of one observed value in storedValues, and that value
// as a string.
void TestWindowSettings::storedValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("heightTERM as written") << QByteArray("[Form]\nheightTERM=500\n") << "height" << "500";
    // Section and key names are matched without regard to case.
    QTest::newRow("HEIGHTterm by hand") << QByteArray("[form]\nHEIGHTterm=500\n") << "height" << "500";
    // Any non-zero number counts as on, so 2 and -1 both tick the item, while text that is not a
    // number counts as off.
    QTest::newRow("HWFlow=2") << QByteArray("[Comms]\nHWFlow=2\n") << "hwflow" << "1";
    QTest::newRow("HWFlow=-1") << QByteArray("[Comms]\nHWFlow=-1\n") << "hwflow" << "1";
    QTest::newRow("HWFlow=yes") << QByteArray("[Comms]\nHWFlow=yes\n") << "hwflow" << "0";
    // Both hexadecimal prefixes are accepted. The lowest byte is red, so 0xFF (255) becomes
    // #ff0000 and not blue.
    QTest::newRow("Colour=0xFF") << QByteArray("[Window]\nColour=0xFF\n") << "background" << "#ff0000";
    QTest::newRow("Colour=$FF") << QByteArray("[Window]\nColour=$FF\n") << "background" << "#ff0000";
    // The stored number is a position in the combo box, not a speed; -1 is also the box's index
    // for no selection, and a position past the end falls back to it.
    QTest::newRow("Baud -1") << QByteArray("[Comms]\nBaud=-1\n") << "baud" << "-1";
    QTest::newRow("Baud beyond the list") << QByteArray("[Comms]\nBaud=20\n") << "baud" << "-1";
    // Again a list position, so 7 does not mean seven data bits.
    QTest::newRow("DataBits beyond the list") << QByteArray("[Comms]\nDataBits=7\n") << "databits" << "-1";
    QTest::newRow("Port beyond the list") << QByteArray("[Comms]\nPort=999\n") << "port" << "";
    QTest::newRow("Port <none>") << QByteArray("[Comms]\nPort=0\n") << "port" << "";
    // The folder is derived from LastFile and keeps its trailing slash.
    QTest::newRow("last file and its folder") << QByteArray("[File]\nLastFile=/tmp/prog/test.bas\n") << "folder" << "/tmp/prog/";
    QTest::newRow("loader file") << QByteArray("[Loader]\nFileName=/x/a.hex\n") << "loader" << "/x/a.hex";
}

void TestWindowSettings::storedValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    Windows w({}, file);
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    // All values are collected for every row and one is compared. An unknown name would yield an
    // empty string, which the port rows expect, so the names here must match those in the data.
    const QMap<QString, QString> seen{
        {"height", QString::number(t.frameGeometry().height())},
        {"hwflow", QString::number(t.HWFlow1->isChecked())},
        {"background", t.terminalBackground().name()},
        {"baud", QString::number(t.cboBaudRate->currentIndex())},
        {"databits", QString::number(t.cboDataBits->currentIndex())},
        {"port", t.VaComm1->PortName()},
        {"folder", t.dlgOpenInitialDir},
        {"loader", w.loader().txtXModemFileName->text()},
    };
    QCOMPARE(seen.value(what), expected);
}

void TestWindowSettings::transferRowsFollowActiveXfer() {
    Windows off({}, "[Transfer]\nActiveXfer=0\nEolChar=62\n");
    QVERIFY(!off.transfer().chkXferOpt->isChecked());
    QVERIFY(!off.transfer().txtSend2->isEnabled());
    QCOMPARE(off.transfer().txtEolChar->text(), QStringLiteral("62"));
    // A real click rather than setChecked, so the rows must follow the check box as a user works
    // it.
    QTest::mouseClick(off.transfer().chkXferOpt, Qt::LeftButton);
    QVERIFY(off.transfer().txtSend2->isEnabled());

    // With no settings file the windows show their built-in defaults.
    Windows defaults;
    QVERIFY(defaults.transfer().chkXferOpt->isChecked());
    QVERIFY(defaults.transfer().txtWait4->isEnabled());
    QCOMPARE(defaults.transfer().txtSend2->text(), QStringLiteral("loadh"));
    // This option is on by default but greyed out, so both states are checked.
    QVERIFY(defaults.transfer().chkOnError->isChecked() && !defaults.transfer().chkOnError->isEnabled());
}

void TestWindowSettings::closeWritesMainSectionsOnly() {
    // A comment, a transfer value and an unknown section with spaces around its equals sign:
    // closing must leave all of it byte for byte, with the new sections after it.
    const QByteArray start("; kept\n[Transfer]\nEolChar=9\n[Unknown]\nx = 1\n");
    auto w = std::make_unique<Windows>(comm::DeviceFactory{}, start);
    QVERIFY(w->showAndActivate());
    // Toggles echo away from its default, so Echo=1 below shows that the current state is written
    // and not just the defaults.
    w->term().Echo1->trigger();
    w->term().close();
    const QByteArray written = testsupport::readFile(w->settingsFile());
    QVERIFY(written.startsWith(start));
    // Keys without a value are only checked for presence. The colours are decimal with red lowest:
    // 65535 is 0x00FFFF, yellow, and 10485760 is 0xA00000, a dark blue.
    for (const char *key : {"LastUpdate=", "Baud=6", "Port=", "StopBits=2", "DataBits=4", "Echo=1",
                            "Font=Fixedsys", "FontColour=65535", "FontSize=9", "Colour=10485760",
                            "FilterIndex=1", "LastFile=", "DTRLow=0", "widthTERM=551", "heightTERM=436",
                            "FileName=hex file"})
        QVERIFY2(written.contains(key), key);
    QVERIFY(w->dialogs.messages.isEmpty());
}

void TestWindowSettings::okWritesTransferOnly() {
    Windows w({}, "[Comms]\nBaud=3\n");
    w.transfer().txtEolChar->setText("62");
    w.transfer().show();
    QTest::mouseClick(w.transfer().btnOk, Qt::LeftButton);
    QVERIFY(!w.transfer().isVisible());
    const QByteArray written = testsupport::readFile(w.settingsFile());
    // The stored [Comms] section stays as it was and the new section follows it directly.
    QVERIFY(written.startsWith("[Comms]\nBaud=3\n[Transfer]\nchEolChar=1\nEolChar=62\n"));
    QVERIFY(written.endsWith("Wait4=100\nActiveXfer=1\n"));
    // Two original lines, the [Transfer] heading and its 25 keys make 28, so no other section can
    // have been added.
    QCOMPARE(written.count('\n'), 2 + 1 + 25);
}

void TestWindowSettings::failedWrites() {
    // A folder where the settings file should be: no write can replace it (root ignores
    // permission bits, so a read-only file would not show it).
    Windows w;
    // Possible only because a fixture made without settings text writes no file, which leaves the
    // path free.
    QVERIFY(QDir().mkdir(w.settingsFile()));
    w.transfer().show();
    QTest::mouseClick(w.transfer().btnOk, Qt::LeftButton);
    // Comparing the whole list also proves that just one error was reported.
    QCOMPARE(w.dialogs.errors, QStringList{"Unable to write to " + w.settingsFile() + "."});
    QVERIFY(w.transfer().isVisible()); // hidden only after a successful save

    QVERIFY(w.showAndActivate());
    w.term().close();
    // A failed save on closing is reported through showMessage, whereas the transfer window uses
    // showError.
    QCOMPARE(w.dialogs.messages, QStringList{"Cant update settings"});
    QVERIFY(!w.term().isVisible()); // the window closes all the same
}

QTEST_MAIN(TestWindowSettings)
#include "test_window_settings.moc"
