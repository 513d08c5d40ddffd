// The XModem dialog among the program's real windows in a real X server with a window manager:
// what counts as its activation and deactivation when it is hidden, when the user clicks
// another of its windows and when another program comes to the front; its log after showing;
// the place of an error report in the stacking order; and the real file dialog behind Browse.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QWindow>
#include <functional>
#include <memory>

#include "dialog_windows_fixture.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "xmodem_component.h"
#include "xmodem_dialog.h"

using testsupport::PtyPair;
using testsupport::XSession;
using namespace dialogwindows;

namespace {
// Position of the window in the window manager's stacking order (higher is nearer the top), -1
// when it is not there.
qsizetype stackingPosition(const XSession &session, const QWidget &window) {
    // The list holds X window ids, so the widget's winId() is looked up in it; indexOf gives the
    // -1 for a window that is not listed. Positions are only good for comparing within one moment,
    // as the order changes with each raise.
    return testsupport::stackingOrder(session).indexOf(quint64(window.winId()));
}
} // namespace

// Each test runs once for each row that its _data method adds. The X session and the helpers that
// type, click and activate windows come from the base class, whose constructors are taken over as
// they are.
class TestXModemDialogWindows : public DialogWindowsTest {
    Q_OBJECT
public:
    using DialogWindowsTest::DialogWindowsTest;

private slots:
    // Qt Test calls init before and cleanup after each row, so each row gets a new Script and none
    // lives on into the next.
    void init() { unexpectedBoxes_ = std::make_unique<Script>(); }
    void cleanup() { unexpectedBoxes_.reset(); }
    void hidingDeactivates_data();
    void hidingDeactivates();
    void onlyTheProgramsWindowsCount_data();
    void onlyTheProgramsWindowsCount();
    void logShowsItsLastLine_data();
    void logShowsItsLastLine();
    void errorReportKeepsDialogOnTop_data();
    void errorReportKeepsDialogOnTop();
    void fileDialog_data();
    void fileDialog();
};

void TestXModemDialogWindows::hidingDeactivates_data() {
    QTest::addColumn<QString>("leaveBy");
    // Bytes that the transfer itself puts on the line ahead of the close string; empty where the
    // dialog is left without a transfer.
    QTest::addColumn<QByteArray>("lineBeforeCloseString");
    QTest::newRow("OK") << "OK" << QByteArray();
    QTest::newRow("Abort") << "Abort" << QByteArray();
    // A send of a file that cannot be opened ends at once, after its CAN pair.
    QTest::newRow("close on transfer complete") << "complete" << QByteArray("\x18\x18");
}

// Leaves the dialog in one of three ways and checks that hiding it writes the close string once,
// gives the line back to the dialog's own VaComm2 and saves the typed settings.
void TestXModemDialogWindows::hidingDeactivates() {
    QFETCH(QString, leaveBy);
    QFETCH(QByteArray, lineBeforeCloseString);
    PtyPair board;
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    dialog.chkOnClose->setChecked(true);
    // Checked only in the row that sends: there the end of the transfer has to hide the dialog,
    // with no click on OK or Abort.
    dialog.chkOnComplete->setChecked(leaveBy == "complete");
    dialog.txtXModemFileName->setText("/no/such/file.bin");
    QVERIFY(showDialog(w));

    // Typed only now that the dialog is shown, and chkOnOpen is not checked here, so "hi" must
    // turn up in the settings but not on the line.
    QVERIFY(typeInto(*dialog.txtStringOnOpen, "hi#13"));
    QVERIFY(typeInto(*dialog.txtStringOnClose, "bye#13"));

    QVERIFY(clickOn(leaveBy == "OK" ? *dialog.cmdOK : leaveBy == "Abort" ? *dialog.cmdXModemAbort : *dialog.cmdXModemSend));
    // Hiding and the change of the active window reach the program through the window manager, so
    // both are waited for before anything is compared.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kWindowTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(w.term().isActiveWindow(), kWindowTimeoutMs);
    QCOMPARE(dialog.VaXModem1->Comm(), dialog.VaComm2);

    // Everything the dialog wrote comes before the mark: the close string once.
    w.term().writeToCom("|");
    // Five bytes are "bye", the carriage return written as #13, and the mark; the sending row adds
    // its two CANs and reads seven. A close string written twice would put a "b" where the mark
    // belongs.
    QCOMPARE(board.read(lineBeforeCloseString.size() + 5), lineBeforeCloseString + QByteArray("bye\r|"));
    const QByteArray saved = testsupport::readFile(w.settingsFile());
    QVERIFY2(saved.contains("[XModem]\nFileName=/no/such/file.bin\nTextOnOpen=hi#13\nTextOnClose=bye#13\n"
                            "ChkOnOpen=0\nChkOnClose=1\n"),
             saved.constData());
}

