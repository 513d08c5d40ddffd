// The windows' sections of the settings file: what a stored file gives at start, what a
// close and "Ok" write, and their failures.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QScopeGuard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "text_transfer_dialog.h"
#include "loader_dialog.h"
#include "nerva_com.h"
#include "permission_checks.h"
#include "test_files.h"
#include "va_comm.h"
#include "terminal_view.h"
#include "window_fixture.h"

using windowtest::Windows;

// Each test starts the program's windows through the Windows fixture, in most cases with settings
// text that stands as the stored file before the start. The test then acts on the windows and
// checks what the widgets took over, or reads the settings file back after a close or an "Ok".
// Errors and messages go to the fixture's scripted dialogs, where a test compares the whole list,
// so an unexpected extra one fails too. The main window has to be shown before its frame is
// measured, and the file is read back only after the action that writes it.
class TestWindowSettings : public QObject {
    Q_OBJECT
private slots:
    void storedValues_data();
    void storedValues();
    void transferRowsFollowActiveXfer();
    void closeWritesMainSectionsOnly();
    void okWritesTransferOnly();
    void failedWrites();
    void readOnlyFolderWritableFile();
    void storedBoundsKeptOnScreen_data();
    void storedBoundsKeptOnScreen();
    void missingFontFallsBackToFixedWidth();
    void portChosenByItsNameFirst_data();
    void portChosenByItsNameFirst();
};

namespace {
// Scripted dialogs that also note the font each font dialog starts from.
class FontDialogWatch : public testsupport::ScriptedDialogs {
public:
    QList<QFont> initialFonts;
    // Notes the starting font before the base class answers, so the scripted result stays the same
    // and the list grows by one for each font dialog opened.
    std::optional<QFont> chooseFont(QWidget *parent, const QFont &initial) override {
        initialFonts.append(initial);
        return ScriptedDialogs::chooseFont(parent, initial);
    }
};
} // namespace

void TestWindowSettings::storedValues_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("expected");
    QTest::newRow("heightTERM as written") << QByteArray("[Form]\nheightTERM=500\n") << "height" << "500";
    // Section and key names match whatever their case: this row gives the same 500 as the row
    // above.
    QTest::newRow("HEIGHTterm by hand") << QByteArray("[form]\nHEIGHTterm=500\n") << "height" << "500";
    // The value is read as a number and anything but 0 checks the item, so 2 and -1 both count as
    // on. Text that is no number, such as "yes", gives off.
    QTest::newRow("HWFlow=2") << QByteArray("[Comms]\nHWFlow=2\n") << "hwflow" << "1";
    QTest::newRow("HWFlow=-1") << QByteArray("[Comms]\nHWFlow=-1\n") << "hwflow" << "1";
    QTest::newRow("HWFlow=yes") << QByteArray("[Comms]\nHWFlow=yes\n") << "hwflow" << "0";
    QTest::newRow("Reconnect=0") << QByteArray("[Comms]\nReconnect=0\n") << "reconnect" << "0";
    // The file has a [Comms] section but no Reconnect key, so this shows the default of a single
    // missing key, not of a missing file.
    QTest::newRow("no Reconnect: on") << QByteArray("[Comms]\nHWFlow=1\n") << "reconnect" << "1";
    // The lowest byte of the number is red: 0xFF is 255, which gives #ff0000. The next row gives
    // the same number with the $ prefix for hexadecimal.
    QTest::newRow("Colour=0xFF") << QByteArray("[Window]\nColour=0xFF\n") << "background" << "#ff0000";
    QTest::newRow("Colour=$FF") << QByteArray("[Window]\nColour=$FF\n") << "background" << "#ff0000";
    // A position outside the list, below or above, leaves the box with nothing chosen (-1) and is
    // not moved to the nearest entry.
    QTest::newRow("Baud -1") << QByteArray("[Comms]\nBaud=-1\n") << "baud" << "-1";
    QTest::newRow("Baud beyond the list") << QByteArray("[Comms]\nBaud=20\n") << "baud" << "-1";
    QTest::newRow("DataBits beyond the list") << QByteArray("[Comms]\nDataBits=7\n") << "databits" << "-1";
    QTest::newRow("Port beyond the list") << QByteArray("[Comms]\nPort=999\n") << "port" << "";
    QTest::newRow("Port <none>") << QByteArray("[Comms]\nPort=0\n") << "port" << "";
    // The folder is cut from the stored file's path and keeps its closing slash.
    QTest::newRow("last file and its folder") << QByteArray("[File]\nLastFile=/tmp/prog/test.bas\n") << "folder" << "/tmp/prog/";
    QTest::newRow("loader file") << QByteArray("[Loader]\nFileName=/x/a.hex\n") << "loader" << "/x/a.hex";
}

