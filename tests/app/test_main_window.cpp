// The main window on the offscreen platform: its start-up state, the port tool bar's
// refusals and messages, and the keyboard and display over a real pseudo-terminal.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "fake_device.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "text_transfer_dialog.h"
#include "xmodem_dialog.h"
#include "va_comm.h"
#include "terminal_view.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using windowtest::Windows;

namespace {
// Shows the main window and connects it, with the connect button, to its fake line.
bool showConnected(Windows &w) {
    // Activation has to come before the port name is set: the first one loads the settings, which
    // set a port name of their own and would replace "ttyFAKE0".
    if (!w.showAndActivate())
        return false;
    w.term().VaComm1->SetPortName(QStringLiteral("ttyFAKE0"));
    w.term().spdConnect->click();
    return w.term().VaComm1->Active();
}

// What the terminal holds after start-up. Tests count positions in its first line: 7 is just
// behind "Version", 8 is just before "0.32". It ends with a line break, so appended text starts on
// a fresh line.
const QByteArray kStartText("Version 0.32\r\nNOTE text transfer does not use CTS but\r\nBinary transfer does.\r\n");

// Chooses an item of a box as the user does, which reports it to the box's handler.
void choose(QComboBox *box, int position) {
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand; without it the handler would not run.
    box->setCurrentIndex(position);
    emit box->activated(position);
}

// Opens the main window's port on the pseudo-terminal.
bool openOn(Windows &w, const PtyPair &pty) {
    // The window is not shown here. A test that needs focus or the loaded settings calls
    // showAndActivate first, because a first activation after this point would load a port name
    // over this one.
    w.term().VaComm1->SetPortName(pty.devicePath());
    w.term().spdConnect->click();
    // Both the port and the button are checked, so an open that fails, or a button out of step
    // with its port, makes the caller's QVERIFY fail.
    return w.term().VaComm1->Active() && w.term().spdConnect->isChecked();
}
} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// exists. Each test builds its own Windows, so settings, port and the recorded messages and errors
// start afresh.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startUpState();
    void selectPortFirst();
    void lineSettingMessages_data();
    void lineSettingMessages();
    void baudRateTypedIntoTheBox();
    void refreshKeepsThePortName();
    void keysSentWithAndWithoutEcho();
    void typingEditsLocallyWhileClosed();
    void keysNeitherSentNorInserted_data();
    void keysNeitherSentNorInserted();
    void keyRefusedByAFullQueueIsNotInserted();
    void typingIntoALineSettingBox_data();
    void typingIntoALineSettingBox();
    void typedPortPathIsTheOneUsed_data();
    void typedPortPathIsTheOneUsed();
    void longPortNamesFitTheList();
    void receivedTextShown();
    void boardsFirstOutputStartsALine();
    void lineBoxesSayWhatTheyHold_data();
    void lineBoxesSayWhatTheyHold();
    void vanishingPortReportedOnce();
    void dialogsPlacedByTheMainWindow();
};