void TestXModemDialogWindows::onlyTheProgramsWindowsCount_data() {
    // Where the user goes from the dialog, in order; "other" is another program's window, "box"
    // a message box of the program, answered.
    QTest::addColumn<QStringList>("route");
    // What the dialog writes along the route, not counting the open string of its first showing.
    // The close and open strings together show one deactivation followed by one activation.
    QTest::addColumn<QByteArray>("written");
    // Tells activation apart a second way: a new activation sets the counter labels back to 0,
    // while a return that does not count leaves them alone.
    QTest::addColumn<bool>("labelsKept");
    QTest::newRow("another program and back") << QStringList{"other", "dialog"} << QByteArray() << true;
    // The row above shows that a trip to another program writes nothing, so the one pair of
    // strings here is owed to the main window coming in between.
    QTest::newRow("another program, the main window, the dialog")
        << QStringList{"other", "main", "dialog"} << QByteArray("bye\rhi\r") << false;
    QTest::newRow("the main window and back") << QStringList{"main", "dialog"} << QByteArray("bye\rhi\r") << false;
    // The route has no "dialog" stop because the dialog must become active by itself once the box
    // is closed.
    QTest::newRow("a message box that goes away") << QStringList{"box"} << QByteArray("bye\rhi\r") << false;
}

void TestXModemDialogWindows::onlyTheProgramsWindowsCount() {
    QFETCH(QStringList, route);
    QFETCH(QByteArray, written);
    QFETCH(bool, labelsKept);
    PtyPair board;
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    dialog.chkOnOpen->setChecked(true);
    dialog.txtStringOnOpen->setText("hi#13");
    dialog.chkOnClose->setChecked(true);
    dialog.txtStringOnClose->setText("bye#13");
    QVERIFY(showDialog(w));
    // Takes the first open string off the line, so that the read at the end starts with what the
    // route caused.
    QCOMPARE(board.read(3), QByteArray("hi\r"));
    // Called directly, with no transfer running, to put 7 and 896 into the labels; without values
    // other than 0 a reset could not be seen.
    dialog.VaXModem1PacketEvent(7, 896);

    // Another program: a window of its own, found by its unique title.
    const QString title = QStringLiteral("other-program-%1").arg(QCoreApplication::applicationPid());
    QProcess other;
    // The other program must open its window on the test's X server, not on the display the test
    // was started from.
    other.setProcessEnvironment(session_.environment());
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("another program")});
    QVERIFY(other.waitForStarted());
    // A started process need not have a window yet; --sync makes xdotool wait until one with this
    // title exists.
    const auto found = session_.run(QStringLiteral("xdotool"), {"search", "--sync", "--name", title});
    QVERIFY(found && !found->trimmed().isEmpty());
    const QString otherWindow = QString::fromLatin1(found->trimmed().split('\n').first());

    for (const QString &stop : route) {
        if (stop == "other") {
            QVERIFY(xdotool({"windowactivate", "--sync", otherWindow}));
            // Qt has no focus window once none of this program's windows has the focus. Going on
            // earlier could take the next stop before the program has noticed that it was left.
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), kWindowTimeoutMs);
        } else if (stop == "box") {
            // The Script has to exist before the box opens, because showMessage returns only after
            // the box is answered.
            Script answer({[&] { return activeModal<QMessageBox>() && xdotool({"key", "Return"}); }});
            w.dialogs.showMessage(&w.term(), QStringLiteral("Select a port first"));
            QVERIFY(answer.finished());
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isActiveWindow(), kWindowTimeoutMs);
        } else {
            // The cast gives both branches of the conditional a common type, QWidget, as the two
            // windows are of different classes.
            QVERIFY(activate(stop == "main" ? static_cast<QWidget &>(w.term()) : dialog));
        }
    }

    w.term().writeToCom("|");
    // For "bye" and "hi", each with its carriage return, this reads 7 + 1 bytes. The mark goes out
    // last, so an extra string from the dialog would stand in its place.
    QCOMPARE(board.read(written.size() + 1), written + "|");
    QCOMPARE(dialog.Label2->text(), labelsKept ? QStringLiteral("7") : QStringLiteral("0"));
    QCOMPARE(dialog.Label6->text(), labelsKept ? QStringLiteral("896") : QStringLiteral("0"));
    other.kill();
    other.waitForFinished();
}

