// The XModem dialog among the program's real windows in a real X server with a window manager:
// what counts as its activation and deactivation when it is hidden, when the user clicks
// another of its windows and when another program comes to the front; its log after showing;
// the place of an error report in the stacking order; the real file dialog behind Browse; and
// YMODEM batches chosen, browsed for and sent or received as a user does it, with lrzsz behind
// socat as the board.

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QAbstractItemView>
#include <QComboBox>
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
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "xmodem_component.h"
#include "xmodem_dialog.h"
#include "xmodem_dialog_logic.h"
#include "ymodem_component.h"
#include "nerva_com.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "socat_peer.h"
#include "test_files.h"
#include "va_comm.h"
#include "user_dialogs.h"
#include "virtual_board.h"
#include "x_session.h"

using testsupport::PtyPair;
using testsupport::XSession;

namespace {
// Generous bounds for what a window manager does; they only stop a test that went wrong.
constexpr int kWindowTimeoutMs = 20000;
constexpr int kModalBoundMs = 60000;

// The program's windows as the program makes them, with its real dialogs.
struct RealWindows {
    QTemporaryDir folder;
    window::QtUserDialogs dialogs;
    ProgramWindows windows{dialogs, folder.filePath(QStringLiteral("nerva-com-33.ini")), comm::makeSerialPortDevice};

    TfrmTerm &term() const { return windows.term(); }
    TfrmXModem &xmodem() const { return windows.xmodem(); }
    QString settingsFile() const { return windows.settingsFile(); }
};

// Steps run one after the other from a timer, so they also run inside a modal loop: each is
// tried until it reports that it is done. A modal window still up when the bound has passed is
// closed, so that a box nobody expected ends the test (failing it) instead of hanging it.
class Script : public QObject {
public:
    explicit Script(QList<std::function<bool()>> steps = {}) : steps_(std::move(steps)), bound_(kModalBoundMs) {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (bound_.hasExpired()) {
                if (QWidget *modal = QApplication::activeModalWidget())
                    modal->close();
            } else if (!steps_.isEmpty() && steps_.first()()) {
                steps_.removeFirst();
            }
        });
        timer_.start(20);
    }
    bool finished() const { return steps_.isEmpty(); }

private:
    QList<std::function<bool()>> steps_;
    QDeadlineTimer bound_;
    QTimer timer_;
};

template <typename Window> Window *activeModal() {
    Window *window = qobject_cast<Window *>(QApplication::activeModalWidget());
    return window && QApplication::activeWindow() == window ? window : nullptr;
}

// Position of the window in the window manager's stacking order (higher is nearer the top), -1
// when it is not there.
qsizetype stackingPosition(const XSession &session, const QWidget &window) {
    return testsupport::stackingOrder(session).indexOf(quint64(window.winId()));
}
} // namespace

class TestXModemDialogWindows : public QObject {
    Q_OBJECT
public:
    explicit TestXModemDialogWindows(XSession &session) : session_(session) {}

private slots:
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
    void batchToLrzsz_data();
    void batchToLrzsz();
    void batchFromLrzsz_data();
    void batchFromLrzsz();
    void batchToVirtualBoard_data();
    void batchToVirtualBoard();

private:
    bool xdotool(const QStringList &arguments) const { return session_.run(QStringLiteral("xdotool"), arguments).has_value(); }
    bool activate(const QWidget &window) const;
    bool clickOn(const QWidget &widget) const;
    bool typeInto(QLineEdit &edit, const QString &text) const;
    bool openPort(RealWindows &w, const QString &device) const;
    bool showDialog(RealWindows &w) const;
    bool chooseProtocol(TfrmXModem &dialog, const QString &item) const;
    // Browse's menu item, then the real file dialog's name field given `typed` and Return.
    bool browse(TfrmXModem &dialog, QAction *item, const QString &typed) const;
    // Clicks the button that starts a transfer and waits until it has ended.
    bool runTransfer(TfrmXModem &dialog, QPushButton *start) const;