void TestWindowSettings::storedValues() {
    QFETCH(QByteArray, file);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    Windows w({}, file);
    // The frame's height is known only once the window is shown, so this comes before the values
    // are gathered.
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    const QMap<QString, QString> seen{
        {"height", QString::number(t.frameGeometry().height())},
        {"hwflow", QString::number(t.HWFlow1->isChecked())},
        {"reconnect", QString::number(t.Reconnect1->isChecked())},
        {"background", t.terminalBackground().name()},
        {"baud", QString::number(t.cboBaudRate->currentIndex())},
        {"databits", QString::number(t.cboDataBits->currentIndex())},
        {"port", t.VaComm1->PortName()},
        {"folder", t.dlgOpenInitialDir},
        {"loader", w.loader().txtXModemFileName->text()},
    };
    // The map gives an empty string for a key it lacks, so a row's "what" must be one of the keys
    // above, most of all in the rows that expect an empty port name.
    QCOMPARE(seen.value(what), expected);
}

// A stored name found in the list wins over the stored position: in the first row Port=1 alone
// would mean /tmp/nt-a, yet the name picks /tmp/nt-b.
void TestWindowSettings::portChosenByItsNameFirst_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("port");
    // The list: "<none>", /tmp/nt-a, /tmp/nt-b, then this machine's own ports.
    QTest::newRow("the name where the position moved") << QByteArray("[Comms]\nPort=1\nPortName=/tmp/nt-b\n") << "/tmp/nt-b";
    QTest::newRow("a name no longer listed: the position")
        << QByteArray("[Comms]\nPort=1\nPortName=/tmp/nt-gone\n") << "/tmp/nt-a";
    QTest::newRow("no name, as older files have it") << QByteArray("[Comms]\nPort=2\n") << "/tmp/nt-b";
}

void TestWindowSettings::portChosenByItsNameFirst() {
    QFETCH(QByteArray, file);
    QFETCH(QString, port);
    // Set before the windows are built, so that their port list already has these two names in
    // front.
    qputenv("NERVATERM_PORTS", "/tmp/nt-a:/tmp/nt-b");
    // A failed check returns early from the test; the guard still clears the variable, and later
    // tests see the machine's plain list.
    const auto unset = qScopeGuard([] { qunsetenv("NERVATERM_PORTS"); });
    auto w = std::make_unique<Windows>(comm::DeviceFactory{}, file);
    QVERIFY(w->showAndActivate());
    QCOMPARE(w->term().VaComm1->PortName(), port);
    QCOMPARE(w->term().cboPort->currentText(), port);
    w->term().close();
    const QByteArray written = testsupport::readFile(w->settingsFile());
    // The port in use is what gets written, not the name read at the start: the row with
    // /tmp/nt-gone writes PortName=/tmp/nt-a. The line break in the search makes sure the whole
    // value matches.
    QVERIFY2(written.contains("PortName=" + port.toLocal8Bit() + "\n"), written.constData());
}

// ActiveXfer=0 disables the rows without dropping what the section holds: EolChar is still loaded.
void TestWindowSettings::transferRowsFollowActiveXfer() {
    Windows off({}, "[Transfer]\nActiveXfer=0\nEolChar=62\n");
    QVERIFY(!off.transfer().chkXferOpt->isChecked());
    QVERIFY(!off.transfer().txtSend2->isEnabled());
    QCOMPARE(off.transfer().txtEolChar->text(), QStringLiteral("62"));
    // The click shows that the rows follow the check box while the dialog lives, not just when the
    // settings are loaded.
    QTest::mouseClick(off.transfer().chkXferOpt, Qt::LeftButton);
    QVERIFY(off.transfer().txtSend2->isEnabled());

    Windows defaults;
    QVERIFY(defaults.transfer().chkXferOpt->isChecked());
    QVERIFY(defaults.transfer().txtWait4->isEnabled());
    QCOMPARE(defaults.transfer().txtSend2->text(), QStringLiteral("loadh"));
    // This option is on and cannot be changed by the user, even with the rows enabled.
    QVERIFY(defaults.transfer().chkOnError->isChecked() && !defaults.transfer().chkOnError->isEnabled());
}