void TestXModemDialogWindows::logShowsItsLastLine_data() {
    // What the user did in the dialog before it was hidden, when it was shown before.
    QTest::addColumn<QString>("before");
    QTest::newRow("first showing") << "";
    QTest::newRow("typed the file name") << "typed";
    QTest::newRow("read the log back to its first line") << "read back";
}

void TestXModemDialogWindows::logShowsItsLastLine() {
    QFETCH(QString, before);
    RealWindows w;
    w.term().show();
    QVERIFY(QTest::qWaitForWindowActive(&w.term(), kWindowTimeoutMs));
    TfrmXModem &dialog = w.xmodem();
    int code = 0;
    // Counts on across calls, so each line is unique: -1 to -30 for the first call, -31 to -60 for
    // a second. The last value in code thus names the log's last line.
    const auto logLines = [&](int count) {
        for (int i = 0; i < count; ++i)
            dialog.VaXModem1Error(--code);
    };
    if (!before.isEmpty()) {
        QVERIFY(showDialog(w));
        logLines(30);
        if (before == "typed") {
            QVERIFY(typeInto(*dialog.txtXModemFileName, "x"));
        } else {
            // The wheel acts on the window under the pointer, so the pointer is first moved over
            // the log.
            const QPoint centre = dialog.Memo1->mapToGlobal(dialog.Memo1->rect().center());
            QVERIFY(xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click",
                             "--repeat", "20", "4"})); // the wheel, upwards
            // The text at the view's top left corner tells how far the log is scrolled; it must be
            // the very first line before the click that follows.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.Memo1->cursorForPosition(QPoint(4, 4)).block().text(),
                                      QStringLiteral("Error: -1"), kWindowTimeoutMs);
            // and clicked on its first line
            const QPoint top = dialog.Memo1->viewport()->mapToGlobal(QPoint(20, 6));
            QVERIFY(xdotool({"mousemove", "--sync", QString::number(top.x()), QString::number(top.y()), "click", "1"}));
            // Now the text cursor as well as the scroll position is far from the end, and neither
            // may decide where the next showing begins.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.Memo1->textCursor().block().text(), QStringLiteral("Error: -1"),
                                      kWindowTimeoutMs);
        }
        dialog.cmdOKClick();
        QTRY_VERIFY_WITH_TIMEOUT(w.term().isActiveWindow(), kWindowTimeoutMs);
    }
    // These lines arrive while the dialog is hidden, so the view has to catch up with them when it
    // is shown.
    logLines(30);
    QVERIFY(showDialog(w));

    // The last line stands whole in the log's view.
    QTextCursor end(dialog.Memo1->document());
    // A cursor of its own on the document: moving it neither scrolls the log nor shifts the log's
    // own cursor, which would spoil the check.
    end.movePosition(QTextCursor::End);
    QCOMPARE(end.block().text(), QStringLiteral("Error: %1").arg(code));
    // cursorRect is in viewport coordinates, and contains() asks for the whole rectangle, so a
    // last line cut off at the lower edge does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Memo1->viewport()->rect().contains(dialog.Memo1->cursorRect(end)), kWindowTimeoutMs);
}

void TestXModemDialogWindows::errorReportKeepsDialogOnTop_data() {
    QTest::addColumn<QString>("cause");
    // Only the start of the report's text; the rest is not compared.
    QTest::addColumn<QString>("report");
    QTest::newRow("the port's device went away") << "device gone" << "Read error";
    QTest::newRow("a main window handler fails") << "port change" << "Specified device not found";
}

