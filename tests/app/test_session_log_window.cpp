// The session log through the main window, on real files and a pseudo-terminal peer: every
// byte of a stream logged raw, text logged during an upload and past the terminal's size
// limit, stamps that follow the peer's clock, the port's marks, the transfers' lines, the
// failures reported once, the settings section and the command line's log.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "answered_message_boxes.h"
#include "by_id_folder.h"
#include "log_file_dialog.h"
#include "nerva_com.h"
#include "permission_checks.h"
#include "program_windows.h"
#include "pty_pair.h"
#include "send_bytes_dialog.h"
#include "test_files.h"
#include "text_transfer_dialog.h"
#include "va_comm.h"
#include "virtual_board.h"
#include "window_fixture.h"
#include "xmodem_component.h"
#include "xmodem_dialog.h"

using sessionlog::LogChoice;
using sessionlog::LogFormat;
using sessionlog::TimestampStyle;
using testsupport::ByIdFolder;
using testsupport::PtyPair;
using windowtest::Windows;

namespace {
// Upper bound in milliseconds for the QTRY waits. They return as soon as their condition holds, so
// only a failing test waits the full minute.
constexpr int kLongWait = 60000;
const QString kBoard = QStringLiteral("usb-Nerva_Nerva700_NV0077-if00");
// Anchored at the start of a line. Capture 1 is the date and time without the brackets, and the
// match includes the space after them, so capturedLength() is where the line's own text begins: 26
// for "[2024-01-02 03:04:05.678] ".
const QRegularExpression kDateStamp(QStringLiteral(R"(^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] )"));

// Gives the bytes untranslated, so a CR in the log is still there to compare. A file that can't be
// opened gives the same empty array as an empty file.
QByteArray contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The log's lines with their line ends taken off (a CR before the LF included).
QByteArrayList logLines(const QString &path) {
    // A final LF leaves an empty last element: "a\nb\n" splits into "a", "b" and "". Just that one
    // is dropped, so a blank line at the end of a log still counts. A missing file ends as an
    // empty list.
    QByteArrayList lines = contents(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

// Answers the "how" dialog of Log to File once it is up, after `set` has set its controls.
void answerHowDialog(const std::function<void(LogFileDialog &)> &set, bool accept = true) {
    // Must be called before the action that opens the dialog: the trigger doesn't return while the
    // modal dialog is up, and the timer fires from the event loop running meanwhile. Until it
    // finds a LogFileDialog the timer keeps polling.
    auto *poll = new QTimer;
    // `set` is a reference, often to a temporary that is gone before the first tick, so the lambda
    // keeps its own copy.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, set, accept] {
        auto *dialog = qobject_cast<LogFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Deletion is deferred because this lambda belongs to the timer's connection and is still
        // running. Stopping the timer keeps it from ticking again before the deletion comes.
        poll->deleteLater();
        poll->stop();
        set(*dialog);
        accept ? dialog->accept() : dialog->reject();
    });
    poll->start(10);
}

// File > Log to File... as the user chooses it: the file in the save dialog, then how.
bool startFromMenu(Windows &w, const QString &path, const std::function<void(LogFileDialog &)> &set) {
    // Returns true only if a log is running and the menu item is checked, so a file that can't be
    // opened gives false. An empty `set` accepts the dialog with the values it came up with.
    w.dialogs.fileAnswers = {path};
    answerHowDialog(set);
    w.term().LogToFile1->trigger();
    return w.term().sessionLog() && w.term().LogToFile1->isChecked();
}

// For starting a log through startLog() without the menu's two dialogs. Fields not set here, such
// as whether to append, keep LogChoice's defaults.
LogChoice choiceFor(const QString &path, LogFormat format, TimestampStyle stamps = TimestampStyle::None,
                    bool sent = false) {
    LogChoice choice;
    choice.path = path;
    choice.format = format;
    choice.timestamps = stamps;
    choice.logSent = sent;
    return choice;
}

QByteArray everyByteValue(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // As 7 is odd, each run of 256 bytes holds every value once: 0, 7, 14 and so on. The i / 256
    // term moves each run on by one, so byte 256 is (1792 + 1) & 0xff = 1 and not 0 again. The
    // pattern repeats only after 65536 bytes, which makes a lost or doubled block show up in a
    // comparison.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xff); // each value, in no tidy order
    return bytes;
}

// Qt emits activated() for a user's choice but not for setCurrentIndex(), so it is emitted by
// hand, after the index is set for handlers that read it. A text that isn't in the box gives -1
// and clears the selection.
void choose(QComboBox *box, const QString &text) {
    const int position = box->findText(text);
    box->setCurrentIndex(position);
    emit box->activated(position);
}
} // namespace