void TestWindowSettings::closeWritesMainSectionsOnly() {
    // [Transfer] stands between other text on purpose: a key added to it by the close would push
    // [Unknown] down and break the check that the file still starts with these bytes.
    const QByteArray start("; kept\n[Transfer]\nEolChar=9\n[Unknown]\nx = 1\n");
    auto w = std::make_unique<Windows>(comm::DeviceFactory{}, start);
    QVERIFY(w->showAndActivate());
    // Echo=1 in the list below is the state after this trigger, so the close writes what the
    // window holds at that moment.
    w->term().Echo1->trigger();
    w->term().close();
    const QByteArray written = testsupport::readFile(w->settingsFile());
    QVERIFY(written.startsWith(start));
    // Keys given without a value are checked for presence only. The others compare the start of
    // the value.
    for (const char *key : {"LastUpdate=", "Baud=6", "Port=", "StopBits=2", "DataBits=4", "Echo=1",
                            "Font=Fixedsys", "FontColour=65535", "FontSize=9", "Colour=10485760",
                            "FilterIndex=1", "LastFile=", "DTRLow=0", "Reconnect=1", "widthTERM=551",
                            "heightTERM=436", "FileName=hex file"})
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
    // The stored section stays first and unchanged, and the new one follows it directly.
    QVERIFY(written.startsWith("[Comms]\nBaud=3\n[Transfer]\nchEolChar=1\nEolChar=62\n"));
    QVERIFY(written.endsWith("Wait4=100\nActiveXfer=1\n"));
    // Two stored lines, one section header and 25 keys make 28 lines, so "Ok" has added nothing of
    // the main window's sections.
    QCOMPARE(written.count('\n'), 2 + 1 + 25);
}

void TestWindowSettings::failedWrites() {
    // A folder where the settings file should be: no write can replace it (root ignores
    // permission bits, so a read-only file would not show it).
    Windows w;
    // This succeeds only while nothing stands at that path, which holds because the fixture was
    // given no settings text.
    QVERIFY(QDir().mkdir(w.settingsFile()));
    w.transfer().show();
    QTest::mouseClick(w.transfer().btnOk, Qt::LeftButton);
    QCOMPARE(w.dialogs.errors, QStringList{"Unable to write to " + w.settingsFile() + "."});
    QVERIFY(w.transfer().isVisible()); // hidden only after a successful save

    QVERIFY(w.showAndActivate());
    w.term().close();
    // A failed close reports through the messages, while a failed "Ok" reports through the errors
    // and names the path.
    QCOMPARE(w.dialogs.messages, QStringList{"Cant update settings"});
    QVERIFY(!w.term().isVisible()); // the window closes all the same
}