// Checks two stages in turn: the window as constructed, then after the first activation has loaded
// the defaults. The baud rate box, for example, goes from 300 to 9600 and the stop bits box from
// 1.5 to 2.
void TestMainWindow::startUpState() {
    Windows w;
    TfrmTerm &t = w.term();
    // What the boxes show until the first activation loads the settings.
    QCOMPARE(t.windowTitle(), QStringLiteral("Nerva-Com"));
    QCOMPARE(t.cboBaudRate->count(), 20);
    QCOMPARE(t.cboBaudRate->currentText(), QStringLiteral("300"));
    QCOMPARE(t.cboStopBits->currentText(), QStringLiteral("1.5"));
    QCOMPARE(t.cboDataBits->currentText(), QStringLiteral("8"));
    QCOMPARE(t.cboPort->itemText(0), QStringLiteral("<none>"));
    QCOMPARE(t.cboPort->currentIndex(), t.cboPort->count() > 1 ? 1 : -1);
    QVERIFY(t.VaComm1->PortName().isEmpty()); // no port before the settings give one

    // The first activation, with no settings file: every default.
    QVERIFY(w.showAndActivate());
    QCOMPARE(t.cboBaudRate->currentText(), QStringLiteral("9600"));
    // The box and the port component are compared separately, since a box can show a value that
    // was never applied to the port.
    QCOMPARE(t.VaComm1->UserBaudrate(), 9600);
    QCOMPARE(t.cboStopBits->currentText(), QStringLiteral("2"));
    QCOMPARE(t.VaComm1->Stopbits(), comm::StopBits::Two);
    QCOMPARE(t.cboDataBits->currentText(), QStringLiteral("8"));
    // Compared with the window's own answer for port 1, not with a fixed name, because the ports
    // differ between machines.
    QCOMPARE(t.VaComm1->PortName(), t.portNumberOf(1));
    QCOMPARE(t.frameGeometry().size(), QSize(551, 436));
    QCOMPARE(t.mmoTerm->font().family(), QStringLiteral("Fixedsys"));
    QCOMPARE(t.mmoTerm->font().pointSize(), 9);
    QCOMPARE(t.terminalFontColour(), QColor(255, 255, 0));
    QCOMPARE(t.terminalBackground(), QColor(0, 0, 160));
    QVERIFY(w.dialogs.messages.isEmpty() && w.dialogs.errors.isEmpty());

    QCOMPARE(t.terminalText(), kStartText);
    QVERIFY(t.ProgressBar1->isVisible());
    QCOMPARE(t.ProgressBar1->value(), 0);
    QVERIFY(!t.btnCancel->isVisible());
    // The caret is at the very end. characterCount includes the closing paragraph separator, so
    // the last position is one less: a document holding "ab" counts 3 and ends at position 2.
    QCOMPARE(t.mmoTerm->textCursor().position(), t.mmoTerm->document()->characterCount() - 1);
    QVERIFY(!t.spdConnect->isChecked());
    QVERIFY(!t.Echo1->isChecked() && !t.mnuCtrl->isChecked() && !t.HWFlow1->isChecked() && !t.DTRlow1->isChecked());
}

// The window is never activated here, so no settings have been loaded and the port name is still
// empty when connect is clicked.
void TestMainWindow::selectPortFirst() {
    Windows w;
    w.term().spdConnect->click();
    QCOMPARE(w.dialogs.messages, QStringList{"Select a port first"});
    // A click toggles a checkable button by itself, so this shows that the refusal has put it
    // back.
    QVERIFY(!w.term().spdConnect->isChecked());
    QVERIFY(!w.term().VaComm1->Active());
}

void TestMainWindow::lineSettingMessages_data() {
    QTest::addColumn<bool>("stopBitsBox");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("positionAfter");
    // Held as int because the rows mix two enums, stop bits and data bits, in one column.
    QTest::addColumn<int>("applied");
    QTest::newRow("1 stop bit") << true << 0 << QString() << 0 << int(comm::StopBits::One);
    // The box stays on 1.5 (position 1) although two stop bits are applied; in the data bits row
    // below the box itself moves, from 4 to 5.
    QTest::newRow("1.5 stop bits give 2")
        << true << 1 << "Sorry 1.5 stop bits not available at this time, using 2" << 1 << int(comm::StopBits::Two);
    QTest::newRow("2 stop bits") << true << 2 << QString() << 2 << int(comm::StopBits::Two);
    QTest::newRow("4 data bits give 5")
        << false << 0 << "Sorry 4 data bits not available at this time -- using 5" << 1 << int(comm::DataBits::Five);
    // The data bits list starts at 4, so position 3 stands for 7.
    QTest::newRow("7 data bits") << false << 3 << QString() << 3 << int(comm::DataBits::Seven);
}