// QTest runs each private slot as a test of its own, and a slot named with _data supplies the rows
// for its namesake. Every test builds its own windows. Where there is a peer it is declared before
// them, so the windows are destroyed first and the peer outlives the port opened on it. Most
// checks of a log's text come after the log is stopped, since the closing mark is written then.
class TestSessionLogWindow : public QObject {
    Q_OBJECT
private slots:
    void rawLogHoldsEveryByteOfAStream();
    void menuAsksWhereAndHow();
    void textLogPastTheSizeLimit();
    void textLogDuringAnUpload();
    void stampsFollowThePeersClock();
    void marksOfThePort();
    void transferGetsTwoLines_data();
    void transferGetsTwoLines();
    void filesThatCannotBeOpenedAreReported_data();
    void filesThatCannotBeOpenedAreReported();
    void failingWriteReportedOnce();
    void settingsSection();
    void commandLineStartsTheLog();
};

void TestSessionLogWindow::rawLogHoldsEveryByteOfAStream() {
    QTemporaryDir dir;
    const QString path = dir.filePath("stream.log");
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.connectTo(pty.devicePath()));
    t.mnuCtrl->trigger(); // the display turns bytes into codes; the log keeps them
    // The item's two dialogs are answered here. Raw is the format under test: the file must equal
    // the stream exactly, so it may hold no marks such as "--- Log started".
    QVERIFY(startFromMenu(w, path, [](LogFileDialog &how) {
        how.optRaw->setChecked(true);
        how.optOverwrite->setChecked(true);
    }));
    const QByteArray stream = everyByteValue(4 * 1024 * 1024);
    // A pseudo-terminal buffers far less than 4 MiB, so writing from this thread would block while
    // the window, which has to read the other end, got no events.
    std::thread peer([&] { pty.write(stream); });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= stream.size(), kLongWait); // flushed as it goes
    // The thread uses `stream` and `pty` by reference, so it has to end before they do.
    peer.join();
    // With a log running the same item stops it, and no dialog has to be answered.
    t.LogToFile1->trigger();
    QVERIFY(!t.sessionLog() && !t.LogToFile1->isChecked());
    QVERIFY(contents(path) == stream);
    QVERIFY(w.dialogs.errors.isEmpty());
}

void TestSessionLogWindow::menuAsksWhereAndHow() {
    QTemporaryDir dir;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    // Cancelled at the file: no log, the item unchecked.
    t.LogToFile1->trigger();
    QVERIFY(!t.sessionLog() && !t.LogToFile1->isChecked());
    QCOMPARE(w.dialogs.fileRequests.last(), (window::FileRequest{QStringLiteral("log"), false}));
    // The suggested name carries a date of eight digits and a time of six, as in
    // nervaterm-20240102-030405.log, and comes with a folder in front.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(/nervaterm-\d{8}-\d{6}\.log$)"))
                 .match(w.dialogs.initialPaths.last())
                 .hasMatch(),
             qPrintable(w.dialogs.initialPaths.last()));
    // Cancelled at how: no log either, and no file made.
    w.dialogs.fileAnswers = {dir.filePath("a.log")};
    // The file is chosen but the second dialog is rejected, so a file found afterwards would have
    // been created too early.
    answerHowDialog([](LogFileDialog &) {}, false);
    t.LogToFile1->trigger();
    QVERIFY(!t.sessionLog() && !t.LogToFile1->isChecked());
    QVERIFY(!QFileInfo::exists(dir.filePath("a.log")));
    // Baseline for the last check of this test: the suggestion did not point into `dir` before a
    // log was made there.
    QVERIFY(QFileInfo(w.dialogs.initialPaths.last()).path() != dir.path());
    // The next file dialog opens in the folder of the last log.
    QVERIFY(startFromMenu(w, dir.filePath("b.log"), [](LogFileDialog &) {}));
    t.LogToFile1->trigger();
    QVERIFY(!t.sessionLog() && QFileInfo::exists(dir.filePath("b.log")));
    // Triggered only to record which path the file dialog is offered now that a log has been
    // written in `dir`.
    t.LogToFile1->trigger();
    QCOMPARE(QFileInfo(w.dialogs.initialPaths.last()).path(), dir.path());
}