void TestWindowSettings::readOnlyFolderWritableFile() {
    // The folder takes no new file, the file may be written: the close writes it in place.
    auto w = std::make_unique<Windows>(comm::DeviceFactory{}, "; kept\n[Comms]\nBaud=3\n");
    QVERIFY(w->showAndActivate());
    const QString folder = w->settingsFolder();
    // The right to enter the folder stays, since without it the settings file itself could not be
    // opened.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    // Declared after the fixture, so it runs before the fixture is destroyed, and the folder can
    // be emptied again.
    const auto restore = qScopeGuard(
        [&] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    {
        PermissionChecksOn checks;
        // If this file can be created, the permission bits have no effect here and the test would
        // prove nothing, so it is skipped.
        if (QFile(QDir(folder).filePath("probe")).open(QIODevice::WriteOnly))
            QSKIP("permission bits do not bind this process");
        w->term().close();
    }
    QCOMPARE(w->dialogs.messages, QStringList());
    const QByteArray written = testsupport::readFile(w->settingsFile());
    QVERIFY(written.startsWith("; kept\n[Comms]\nBaud=3\n"));
    for (const char *key : {"LastUpdate=", "DataBits=4", "widthTERM=551", "FileName=hex file"})
        QVERIFY2(written.contains(key), key);
    // The listing includes hidden files, so a temporary file left by an attempt to replace the
    // settings would show up.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"nerva-com-33.ini"});
}

void TestWindowSettings::storedBoundsKeptOnScreen_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<QRect>("expected");
    const QRect screen = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    // The rows place a window of 300 by 200 with some room around it, so a smaller screen would
    // make their expected values wrong.
    QVERIFY(screen.width() > 400 && screen.height() > 300);
    const auto form = [](qint64 width, qint64 height, qint64 left, qint64 top) {
        return QStringLiteral("widthTERM=%1\nheightTERM=%2\nleftTERM=%3\ntopTERM=%4\n")
            .arg(width).arg(height).arg(left).arg(top).toLatin1();
    };
    // These edges lie one past the last pixel, unlike QRect::right() and bottom(), so right - 300
    // is the left of a 300 wide window that just touches the edge.
    const int right = screen.left() + screen.width(), bottom = screen.top() + screen.height();
    QTest::newRow("fits: as stored") << form(300, 200, screen.left() + 10, screen.top() + 20)
                                     << QRect(screen.left() + 10, screen.top() + 20, 300, 200);
    // The width is cut to the screen's, and a window that wide fits only at the screen's left
    // edge, whatever left was stored.
    QTest::newRow("largest width") << form(2147483647, 200, 10, screen.top() + 20)
                                   << QRect(screen.left(), screen.top() + 20, screen.width(), 200);
    // Adding a size to a position this large would overflow an int; the window must still end at
    // the right edge with its height cut to the screen's.
    QTest::newRow("largest height and position") << form(300, 2147483647, 2147483647, 2147483647)
                                                 << QRect(right - 300, screen.top(), 300, screen.height());
    QTest::newRow("smallest position") << form(300, 200, -2147483648LL, -2147483648LL)
                                       << QRect(screen.left(), screen.top(), 300, 200);
    // The window would reach 200 past the right edge and 150 past the bottom, so it moves left and
    // up by that much and keeps its size.
    QTest::newRow("partly off the right and bottom edges")
        << form(300, 200, right - 100, bottom - 50) << QRect(right - 300, bottom - 200, 300, 200);
}

void TestWindowSettings::storedBoundsKeptOnScreen() {
    QFETCH(QByteArray, form);
    QFETCH(QRect, expected);
    Windows w({}, "[Form]\n" + form);
    QVERIFY(w.showAndActivate());
    QCOMPARE(w.term().frameGeometry(), expected);
}

void TestWindowSettings::missingFontFallsBackToFixedWidth() {
    // The system's fixed font may carry an alias as its name; QFontInfo gives the family really
    // used, which the checks below can compare.
    const QString fixedFamily = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    if (QFontDatabase::hasFamily(QStringLiteral("Fixedsys")))
        QSKIP("this system has Fixedsys");
    // Declared before the windows, which get a pointer to it, so it is destroyed after them.
    FontDialogWatch dialogs;
    auto w = std::make_unique<Windows>(comm::DeviceFactory{}, QByteArray("[Window]\nFontSize=11\n"), &dialogs);
    QVERIFY(w->showAndActivate());
    TerminalView *area = w->term().mmoTerm;
    // The widget's font holds the name asked for, while QFontInfo tells what is drawn in its
    // place.
    const QFontInfo shown(area->font());
    QVERIFY(shown.fixedPitch());
    QCOMPARE(shown.family(), fixedFamily);
    QCOMPARE(shown.pointSize(), 11);
    QCOMPARE(area->font().family(), QStringLiteral("Fixedsys")); // the stored name is kept

    w->term().Font1->trigger(); // cancelled
    QCOMPARE(dialogs.initialFonts.size(), 1);
    // The font dialog starts from the font on screen, not from the stored name that this system
    // lacks.
    QCOMPARE(dialogs.initialFonts.first().family(), fixedFamily);
    QCOMPARE(dialogs.initialFonts.first().pointSize(), 11);

    w->term().close();
    const QByteArray written = testsupport::readFile(w->settingsFile());
    // Neither the fallback nor the cancelled dialog reaches the file: the stored name and size go
    // back as they came.
    QVERIFY(written.contains("Font=Fixedsys\n"));
    QVERIFY(written.contains("FontSize=11\n"));
}

QTEST_MAIN(TestWindowSettings)
#include "test_window_settings.moc"