    XSession &session_;
    std::unique_ptr<Script> unexpectedBoxes_;
};

bool TestXModemDialogWindows::activate(const QWidget &window) const {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(window.winId())}) &&
           QTest::qWaitForWindowActive(window.windowHandle(), kWindowTimeoutMs);
}

bool TestXModemDialogWindows::clickOn(const QWidget &widget) const {
    const QPoint centre = widget.mapToGlobal(widget.rect().center());
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(centre.x()),
                    QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
}

bool TestXModemDialogWindows::typeInto(QLineEdit &edit, const QString &text) const {
    // Clicked into and typed as a user does; the edit holds the text once the keys have come.
    return clickOn(edit) && QTest::qWaitFor([&] { return edit.hasFocus(); }, kWindowTimeoutMs) &&
           xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("1"), text}) &&
           QTest::qWaitFor([&] { return edit.text().endsWith(text); }, kWindowTimeoutMs);
}

bool TestXModemDialogWindows::openPort(RealWindows &w, const QString &device) const {
    w.term().show();
    if (!QTest::qWaitForWindowActive(&w.term(), kWindowTimeoutMs))
        return false;
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    return w.term().VaComm1->Active();
}

bool TestXModemDialogWindows::showDialog(RealWindows &w) const {
    emit w.term().Sendx->triggered();
    return QTest::qWaitForWindowActive(&w.xmodem(), kWindowTimeoutMs);
}

bool TestXModemDialogWindows::chooseProtocol(TfrmXModem &dialog, const QString &item) const {
    // The box's list opened by a click, walked down to the item with the keys and taken.
    QComboBox &box = *dialog.cboXModemProtocol;
    const int index = box.findText(item);
    if (index < 0 || !clickOn(box) || !QTest::qWaitFor([&] { return box.view()->isVisible(); }, kWindowTimeoutMs))
        return false;
    for (int step = box.currentIndex(); step < index; ++step)
        if (!xdotool({QStringLiteral("key"), QStringLiteral("Down")}))
            return false;
    return xdotool({QStringLiteral("key"), QStringLiteral("Return")}) &&
           QTest::qWaitFor([&] { return !box.view()->isVisible() && box.currentIndex() == index; }, kWindowTimeoutMs);
}

bool TestXModemDialogWindows::browse(TfrmXModem &dialog, QAction *item, const QString &typed) const {
    Script answer({[&] {
                       auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                       if (!menu)
                           return false;
                       const QPoint centre = menu->mapToGlobal(menu->actionGeometry(item).center());
                       return xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()),
                                       "click", "1"});
                   },
                   [&] {
                       QFileDialog *files = activeModal<QFileDialog>();
                       QLineEdit *name = files ? files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
                       if (!name)
                           return false;
                       name->setText(typed);
                       name->setFocus();
                       return xdotool({"key", "Return"});
                   }});
    return clickOn(*dialog.btnXModemBrowes) &&
           QTest::qWaitFor([&] { return answer.finished() && !QApplication::activeModalWidget(); }, kModalBoundMs);
}

bool TestXModemDialogWindows::runTransfer(TfrmXModem &dialog, QPushButton *start) const {
    return clickOn(*start) && QTest::qWaitFor([&] { return dialog.transferRunning(); }, kWindowTimeoutMs) &&
           QTest::qWaitFor([&] { return !dialog.transferRunning(); }, kModalBoundMs);
}

void TestXModemDialogWindows::hidingDeactivates_data() {
    QTest::addColumn<QString>("leaveBy");
    QTest::addColumn<QByteArray>("lineBeforeCloseString");
    QTest::newRow("OK") << "OK" << QByteArray();
    QTest::newRow("Abort") << "Abort" << QByteArray();
    // A send of a file that cannot be opened ends at once, after its CAN pair.
    QTest::newRow("close on transfer complete") << "complete" << QByteArray("\x18\x18");
}