void TestSessionLogWindow::textLogPastTheSizeLimit() {
    QTemporaryDir dir;
    const QString path = dir.filePath("long.log");
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(w.connectTo(pty.devicePath()));
    QVERIFY(t.startLog(choiceFor(path, LogFormat::Text)));
    QByteArray stream;
    for (int i = 0; i < 12000; ++i)
        stream += "line " + QByteArray::number(i).rightJustified(5, '0') + "\r\n";
    QVERIFY(stream.size() > 100000);
    std::thread peer([&] { pty.write(stream); });
    // The last line on the screen means that the whole stream has come through, so the log can be
    // stopped without cutting it short.
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("line 11999\r\n"), kLongWait);
    peer.join();
    QVERIFY(!t.terminalText().contains("line 00000\r\n")); // the screen was cut; the log was not
    t.stopLog();
    const QByteArrayList lines = logLines(path);
    QCOMPARE(lines.first(), QByteArray("--- Log started"));
    // The port was open before the log began, so the mark says "is open", not "opened". No setting
    // was chosen, so these are the defaults.
    QCOMPARE(lines.at(1), "--- Port " + pty.devicePath().toLocal8Bit() + " is open: 9600 baud, 8 data bits, 2 stop bits");
    QCOMPARE(lines.last(), QByteArray("--- Log closed"));
    // Compares the raw bytes, as logLines() would hide a lost CR. The stream must stand in one
    // piece between the marks, with its CR LF pairs kept, while the closing mark ends in a bare
    // LF.
    QVERIFY(contents(path).contains("\n" + stream + "--- Log closed\n"));
}

void TestSessionLogWindow::textLogDuringAnUpload() {
    // The upload suppresses the display of what the board answers; the log keeps it, and
    // what was sent, marked.
    QTemporaryDir dir;
    const QString program = dir.filePath("prog.hex");
    QVERIFY(testsupport::writeFile(program, "10 PRINT 1\n20 GOTO 10\n"));
    const QString path = dir.filePath("upload.log");
    testsupport::VirtualBoard board;
    QVERIFY(board.isRunning());
    Windows w;
    TfrmTerm &t = w.term();
    t.VaComm1->SetPortName(board.devicePath());
    t.VaComm1->Open();
    // The last argument turns on logging of sent bytes, which choiceFor() otherwise leaves off.
    QVERIFY(t.startLog(choiceFor(path, LogFormat::Text, TimestampStyle::None, true)));
    // SendTextFile() takes no argument; the program's path reaches it through this status bar
    // panel.
    t.staBar1Panel0->setText(program);
    t.SendTextFile();
    // Each program line is 10 characters and an LF, so two lines make 22 bytes.
    QVERIFY2(board.waitForLog("load loadh ended: 2 lines, 22 bytes"), board.log().constData());
    QTest::qWait(300); // the board's last answer
    t.stopLog();
    const QByteArrayList lines = logLines(path);
    // Sent lines carry "> " in front: "> 10 PRINT 1" yields "10 PRINT 1". An unmarked copy of the
    // same text is therefore one that was received, which the check on the echoes relies on.
    const QByteArrayList sent = [&] {
        QByteArrayList marked;
        for (const QByteArray &line : lines)
            if (line.startsWith("> "))
                marked.append(line.mid(2));
        return marked;
    }();
    QCOMPARE(sent, (QByteArrayList{"loadh", "10 PRINT 1", "20 GOTO 10"}));
    // The board echoes each line; the echoes are received lines of their own.
    QVERIFY2(lines.contains("10 PRINT 1") && lines.contains("20 GOTO 10"), contents(path).constData());
}