void TestMainWindow::lineSettingMessages() {
    QFETCH(bool, stopBitsBox);
    QFETCH(int, position);
    QFETCH(QString, message);
    QFETCH(int, positionAfter);
    QFETCH(int, applied);
    Windows w;
    TfrmTerm &t = w.term();
    QComboBox *box = stopBitsBox ? t.cboStopBits : t.cboDataBits;
    choose(box, position);
    // An empty message column means that no message at all may appear, so it is turned into an
    // empty list and not into a list with one empty string.
    QCOMPARE(w.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(box->currentIndex(), positionAfter);
    QCOMPARE(stopBitsBox ? int(t.VaComm1->Stopbits()) : int(t.VaComm1->Databits()), applied);
}

void TestMainWindow::baudRateTypedIntoTheBox() {
    // Every intermediate number is applied; the emptied box fails with the conversion error.
    Windows w;
    TfrmTerm &t = w.term();
    // Selecting everything first lets one Backspace empty the box in a single edit, which gives
    // exactly one conversion error.
    t.cboBaudRate->lineEdit()->selectAll();
    QTest::keyClick(t.cboBaudRate->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(w.dialogs.errors, QStringList{"'' is not a valid integer value."});
    QTest::keyClicks(t.cboBaudRate->lineEdit(), "48");
    QCOMPARE(t.VaComm1->UserBaudrate(), 48);
    QTest::keyClicks(t.cboBaudRate->lineEdit(), "00");
    QCOMPARE(t.VaComm1->UserBaudrate(), 4800);
    // Still the one error from the emptied box: none of the numbers typed afterwards added
    // another.
    QCOMPARE(w.dialogs.errors.size(), 1);
}

void TestMainWindow::refreshKeepsThePortName() {
    PtyPair pty;
    QVERIFY(pty.isValid());
    // Set before the window is built, so that its port list already contains the pseudo-terminal.
    qputenv("NERVATERM_PORTS", pty.devicePath().toLocal8Bit());
    Windows w;
    TfrmTerm &t = w.term();
    const int position = t.cboPort->findText(pty.devicePath());
    QVERIFY(position > 0);
    choose(t.cboPort, position);
    QCOMPARE(t.VaComm1->PortName(), pty.devicePath());
    t.RefreshPorts1->trigger();
    // Refreshing leaves no entry selected, yet the port keeps its name. Connecting afterwards must
    // therefore rely on that name and not on the box's selection.
    QCOMPARE(t.cboPort->currentIndex(), -1);
    QCOMPARE(t.VaComm1->PortName(), pty.devicePath());
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    qunsetenv("NERVATERM_PORTS");
}

void TestMainWindow::keysSentWithAndWithoutEcho() {
    PtyPair pty;
    Windows w;
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    QVERIFY(openOn(w, pty));
    QTest::keyClicks(t.mmoTerm, "ab");
    QTest::keyClick(t.mmoTerm, Qt::Key_Return);
    // Control combinations arrive as their control codes, as the platform's input gives them.
    QKeyEvent controlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
    QApplication::sendEvent(t.mmoTerm, &controlC);
    // Four bytes: 'a', 'b', a lone carriage return for Return with no line feed, and code 3 for
    // Ctrl+C.
    QCOMPARE(pty.read(4), QByteArray("ab\r\x03"));
    QCOMPARE(t.terminalText(), kStartText); // sent, not inserted

    // Echo is off after start-up, so one trigger turns it on. From here typed characters are both
    // sent and added to the terminal's text.
    t.Echo1->trigger();
    QVERIFY(t.Echo1->isChecked());
    QTest::keyClicks(t.mmoTerm, "xy");
    QCOMPARE(pty.read(2), QByteArray("xy"));
    QCOMPARE(t.terminalText(), kStartText + "xy");
}

void TestMainWindow::typingEditsLocallyWhileClosed() {
    Windows w;
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    // Starts from the caret rectangle at the beginning of the document and moves right by seven
    // widths of 'n'. This holds while the letters are as wide as 'n'; the position check after the
    // click confirms it.
    const QPoint insideVersion = t.mmoTerm->cursorRect(QTextCursor(t.mmoTerm->document())).center() +
                                 QPoint(7 * t.mmoTerm->fontMetrics().horizontalAdvance('n'), 0);
    QTest::mouseClick(t.mmoTerm->viewport(), Qt::LeftButton, {}, insideVersion);
    QCOMPARE(t.mmoTerm->textCursor().position(), 7);
    QTest::keyClicks(t.mmoTerm, "XY");
    // With the port closed the letters go in at the caret, position 7, and not at the end of the
    // text.
    QVERIFY2(t.terminalText().startsWith("VersionXY 0.32"), t.terminalText().constData());
    // Received or echoed text still goes to the end.
    t.showText("!");
    QVERIFY(t.terminalText().endsWith("does.\r\n!"));
}

void TestMainWindow::keysNeitherSentNorInserted_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QByteArray>("after"); // the terminal text afterwards
    // The caret stands before "0.32" of the first line.
    const QByteArray deleted = QByteArray(kStartText).remove(8, 1);
    QTest::newRow("Delete, port open: deletes here") << int(Qt::Key_Delete) << "\x7f" << true << deleted;
    QTest::newRow("Delete, port closed") << int(Qt::Key_Delete) << "\x7f" << false << deleted;
    QTest::newRow("Cyrillic letter, port open") << int(Qt::Key_unknown) << "\u0436" << true << kStartText;
    QTest::newRow("Cyrillic letter, port closed") << int(Qt::Key_unknown) << "\u0436" << false << kStartText;
    QTest::newRow("euro sign, port open") << int(Qt::Key_unknown) << "\u20ac" << true << kStartText;
    // This character takes two UTF-16 units in a QString, so the key event carries a text of
    // length 2 where the other rows carry 1.
    QTest::newRow("character beyond 16 bits, port open") << int(Qt::Key_unknown) << "\U0001F600" << true << kStartText;
}

void TestMainWindow::keysNeitherSentNorInserted() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, open);
    QFETCH(QByteArray, after);
    PtyPair pty;
    Windows w;
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    if (open)
        QVERIFY(openOn(w, pty));
    QCOMPARE(t.terminalText(), kStartText); // painted: the caret set next stays
    QTextCursor caret(t.mmoTerm->document());
    caret.setPosition(8);
    t.mmoTerm->setTextCursor(caret);
    // Built by hand so that any key code can go with any text; the letter rows use Key_unknown,
    // which leaves the text alone to tell what was typed.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(t.mmoTerm, &press);
    QCOMPARE(t.terminalText(), after);
    if (open) {
        QTest::keyClick(t.mmoTerm, 'z'); // the first byte on the line, or the key came before it
        QCOMPARE(pty.read(1), QByteArray("z"));
    }
}