void TestXModemDialogWindows::hidingDeactivates() {
    QFETCH(QString, leaveBy);
    QFETCH(QByteArray, lineBeforeCloseString);
    PtyPair board;
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmXModem &dialog = w.xmodem();
    dialog.chkOnClose->setChecked(true);
    dialog.chkOnComplete->setChecked(leaveBy == "complete");
    dialog.txtXModemFileName->setText("/no/such/file.bin");
    QVERIFY(showDialog(w));

    QVERIFY(typeInto(*dialog.txtStringOnOpen, "hi#13"));
    QVERIFY(typeInto(*dialog.txtStringOnClose, "bye#13"));

    QVERIFY(clickOn(leaveBy == "OK" ? *dialog.cmdOK : leaveBy == "Abort" ? *dialog.cmdXModemAbort : *dialog.cmdXModemSend));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isVisible(), kWindowTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(w.term().isActiveWindow(), kWindowTimeoutMs);
    QCOMPARE(dialog.VaXModem1->Comm(), dialog.VaComm2);

    // Everything the dialog wrote comes before the mark: the close string once.
    w.term().writeToCom("|");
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
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("labelsKept");
    QTest::newRow("another program and back") << QStringList{"other", "dialog"} << QByteArray() << true;
    QTest::newRow("another program, the main window, the dialog")
        << QStringList{"other", "main", "dialog"} << QByteArray("bye\rhi\r") << false;
    QTest::newRow("the main window and back") << QStringList{"main", "dialog"} << QByteArray("bye\rhi\r") << false;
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
    QCOMPARE(board.read(3), QByteArray("hi\r"));
    dialog.VaXModem1PacketEvent(7, 896);

    // Another program: a window of its own, found by its unique title.
    const QString title = QStringLiteral("other-program-%1").arg(QCoreApplication::applicationPid());
    QProcess other;
    other.setProcessEnvironment(session_.environment());
    other.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("another program")});
    QVERIFY(other.waitForStarted());
    const auto found = session_.run(QStringLiteral("xdotool"), {"search", "--sync", "--name", title});
    QVERIFY(found && !found->trimmed().isEmpty());
    const QString otherWindow = QString::fromLatin1(found->trimmed().split('\n').first());

    for (const QString &stop : route) {
        if (stop == "other") {
            QVERIFY(xdotool({"windowactivate", "--sync", otherWindow}));
            QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), kWindowTimeoutMs);
        } else if (stop == "box") {
            Script answer({[&] { return activeModal<QMessageBox>() && xdotool({"key", "Return"}); }});
            w.dialogs.showMessage(&w.term(), QStringLiteral("Select a port first"));
            QVERIFY(answer.finished());
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isActiveWindow(), kWindowTimeoutMs);
        } else {
            QVERIFY(activate(stop == "main" ? static_cast<QWidget &>(w.term()) : dialog));
        }
    }

    w.term().writeToCom("|");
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
            const QPoint centre = dialog.Memo1->mapToGlobal(dialog.Memo1->rect().center());
            QVERIFY(xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y()), "click",
                             "--repeat", "20", "4"})); // the wheel, upwards
            QTRY_COMPARE_WITH_TIMEOUT(dialog.Memo1->cursorForPosition(QPoint(4, 4)).block().text(),
                                      QStringLiteral("Error: -1"), kWindowTimeoutMs);
            // and clicked on its first line
            const QPoint top = dialog.Memo1->viewport()->mapToGlobal(QPoint(20, 6));
            QVERIFY(xdotool({"mousemove", "--sync", QString::number(top.x()), QString::number(top.y()), "click", "1"}));
            QTRY_COMPARE_WITH_TIMEOUT(dialog.Memo1->textCursor().block().text(), QStringLiteral("Error: -1"),
                                      kWindowTimeoutMs);
        }
        dialog.cmdOKClick();
        QTRY_VERIFY_WITH_TIMEOUT(w.term().isActiveWindow(), kWindowTimeoutMs);
    }
    logLines(30);
    QVERIFY(showDialog(w));

    // The last line stands whole in the log's view.
    QTextCursor end(dialog.Memo1->document());
    end.movePosition(QTextCursor::End);
    QCOMPARE(end.block().text(), QStringLiteral("Error: %1").arg(code));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.Memo1->viewport()->rect().contains(dialog.Memo1->cursorRect(end)), kWindowTimeoutMs);
}