void TestXModemDialogWindows::errorReportKeepsDialogOnTop() {
    QFETCH(QString, cause);
    QFETCH(QString, report);
    PtyPair board;
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    QTemporaryDir folder;
    dialog.txtXModemFileName->setText(folder.filePath("received.bin"));
    QVERIFY(showDialog(w));
    QVERIFY(clickOn(*dialog.cmdXModemRecieve));
    // Nobody sends anything, so the receive keeps waiting and the error strikes while a transfer
    // is running.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.VaXModem1->TransferRunning(), kWindowTimeoutMs);

    // The report is answered with the Return key once it is up; where it stood then is noted.
    QString shown;
    qsizetype boxPosition = -1, dialogPosition = -1, termPosition = -1;
    // The positions are taken inside the step, before Return is sent, since the box leaves the
    // stacking order as soon as it is answered.
    Script answer({[&] {
        QMessageBox *box = activeModal<QMessageBox>();
        if (!box)
            return false;
        shown = box->text();
        boxPosition = stackingPosition(session_, *box);
        dialogPosition = stackingPosition(session_, dialog);
        termPosition = stackingPosition(session_, w.term());
        return xdotool({"key", "Return"});
    }});
    if (cause == "device gone") {
        board.closeHeldSlave();
        board.closeMaster();
    } else {
        w.term().cboPort->setCurrentIndex(0); // "<none>"
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
        // signal is emitted by hand to reach the handler.
        emit w.term().cboPort->activated(0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answer.finished(), kWindowTimeoutMs);
    QVERIFY2(shown.startsWith(report), qPrintable(shown));
    QVERIFY(boxPosition > dialogPosition);
    QVERIFY(dialogPosition > termPosition);

    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWindowTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isActiveWindow(), kWindowTimeoutMs);
    // Closing the box must not bring the main window up over the dialog either.
    QVERIFY(stackingPosition(session_, dialog) > stackingPosition(session_, w.term()));
    // The receive may outlast the error, so it is aborted and waited for before the windows are
    // destroyed.
    dialog.cmdXModemAbortClick();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.VaXModem1->TransferRunning(), kWindowTimeoutMs);
}

void TestXModemDialogWindows::fileDialog_data() {
    // The real file dialog, given a typed name and Return: what it returns, and whether it
    // refused the name with its "not found" warning first (then it is cancelled).
    QTest::addColumn<QString>("defaultExtension");
    QTest::addColumn<bool>("mustExist");
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("refused");
    QTest::newRow("a new name gets the default extension") << "bin" << false << "" << "fresh" << "fresh.bin" << false;
    // No step is scripted for a question about overwriting, so one that did appear would be left
    // without an answer from this Script.
    QTest::newRow("an existing name is taken without a question")
        << "bin" << false << "old.bin" << "old.bin" << "old.bin" << false;
    QTest::newRow("a name with an extension keeps it") << "bin" << false << "" << "image.img" << "image.img" << false;
    QTest::newRow("an existing file found by the default extension")
        << "hex" << true << "prog.hex" << "prog" << "prog.hex" << false;
    // Nothing is chosen here: after the warning the file dialog is cancelled, and an empty name
    // comes back.
    QTest::newRow("a missing file is refused") << "hex" << true << "" << "missing" << "" << true;
}

void TestXModemDialogWindows::fileDialog() {
    QFETCH(QString, defaultExtension);
    QFETCH(bool, mustExist);
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, chosen);
    QFETCH(bool, refused);
    QTemporaryDir folder;
    if (!existing.isEmpty())
        QVERIFY(testsupport::writeFile(folder.filePath(existing), "data"));

    bool warned = false;
    QList<std::function<bool()>> steps{[&] {
        QFileDialog *dialog = activeModal<QFileDialog>();
        // fileNameEdit is the object name of the name field in Qt's own widget dialog; a native
        // dialog would have no such child, and the step would never succeed.
        QLineEdit *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        name->setText(typed);
        name->setFocus();
        return xdotool({"key", "Return"});
    }};
    if (refused) {
        // Two more steps, in this order: Return closes the warning, then Escape cancels the file
        // dialog, which is still open behind it and would otherwise keep openFileName from
        // returning.
        steps.append([&] {
            warned = activeModal<QMessageBox>() != nullptr;
            return warned && xdotool({"key", "Return"});
        });
        // Waits until the file dialog is the active modal window again, so that Escape does not go
        // to the warning.
        steps.append([&] { return activeModal<QFileDialog>() && xdotool({"key", "Escape"}); });
    }
    Script answer(steps);
    window::QtUserDialogs dialogs;
    int filterIndex = 2;
    // Blocks until the dialog is closed, with the steps running meanwhile; that is why finished()
    // can be checked right after it without waiting.
    const QString file = dialogs.openFileName(nullptr, "All Files|*.*|Binary|*.bin", filterIndex, folder.path(),
                                             window::FileRequest{defaultExtension, mustExist});
    QVERIFY(answer.finished());
    QCOMPARE(file, chosen.isEmpty() ? QString() : folder.filePath(chosen));
    QCOMPARE(warned, refused);
}

NERVA_X_TEST_MAIN(TestXModemDialogWindows)
#include "test_xmodem_dialog_windows.moc"