void TestSessionLogWindow::stampsFollowThePeersClock() {
    QTemporaryDir dir;
    const QString path = dir.filePath("stamps.log");
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.connectTo(pty.devicePath()));
    QVERIFY(t.startLog(choiceFor(path, LogFormat::Text, TimestampStyle::DateAndTime)));
    QList<QDateTime> written;
    for (int i = 0; i < 20; ++i) {
        // Taken before the write, so a correct stamp can't be earlier than this time.
        written.append(QDateTime::currentDateTime());
        // Odd readings end in CR LF, even ones in a bare CR. logLines() splits at LF only, so
        // finding all 20 readings later shows that a bare CR ended a line in the log too.
        QVERIFY(pty.write("reading " + QByteArray::number(i) + (i % 2 ? "\r\n" : "\r")));
        // qWait() runs the event loop, so the window reads each line as it comes. Without the
        // pause the readings would pile up and be taken in together.
        QTest::qWait(25);
    }
    QTest::qWait(200);
    t.stopLog();
    QList<QDateTime> stamped;
    for (const QByteArray &line : logLines(path)) {
        // Every line has to be stamped, the log's own marks included; only the readings are then
        // compared with the clock.
        const QRegularExpressionMatch match = kDateStamp.match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        if (line.mid(match.capturedLength()).startsWith("reading "))
            stamped.append(QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
    QCOMPARE(stamped.size(), written.size());
    for (qsizetype i = 0; i < stamped.size(); ++i) {
        // Time from the peer's write to the stamp. A negative value would mean a line stamped
        // before it was sent; 50 ms is two of the pauses between lines.
        const qint64 late = written[i].msecsTo(stamped[i]);
        QVERIFY2(late >= 0 && late <= 50, qPrintable(QStringLiteral("line %1: %2 ms").arg(i).arg(late)));
        if (i > 0)
            QVERIFY(stamped[i] >= stamped[i - 1]);
    }
}

void TestSessionLogWindow::marksOfThePort() {
    QTemporaryDir dir;
    const QString path = dir.filePath("marks.log");
    // Text already in the file, to show that Append keeps it.
    QVERIFY(testsupport::writeFile(path, "earlier run\n"));
    ByIdFolder byId;
    // Held by pointer so that the peer can be destroyed in the middle of the test, while the
    // windows live on.
    auto board = std::make_unique<PtyPair>();
    const QString link = byId.plug(kBoard, board->devicePath());
    PtyPair plugged;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(startFromMenu(w, path, [](LogFileDialog &how) {
        how.optAppend->setChecked(true);
        how.optText->setChecked(true);
        // Set explicitly so that the lines can be compared whole below.
        how.cboTimestamps->setCurrentIndex(int(TimestampStyle::None));
    }));
    // Values other than the defaults of 9600 baud and 2 stop bits, so the marks must show what was
    // chosen. The port is chosen by its by-id link, and the marks name that link.
    choose(t.cboPort, link);
    choose(t.cboBaudRate, "38400");
    choose(t.cboStopBits, "1");
    t.spdConnect->click();
    QVERIFY(t.VaComm1->Active());
    QVERIFY(board->write("before\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("before\r\n"), kLongWait);
    // In the file while the log is open: a killed program loses only what came last.
    QTRY_VERIFY_WITH_TIMEOUT(contents(path).endsWith("before\r\n"), kLongWait);
    // The link goes first, then the peer, so the name is already gone when the port loses its
    // other end.
    byId.unplug(kBoard);
    board.reset();
    // The port is waited for: its line in the terminal is the report.
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("went away"), kLongWait);
    QCOMPARE(w.dialogs.errors.size(), 0);
    // The same name now leads to a different pseudo-terminal, so the port has to be found again by
    // its link.
    byId.plug(kBoard, plugged.devicePath());
    QTRY_VERIFY_WITH_TIMEOUT(t.VaComm1->Active() && !t.VaComm1->DeviceLost(), kLongWait);
    // Closes the port while the log still runs; stopping the log first would lose the "closed"
    // mark.
    t.spdConnect->click();
    t.LogToFile1->trigger();

    const QByteArray name = link.toLocal8Bit();
    const QByteArrayList lines = logLines(path);
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QByteArray("earlier run")); // appended to
    QCOMPARE(lines[1], QByteArray("--- Log started"));
    QCOMPARE(lines[2], "--- Port " + name + " opened: 38400 baud, 8 data bits, 1 stop bit");
    QCOMPARE(lines[3], QByteArray("before"));
    QVERIFY2(lines[4].startsWith("--- Port " + name + " went away: Read error (19)"), lines[4].constData());
    QCOMPARE(lines[5], "--- Port " + name + " is back and open again: 38400 baud, 8 data bits, 1 stop bit");
    QCOMPARE(lines[6], "--- Port " + name + " closed");
    QCOMPARE(lines[7], QByteArray("--- Log closed"));
}

void TestSessionLogWindow::transferGetsTwoLines_data() {
    // What the XModem dialog receives into: "<file>" a file of the folder, "<dir>" the folder.
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<QString>("into");
    QTest::addColumn<QString>("name");
    // The temporary folder doesn't exist yet when the rows are built, so placeholders stand for
    // its paths until `placed` fills them in.
    QTest::newRow("XMODEM") << "XMODEM" << "<file>" << "XModem receive into <file> (XMODEM)";
    QTest::newRow("YMODEM-G") << "YMODEM-G" << "<dir>" << "YMODEM receive into <dir> (YMODEM-G)";
}

void TestSessionLogWindow::transferGetsTwoLines() {
    QFETCH(QString, protocol);
    QFETCH(QString, into);
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.filePath("transfer.log");
    // Takes the text by value because QString::replace() changes the string it is called on.
    const auto placed = [&](QString text) {
        return text.replace("<file>", dir.filePath("in.bin")).replace("<dir>", dir.path());
    };
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(w.connectTo(pty.devicePath()));
    QVERIFY(t.startLog(choiceFor(path, LogFormat::Text)));
    TfrmXModem &x = w.xmodem();
    x.cboXModemProtocol->setCurrentIndex(x.cboXModemProtocol->findText(protocol));
    emit x.cboXModemProtocol->activated(x.cboXModemProtocol->currentIndex());
    x.txtXModemFileName->setText(placed(into));
    x.cmdXModemRecieveClick();
    QVERIFY(x.transferRunning());
    QVERIFY(pty.write("not a block")); // the engine's, not the log's
    // Lets the running transfer take these bytes. Still unread after the abort, they could end up
    // in the terminal and the log.
    QTest::qWait(100);
    x.cmdXModemAbortClick();
    // The abort is a request; the port is the terminal's again only once the transfer has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!x.transferRunning(), kLongWait);
    QVERIFY(pty.write("after\n"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("after\r\n") || t.terminalText().endsWith("after\n"), kLongWait);
    t.stopLog();
    const QByteArray transfer = placed(name).toLocal8Bit();
    const QByteArrayList lines = logLines(path);
    // What the engine took while attached is not logged: the line before "after" is its end.
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[2], "--- " + transfer + " started");
    // The prefix stops at the minus sign: an aborted transfer has to report a negative code,
    // whichever it is.
    QVERIFY2(lines[3].startsWith("--- " + transfer + " ended, exit code -"), lines[3].constData());
    QCOMPARE(lines[4], QByteArray("after"));
}

void TestSessionLogWindow::filesThatCannotBeOpenedAreReported_data() {
    QTest::addColumn<QString>("name"); // below the temporary folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "folder" << "it is a folder";
    QTest::newRow("in a folder that takes no file") << "locked/x.log" << "Permission denied";
}

void TestSessionLogWindow::filesThatCannotBeOpenedAreReported() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    // Read and search permission without write: the folder can be entered, but no file can be
    // created in it.
    QVERIFY(QFile::setPermissions(dir.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner));
    // Permission bits don't hold back root, so the "locked" row depends on the checks being in
    // force for this process.
    const PermissionChecksOn checks;
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.connectTo(pty.devicePath()));
    // Kept to show that the failed start writes nothing into the terminal.
    const QByteArray shown = t.terminalText();
    const QString path = dir.filePath(name);
    QVERIFY(!startFromMenu(w, path, [](LogFileDialog &) {}));
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY2(w.dialogs.errors[0].contains(path) && w.dialogs.errors[0].contains(reason), qPrintable(w.dialogs.errors[0]));
    QVERIFY(!t.LogToFile1->isChecked());
    // Nothing else changed: the port stays open and the terminal as it was, and goes on.
    QVERIFY(t.VaComm1->Active());
    QCOMPARE(t.terminalText(), shown);
    QVERIFY(pty.write("still here"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("still here"), kLongWait);
}