void TestXModemDialogWindows::errorReportKeepsDialogOnTop_data() {
    QTest::addColumn<QString>("cause");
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
    QTRY_VERIFY_WITH_TIMEOUT(dialog.VaXModem1->TransferRunning(), kWindowTimeoutMs);

    // The report is answered with the Return key once it is up; where it stood then is noted.
    QString shown;
    qsizetype boxPosition = -1, dialogPosition = -1, termPosition = -1;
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
        emit w.term().cboPort->activated(0);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answer.finished(), kWindowTimeoutMs);
    QVERIFY2(shown.startsWith(report), qPrintable(shown));
    QVERIFY(boxPosition > dialogPosition);
    QVERIFY(dialogPosition > termPosition);

    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWindowTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.isActiveWindow(), kWindowTimeoutMs);
    QVERIFY(stackingPosition(session_, dialog) > stackingPosition(session_, w.term()));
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
    QTest::newRow("an existing name is taken without a question")
        << "bin" << false << "old.bin" << "old.bin" << "old.bin" << false;
    QTest::newRow("a name with an extension keeps it") << "bin" << false << "" << "image.img" << "image.img" << false;
    QTest::newRow("an existing file found by the default extension")
        << "hex" << true << "prog.hex" << "prog" << "prog.hex" << false;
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
        QLineEdit *name = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return false;
        name->setText(typed);
        name->setFocus();
        return xdotool({"key", "Return"});
    }};
    if (refused) {
        steps.append([&] {
            warned = activeModal<QMessageBox>() != nullptr;
            return warned && xdotool({"key", "Return"});
        });
        steps.append([&] { return activeModal<QFileDialog>() && xdotool({"key", "Escape"}); });
    }
    Script answer(steps);
    window::QtUserDialogs dialogs;
    int filterIndex = 2;
    const QString file = dialogs.openFileName(nullptr, "All Files|*.*|Binary|*.bin", filterIndex, folder.path(),
                                             window::FileRequest{defaultExtension, mustExist});
    QVERIFY(answer.finished());
    QCOMPARE(file, chosen.isEmpty() ? QString() : folder.filePath(chosen));
    QCOMPARE(warned, refused);
}