void TestMainWindow::keyRefusedByAFullQueueIsNotInserted() {
    // Declared before the window so that it is destroyed after it; the window's port is made by
    // this line's factory.
    fakecomm::FakeLine line;
    Windows w(line.factory());
    QVERIFY(showConnected(w));
    TfrmTerm &t = w.term();
    t.Echo1->trigger();
    // With the writer stalled nothing drains the output queue, so it stays full once it has been
    // filled.
    line.stallWriter();
    // Blocks until one is refused, then single bytes until one is: not a byte more fits.
    for (const qsizetype size : {4096, 1}) {
        try {
            // The loop has no end condition of its own: only the CommError thrown by WriteText
            // leaves it. A queue that never refused would keep the test here for good.
            for (const QByteArray block(size, 'x');;)
                t.VaComm1->WriteText(block);
        } catch (const CommError &) {
        }
    }
    QTest::keyClick(t.mmoTerm, 'q');
    QCOMPARE(w.dialogs.errors, QStringList{"Output buffer is full. Please check comm status."});
    QCOMPARE(t.terminalText(), kStartText); // neither inserted nor echoed
}

void TestMainWindow::typingIntoALineSettingBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QString>("applied");
    // The last column lists what the line had after each step. The baud rate has one entry per
    // digit; the other boxes have three: after the digit, just before Enter, and after Enter, with
    // "-" for a value not yet applied.
    QTest::newRow("baud rate, each number applied") << "cboBaudRate" << QByteArray("4800") << "4 48 480 4800";
    QTest::newRow("stop bits, applied with Enter") << "cboStopBits" << QByteArray("1") << "- - 1";
    QTest::newRow("data bits, applied with Enter") << "cboDataBits" << QByteArray("7") << "- - 7";
}