void TestSessionLogWindow::failingWriteReportedOnce() {
    // The real report, modal, while the board keeps sending: one box, the log off, the
    // terminal going on.
    windowtest::AnsweredMessageBoxes boxes;
    PtyPair pty;
    // The windows report through these dialogs instead of the fixture's own, so the reports are
    // found in boxes.texts and not in w.dialogs.
    Windows w({}, {}, &boxes.dialogs);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(w.connectTo(pty.devicePath()));
    // On Linux /dev/full opens normally and fails each write with "No space left on device", so
    // the log starts and fails later.
    QVERIFY(t.startLog(choiceFor(QStringLiteral("/dev/full"), LogFormat::Raw)));
    std::atomic<bool> stop = false;
    std::thread peer([&] {
        while (!stop)
            if (!pty.write(QByteArray(512, 'z') + "\r\n"))
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts.size(), 1, kLongWait);
    QTest::qWait(1500); // three more flushes' time, bytes still coming
    // Has to be set before join(), as the peer loops until it sees the flag or a write fails.
    stop = true;
    peer.join();
    QCOMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts[0].contains("/dev/full") && boxes.texts[0].contains("No space left on device"),
             qPrintable(boxes.texts[0]));
    QVERIFY(!t.sessionLog() && !t.LogToFile1->isChecked());
    QVERIFY(t.VaComm1->Active());
    // Sent after the peer thread has ended, so nothing can follow it on the screen.
    QVERIFY(pty.write("end"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().endsWith("end"), kLongWait);
}

void TestSessionLogWindow::settingsSection() {
    // The comment, the foreign section and the order of the keys are there to be found again after
    // saving. ShowHex is left out, which must mean off.
    Windows first({}, "; kept\n[Log]\nFolder=/var/tmp\nFormat=1\nAppend=0\nTimestamps=3\nSent=1\n"
                      "ShowTimestamps=1\nSendForm=1\nSent1=\"  AT\\r \"\nSent2=2F 3F\n[Other]\nkey=value\n");
    TfrmTerm &t = first.term();
    QVERIFY(first.showAndActivate());
    QVERIFY(t.mnuTimestamps->isChecked());
    QVERIFY(!t.mnuHex->isChecked());
    first.dialogs.fileAnswers = {QDir(first.settingsFolder()).filePath("x.log")};
    bool presetAsStored = false;
    answerHowDialog(
        [&](LogFileDialog &how) {
            // Only recorded here: a QVERIFY inside the lambda would return from the lambda, not
            // from the test.
            presetAsStored = how.optRaw->isChecked() && how.optOverwrite->isChecked() &&
                             how.cboTimestamps->currentIndex() == int(TimestampStyle::SinceStart) &&
                             how.chkSent->isChecked();
            // Changed and then cancelled, so the stored Format=1 must survive the save below.
            how.optText->setChecked(true);
        },
        false);
    t.LogToFile1->trigger();
    QVERIFY(presetAsStored);
    QVERIFY(!t.sessionLog());
    QCOMPARE(QFileInfo(first.dialogs.initialPaths.last()).path(), QStringLiteral("/var/tmp"));
    t.SendBytes1->trigger();
    QCOMPARE(t.sendBytesDialog()->form(), SendBytesDialog::Form::Text);
    // The quotes in the file keep the blanks at both ends. The backslash and the r stay two
    // characters, as the entry is stored the way it was typed.
    QCOMPARE(t.sendBytesDialog()->cboBytes->itemText(0), QStringLiteral("  AT\\r "));
    QCOMPARE(t.sendBytesDialog()->cboBytes->itemText(1), QStringLiteral("2F 3F"));
    t.mnuHex->trigger();
    t.WriteSettings();
    const QByteArray written = contents(first.settingsFile());
    QVERIFY(written.startsWith("; kept\n[Log]\nFolder=/var/tmp\nFormat=1\nAppend=0\nTimestamps=3\nSent=1\n"));
    QVERIFY(written.contains("ShowHex=1\n"));
    // Sent2 was read without quotes and is written with them.
    QVERIFY(written.contains("Sent1=\"  AT\\r \"\nSent2=\"2F 3F\"\n"));
    QVERIFY(written.contains("[Other]\nkey=value\n"));
    // Just the entries in use are written; there is no empty third one.
    QVERIFY(!written.contains("Sent3"));
}

void TestSessionLogWindow::commandLineStartsTheLog() {
    QTemporaryDir dir;
    const QString path = dir.filePath("start.log");
    QVERIFY(testsupport::writeFile(path, "kept\n"));
    PtyPair pty;
    StartLine line;
    line.port = pty.devicePath();
    line.logFile = path;
    line.logTimestamps = true;
    testsupport::ScriptedDialogs dialogs;
    // Built from a StartLine instead of through the fixture: the port and the log must both come
    // up without a menu or a dialog.
    ProgramWindows windows(dialogs, settings::SettingsFile{dir.filePath("nerva-com-33.ini")}, comm::makeSerialPortDevice,
                           line);
    TfrmTerm &t = windows.term();
    t.show();
    t.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    QVERIFY(t.sessionLog() && t.LogToFile1->isChecked());
    QCOMPARE(t.sessionLog()->choice().format, LogFormat::Text);
    QVERIFY(t.VaComm1->Active());
    QVERIFY(pty.write("hi\n"));
    QTRY_VERIFY_WITH_TIMEOUT(t.terminalText().contains("hi"), kLongWait);
    // Closing the window has to close the port first and then the log, as both marks are expected
    // in that order.
    t.close();
    const QByteArrayList lines = logLines(path);
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QByteArray("kept"));
    // Beginnings only: the port's parameters after "opened: " are left open. "opened" and not "is
    // open" shows that the log was running before the port was opened.
    const QStringList expected{"--- Log started", "--- Port " + pty.devicePath() + " opened: ", "hi",
                               "--- Port " + pty.devicePath() + " closed", "--- Log closed"};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Offset by one because lines[0] is the unstamped text that was in the file before.
        const QString logged = QString::fromLatin1(lines[i + 1]);
        const QRegularExpressionMatch stamp = kDateStamp.match(logged);
        QVERIFY2(stamp.hasMatch() && logged.mid(stamp.capturedLength()).startsWith(expected[i]), qPrintable(logged));
    }
}

QTEST_MAIN(TestSessionLogWindow)
#include "test_session_log_window.moc"