namespace {
// The files of a batch, each of a size no block holds evenly, one with a blank in its name.
struct BatchFile {
    QString name;
    QByteArray data;
};
QList<BatchFile> batchFiles(bool blankInName) {
    return {{QStringLiteral("first.bin"), testsupport::patternData(3000)},
            {blankInName ? QStringLiteral("second file.bin") : QStringLiteral("second.bin"),
             testsupport::patternData(1025).replace(7, 4, QByteArray("\x1a\x1a\x00\x18", 4))},
            {QStringLiteral("third.txt"), QByteArray("x")}};
}

// The log's lines of the files and the transfer, without the engine's notes and counted errors.
QStringList fileAndEndLines(const TfrmXModem &dialog) {
    QStringList kept;
    for (const QString &line : dialog.Memo1->toPlainText().split(QLatin1Char('\n')))
        if (line.startsWith("File: ") || line.startsWith("Done: ") || line.startsWith("Transfer ") ||
            line.startsWith("Exitcode: ") || line.startsWith("Failed: "))
            kept.append(line);
    return kept;
}

// The CRC-32 of zlib and of the virtual board's lines.
quint32 crc32(const QByteArray &data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The lines of a whole batch whose files are read from or stored in `folder`.
QStringList expectedLines(const QList<BatchFile> &files, const QString &folder) {
    QStringList lines{QStringLiteral("Transfer started.")};
    for (const BatchFile &file : files) {
        const QString path = QDir(folder).filePath(file.name);
        lines << QStringLiteral("File: %1, %2 bytes").arg(path).arg(file.data.size())
              << QStringLiteral("Done: %1, %2 bytes").arg(path).arg(file.data.size());
    }
    return lines << QStringLiteral("Transfer ended.") << QStringLiteral("Exitcode: %1").arg(xmodem::Success);
}
} // namespace

void TestXModemDialogWindows::batchToLrzsz_data() {
    QTest::addColumn<QString>("protocol");
    QTest::newRow("YMODEM") << "YMODEM";
    // rb asks with "C": the sender follows the receiver.
    QTest::newRow("YMODEM-G chosen") << "YMODEM-G";
}

void TestXModemDialogWindows::batchToLrzsz() {
    QFETCH(QString, protocol);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("out"));
    const QList<BatchFile> files = batchFiles(true);
    QStringList typed, paths;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        typed << QLatin1Char('"') + dir.filePath(file.name) + QLatin1Char('"');
        paths << dir.filePath(file.name);
    }
    const QString link = dir.filePath("line");
    xmtest::SocatPeer rb(dir.filePath("out"), link, QStringLiteral("rb --ymodem -b"));
    QVERIFY(rb.waitForDevice());

    RealWindows w;
    QVERIFY(openPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(browse(dialog, dialog.actBrowseFiles, typed.join(' ')));
    QCOMPARE(dialog.txtXModemFileName->text(), xmodemdialog::fieldText(paths));
    QVERIFY(runTransfer(dialog, dialog.cmdXModemSend));

    QCOMPARE(fileAndEndLines(dialog), expectedLines(files, dir.path()));
    // The labels tell the last file, its blocks counted from its own start.
    QCOMPARE(dialog.Label10->text(), paths.last());
    QCOMPARE(dialog.Label11->text(), QStringLiteral("1"));
    QCOMPARE(dialog.Label2->text(), QStringLiteral("1"));
    QCOMPARE(dialog.Label6->text(), QStringLiteral("1"));
    QCOMPARE(dialog.VaYModem1->Comm(), dialog.VaComm2);
    // rb, like sb, stays after its batch until its line closes.
    w.term().VaComm1->Close();
    QVERIFY2(rb.waitForSuccess(), rb.messages().constData());
    for (const BatchFile &file : files)
        QCOMPARE(testsupport::readFile(dir.filePath("out/" + file.name)), file.data);
}

void TestXModemDialogWindows::batchFromLrzsz_data() {
    // "kept" is a file of the folder that the batch's first file meets; it is replaced only
    // with "Overwrite existing files" checked, and otherwise the new one takes the next name.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("YMODEM into an empty folder") << "YMODEM" << false << false;
    QTest::newRow("YMODEM-G into an empty folder") << "YMODEM-G" << false << false;
    QTest::newRow("an existing file kept") << "YMODEM" << true << false;
    QTest::newRow("an existing file overwritten") << "YMODEM-G" << true << true;
}