void TestMainWindow::typingIntoALineSettingBox() {
    // With the port open, what is typed into a box stays in the box until it is applied;
    // none of it reaches the board, and the box keeps the focus while it is typed into.
    QFETCH(QString, box);
    QFETCH(QByteArray, typed);
    QFETCH(QString, applied);
    fakecomm::FakeLine line;
    Windows w(line.factory());
    QVERIFY(showConnected(w));
    TfrmTerm &t = w.term();
    auto *combo = t.findChild<QComboBox *>(box);
    QLineEdit *edit = combo->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    // Reads the settings from the fake line and not from the box, so a value that is merely
    // displayed does not count as applied.
    const auto appliedNow = [&]() -> QString {
        const comm::LineSettings s = line.settings();
        if (box == "cboBaudRate")
            return QString::number(s.baudRate);
        if (box == "cboStopBits")
            return s.stopBits == comm::StopBits::One ? "1" : "-";
        return s.dataBits == comm::DataBits::Seven ? "7" : "-";
    };
    QStringList seen;
    for (const char c : typed) {
        // Keys go to whichever widget has the focus, as a real keyboard's would. If the focus
        // slipped to the terminal, the digits would go there and the checks below would show it.
        QTest::keyClick(QApplication::focusWidget(), c);
        QVERIFY(edit->hasFocus());
        seen << appliedNow();
    }
    // One typed character marks the stop bits and data bits rows; the baud rate row types four and
    // needs no Enter.
    if (typed.size() == 1) { // a box applied by Enter
        seen << appliedNow();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        seen << appliedNow();
    }
    QCOMPARE(seen.join(' '), applied);
    QCOMPARE(line.written(), QByteArray());
    QVERIFY(w.dialogs.errors.isEmpty());
}

void TestMainWindow::typedPortPathIsTheOneUsed_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("leaveByEnter");
    QTest::newRow("open, Enter") << true << true;
    QTest::newRow("open, focus moved on") << true << false;
    QTest::newRow("closed, Enter") << false << true;
}

void TestMainWindow::typedPortPathIsTheOneUsed() {
    // A path that is not in the list is used as typed: the port reopens on it, or opens
    // on it at the next connect.
    PtyPair listed, typed;
    qputenv("NERVATERM_PORTS", listed.devicePath().toLocal8Bit());
    // A failing QVERIFY or QCOMPARE returns from the test at once, so the variable is cleared by a
    // guard and cannot leak into later tests.
    const auto unset = qScopeGuard([] { qunsetenv("NERVATERM_PORTS"); });
    QFETCH(bool, open);
    QFETCH(bool, leaveByEnter);
    Windows w;
    QVERIFY(w.showAndActivate());
    TfrmTerm &t = w.term();
    choose(t.cboPort, t.cboPort->findText(listed.devicePath()));
    if (open) {
        t.spdConnect->click();
        QVERIFY(t.VaComm1->Active());
    }
    QLineEdit *edit = t.cboPort->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    edit->selectAll();
    QTest::keyClicks(edit, typed.devicePath());
    // Both ways of leaving the box, Enter and moving the focus to the terminal, must apply the
    // typed path.
    if (leaveByEnter)
        QTest::keyClick(edit, Qt::Key_Return);
    else
        t.mmoTerm->setFocus();
    QCOMPARE(t.VaComm1->PortName(), typed.devicePath());
    QCOMPARE(t.cboPort->currentText(), typed.devicePath());
    if (!open)
        t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QTest::keyClick(t.mmoTerm, 'k');
    // Read from the typed device, which proves that the open port is really that one and not the
    // listed device chosen earlier.
    QCOMPARE(typed.read(1), QByteArray("k"));
    QVERIFY(w.dialogs.errors.isEmpty());

    // One that cannot be opened is reported; the port is closed then, the box shows the path.
    const QTemporaryDir folder;
    const QString missing = folder.path() + QStringLiteral("-port"); // a name of its own: ports are locked by name
    edit->selectAll();
    QTest::keyClicks(edit, missing);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w.dialogs.errors, QStringList{"Specified device not found (" + missing + ")."});
    QVERIFY(!t.VaComm1->Active());
    QCOMPARE(t.cboPort->currentText(), missing);
}

void TestMainWindow::longPortNamesFitTheList() {
    const QString longName = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    qputenv("NERVATERM_PORTS", longName.toLocal8Bit());
    const auto unset = qScopeGuard([] { qunsetenv("NERVATERM_PORTS"); });
    Windows w;
    TfrmTerm &t = w.term();
    const int position = t.cboPort->findText(longName);
    QVERIFY(position > 0);
    // The list's view must be wider than the whole name in its own font, leaving some room beside
    // the text; with eliding off, no part is replaced by dots.
    QVERIFY(t.cboPort->view()->minimumWidth() > t.cboPort->view()->fontMetrics().horizontalAdvance(longName));
    QCOMPARE(t.cboPort->view()->textElideMode(), Qt::ElideNone);
    choose(t.cboPort, position);
    QCOMPARE(t.cboPort->toolTip(), longName);
}