void TestXModemDialogWindows::batchFromLrzsz() {
    QFETCH(QString, protocol);
    QFETCH(bool, existing);
    QFETCH(bool, overwrite);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("in"));
    const QString in = dir.filePath("in");
    const QList<BatchFile> files = batchFiles(false);
    QStringList names;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        names << file.name;
    }
    const QByteArray old("an older first.bin");
    if (existing)
        QVERIFY(testsupport::writeFile(in + "/first.bin", old));
    const QString link = dir.filePath("line");
    xmtest::SocatPeer sb(dir.path(), link, QStringLiteral("sb --ymodem ") + names.join(' '));
    QVERIFY(sb.waitForDevice());

    RealWindows w;
    QVERIFY(openPort(w, link));
    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(!dialog.chkOverwrite->isEnabled());
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(dialog.chkOverwrite->isEnabled());
    if (overwrite) {
        QVERIFY(clickOn(*dialog.chkOverwrite));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.chkOverwrite->isChecked(), kWindowTimeoutMs);
    }
    QVERIFY(browse(dialog, dialog.actBrowseFolder, in));
    QCOMPARE(dialog.txtXModemFileName->text(), in);
    QVERIFY(runTransfer(dialog, dialog.cmdXModemRecieve));

    // sb stays after its batch until its line closes.
    w.term().VaComm1->Close();
    QVERIFY2(sb.waitForSuccess(), sb.messages().constData());
    QList<BatchFile> stored = files;
    if (existing && !overwrite) {
        stored.first().name = QStringLiteral("first-1.bin");
        QCOMPARE(testsupport::readFile(in + "/first.bin"), old);
    }
    QCOMPARE(fileAndEndLines(dialog), expectedLines(stored, in));
    for (const BatchFile &file : stored)
        QCOMPARE(testsupport::readFile(in + "/" + file.name), file.data);
    QCOMPARE(QDir(in).entryList(QDir::Files).size(), existing && !overwrite ? 4 : 3);
}

void TestXModemDialogWindows::batchToVirtualBoard_data() {
    QTest::addColumn<QString>("protocol");
    QTest::newRow("YMODEM") << "YMODEM";
    QTest::newRow("YMODEM-G chosen") << "YMODEM-G";
}

// The board's "loady" takes the batch into its memory and tells each file's name, size and
// CRC-32; the field's names are typed, the one with a blank in quotes.
void TestXModemDialogWindows::batchToVirtualBoard() {
    QFETCH(QString, protocol);
    QTemporaryDir dir;
    const QList<BatchFile> files = batchFiles(true);
    QStringList paths;
    for (const BatchFile &file : files) {
        QVERIFY(testsupport::writeFile(dir.filePath(file.name), file.data));
        paths << dir.filePath(file.name);
    }
    testsupport::VirtualBoard board;
    QVERIFY(board.isRunning());
    RealWindows w;
    QVERIFY(openPort(w, board.devicePath()));
    TfrmTerm &t = w.term();
    w.term().writeToCom("loady\r");
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("receiving YMODEM batch (loady)"), kWindowTimeoutMs);

    TfrmXModem &dialog = w.xmodem();
    QVERIFY(showDialog(w));
    QVERIFY(chooseProtocol(dialog, protocol));
    QVERIFY(typeInto(*dialog.txtXModemFileName, xmodemdialog::fieldText(paths)));
    QVERIFY(runTransfer(dialog, dialog.cmdXModemSend));
    QCOMPARE(fileAndEndLines(dialog), expectedLines(files, dir.path()));

    // The board's own log holds the lines it answered with: what reaches the terminal right
    // after the transfer's end may come while the engine still holds the port.
    qint64 bytes = 0;
    for (const BatchFile &file : files) {
        const QByteArray line = "loady: received \"" + file.name.toLocal8Bit() + "\" " +
                                QByteArray::number(file.data.size()) + " bytes crc32 0x" +
                                QByteArray::number(crc32(file.data), 16).rightJustified(8, '0') + "\n";
        QVERIFY2(board.waitForLog(line), board.log().constData());
        bytes += file.data.size();
    }
    QVERIFY2(board.waitForLog("loady: batch received: 3 files, " + QByteArray::number(bytes) + " bytes\n"),
             board.log().constData());
}

NERVA_X_TEST_MAIN(TestXModemDialogWindows)
#include "test_xmodem_dialog_windows.moc"