void TestMainWindow::receivedTextShown() {
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(openOn(w, pty));
    // Clears what the terminal shows, so that the later comparison covers received text alone.
    t.Clearscreen1->trigger();
    // The escape sequence erases the display, so "hello" must vanish and "board>" is all that
    // remains.
    QVERIFY(pty.write("hello\n\x1b[2Jboard>"));
    // Received bytes arrive through the event loop, so the comparison is retried until it holds or
    // times out.
    QTRY_COMPARE(t.terminalText(), QByteArray("board>"));
    QVERIFY(t.session().RxHistory.endsWith("board>"));
}

void TestMainWindow::boardsFirstOutputStartsALine() {
    PtyPair pty;
    Windows w;
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QVERIFY(pty.write("ok>"));
    QTRY_VERIFY(w.term().terminalText().endsWith("ok>"));
    // The whole text is compared, so an extra or missing line break between the start text and
    // "ok>" would fail here.
    QCOMPARE(w.term().terminalText(), "Version 0.32\r\nNOTE text transfer does not use CTS but\r\nBinary transfer does.\r\nok>");
}

void TestMainWindow::lineBoxesSayWhatTheyHold_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("tip");
    QTest::newRow("the box showing 2") << "cboStopBits" << "Stop bits";
    QTest::newRow("the box showing 8") << "cboDataBits" << "Data bits";
}

void TestMainWindow::lineBoxesSayWhatTheyHold() {
    QFETCH(QString, box);
    QFETCH(QString, tip);
    Windows w;
    // Needed for the values below: before the first activation the stop bits box shows 1.5, and
    // afterwards 2.
    QVERIFY(w.showAndActivate());
    const auto *shown = w.term().findChild<QComboBox *>(box);
    QVERIFY(shown);
    QCOMPARE(shown->toolTip(), tip);
    QCOMPARE(shown->currentText(), QString(box == "cboStopBits" ? "2" : "8")); // the unlabelled numbers
}

void TestMainWindow::vanishingPortReportedOnce() {
    // Held by pointer so that the peer can be destroyed in mid-test while the window still has its
    // port open.
    auto pty = std::make_unique<PtyPair>();
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(openOn(w, *pty));
    pty.reset(); // the peer hangs up
    QTRY_COMPARE(w.dialogs.errors.size(), 1);
    // Gives a repeated report time to appear; without the wait the second count would prove
    // nothing.
    QTest::qWait(300);
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(w.dialogs.errors.first().startsWith("Read error ("));
    t.spdConnect->click(); // closes
    QVERIFY(!t.VaComm1->Active());
}

void TestMainWindow::dialogsPlacedByTheMainWindow() {
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    t.move(100, 80);
    const QRect me = t.frameGeometry();
    for (int opening = 0; opening < 2; ++opening) { // also when the user has moved it meanwhile
        t.Settings1Click();
        // The left edge goes to the middle of the main window and the top a quarter of the way
        // down. With a 551 by 436 frame at (100, 80) that is 100 + 275 = 375 and 80 + 109 = 189.
        QCOMPARE(w.transfer().frameGeometry().topLeft(), QPoint(me.left() + me.width() / 2, me.top() + me.height() / 4));
        w.transfer().move(5, 5);
    }
    // The XModem dialog is centred the first time, then put 50 pixels in from the main window.
    emit t.Sendx->triggered();
    const QPoint centred = w.xmodem().pos();
    // Hidden so that the next trigger is a second opening, which uses the other placement: for a
    // main window at (100, 80) that is (150, 130).
    w.xmodem().hide();
    emit t.Sendx->triggered();
    QCOMPARE(w.xmodem().frameGeometry().topLeft(), me.topLeft() + QPoint(50, 50));
    QVERIFY(centred != w.xmodem().pos());
}

// Supplies a main that creates the QApplication and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
