// The text upload against the virtual board and against a scripted board on a
// pseudo-terminal: the bytes on the line, the per-file-type command, pacing by the prompt,
// Cancel, and the failures.

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "text_transfer_dialog.h"
#include "nerva_com.h"
#include "pty_pair.h"
#include "test_files.h"
#include "va_comm.h"
#include "virtual_board.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using testsupport::VirtualBoard;
using windowtest::Windows;

namespace {
// Opens the main window's port on a device and names the file to send.
bool prepare(Windows &w, const QString &device, const QString &file) {
    w.term().VaComm1->SetPortName(device);
    w.term().VaComm1->Open();
    w.term().staBar1Panel0->setText(file);
    return w.term().VaComm1->Active();
}
} // namespace

class TestTextUpload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void bytesOnTheLine_data();
    void bytesOnTheLine();
    void commandByFileType_data();
    void commandByFileType();
    void nextLineWaitsForThePrompt();
    void cancelDuringCharacterWait();
    void waitCharacterThatNeverComesIsNamed_data();
    void waitCharacterThatNeverComesIsNamed();
    void conversionErrorStopsTheUpload();
    void closingTheWindowEndsTheWait();
    void refusals();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString file(const QString &name, const QByteArray &text) {
        const QString path = dir_->filePath(name);
        return testsupport::writeFile(path, text) ? path : QString();
    }
};

void TestTextUpload::init() { dir_ = std::make_unique<QTemporaryDir>(); }

void TestTextUpload::bytesOnTheLine_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("LF line ends") << QByteArray("10 PRINT 1\n20 GOTO 10\n");
    QTest::newRow("CR line ends") << QByteArray("10 PRINT 1\r20 GOTO 10\r");
    QTest::newRow("CR LF line ends") << QByteArray("10 PRINT 1\r\n20 GOTO 10\r\n");
    QTest::newRow("last line without line end") << QByteArray("10 PRINT 1\r\n20 GOTO 10");
    QTest::newRow("a NUL ends the text") << QByteArray("10 PRINT 1\n20 GOTO 10\n\0 30 END\n", 31);
}

void TestTextUpload::bytesOnTheLine() {
    // Every form sends the same: each line followed by one CR, nothing else, after "loadh".
    QFETCH(QByteArray, text);
    VirtualBoard board({"--load-pause", "1000"});
    QVERIFY(board.isRunning());
    Windows w;
    QVERIFY(prepare(w, board.devicePath(), file("prog.hex", text)));
    w.term().SendTextFile();
    QVERIFY2(board.waitForLog("load loadh ended: 2 lines, 22 bytes"), board.log().constData());
    QCOMPARE(board.receivedLines(), (QByteArrayList{"loadh", "10 PRINT 1", "20 GOTO 10"}));
    QVERIFY(!w.term().ProgressBar1->isVisible() && !w.term().btnCancel->isVisible());
    QVERIFY(!w.term().session().textUploadActive());
    QVERIFY(w.dialogs.errors.isEmpty());
}

void TestTextUpload::commandByFileType_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern4");
    QTest::addColumn<QString>("command4");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<int>("leastWaitMs");
    const QByteArrayList empty{"", ""};
    QTest::newRow("upper-case name") << "PROG.TCB" << "*.fth" << "loadf" << QByteArrayList{"loadb", ""} << 500;
    QTest::newRow("lower-case name") << "prog.tcb" << "*.fth" << "loadf" << QByteArrayList{"loadb", ""} << 500;
    QTest::newRow("no row matches") << "prog.bas" << "*.fth" << "loadf" << QByteArrayList{""} << 0;
    QTest::newRow("later row wins") << "prog.hex" << "x.hex" << "again" << QByteArrayList{"again", ""} << 100;
    QTest::newRow("one-character command not sent") << "prog.fth" << "*.fth" << "L" << QByteArrayList{""} << 100;
    QTest::newRow("no extension, empty pattern") << "README" << "" << "plain" << QByteArrayList{"plain", ""} << 100;
    QTest::newRow("x.h is not *.h") << "x.h" << "*.h" << "never" << QByteArrayList{""} << 0;
}

void TestTextUpload::commandByFileType() {
    QFETCH(QString, name);
    QFETCH(QString, pattern4);
    QFETCH(QString, command4);
    QFETCH(QByteArrayList, lines);
    QFETCH(int, leastWaitMs);
    VirtualBoard board;
    Windows w;
    w.transfer().txtFile4->setText(pattern4);
    w.transfer().txtSend4->setText(command4);
    QVERIFY(prepare(w, board.devicePath(), file(name, "\n")));
    QElapsedTimer clock;
    clock.start();
    w.term().SendTextFile();
    // The command's wait, as a lower bound only: its ticks, less the first, which may come
    // at once on a timer that was already running.
    QVERIFY(clock.elapsed() >= leastWaitMs - 10);
    QVERIFY(board.waitForLog("line \"\""));
    QTest::qWait(100);
    QCOMPARE(board.receivedLines(), lines);
}

void TestTextUpload::nextLineWaitsForThePrompt() {
    // A scripted board: it answers the first line with its prompt only once it has seen that
    // nothing more comes meanwhile.
    PtyPair board;
    Windows w;
    w.transfer().txtEolChar->setText("318"); // 318 mod 256: ">"
    QVERIFY(prepare(w, board.devicePath(), file("prog.bas", "one\ntwo\n")));
    std::atomic<bool> quietBeforePrompt{false};
    QByteArray second;
    std::thread peer([&] {
        const QByteArray first = board.read(4, 5000);
        quietBeforePrompt = first == "one\r" && board.read(1, 300).isEmpty();
        board.write("ok>");
        second = board.read(4, 5000);
        board.write(">");
    });
    w.term().SendTextFile();
    peer.join();
    QVERIFY(quietBeforePrompt);
    QCOMPARE(second, QByteArray("two\r"));
    // A reply holding the prompt character is not shown while the upload runs.
    QVERIFY(!w.term().terminalText().contains("ok>"));
}

void TestTextUpload::cancelDuringCharacterWait() {
    PtyPair board;
    Windows w;
    QVERIFY(prepare(w, board.devicePath(), file("prog.bas", "one\ntwo\nthree\n")));
    QTimer::singleShot(300, [&] {
        board.write("partial reply");
        QTimer::singleShot(100, w.term().btnCancel, &QPushButton::click);
    });
    w.term().SendTextFile();
    QCOMPARE(board.readUntilQuiet(), QByteArray("one\r"));
    QVERIFY(w.term().terminalText().endsWith("partial reply"));
    QVERIFY(!w.term().ProgressBar1->isVisible() && !w.term().btnCancel->isVisible());
    QVERIFY(!w.term().session().textUploadActive());
}

void TestTextUpload::waitCharacterThatNeverComesIsNamed_data() {
    QTest::addColumn<QString>("waitCode");    // the text transfer settings' wait character
    QTest::addColumn<QString>("boardPrompt"); // the board's own prompt
    QTest::newRow("6, the board prompts \">\"") << "6" << "62";
    // The line holds the character: a text holding it is otherwise dropped during an upload.
    QTest::newRow("\"a\", the board prompts 6") << "97" << "6";
}

void TestTextUpload::waitCharacterThatNeverComesIsNamed() {
    // The board never sends the character: a line in the terminal names it while the upload
    // still waits, once, and the wait goes on until Cancel.
    QFETCH(QString, waitCode);
    QFETCH(QString, boardPrompt);
    VirtualBoard board({"--prompt", boardPrompt});
    QVERIFY(board.isRunning());
    Windows w;
    TfrmTerm &t = w.term();
    w.transfer().txtEolChar->setText(waitCode);
    QVERIFY(prepare(w, board.devicePath(), file("prog.bas", "one\ntwo\n")));
    const QByteArray line = "[The upload waits for character " + waitCode.toLatin1() +
                            " after each line; it is set in Settings > Text transfer]\r\n";
    bool shownWhileWaiting = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!shownWhileWaiting && t.terminalText().contains(line)) {
            shownWhileWaiting = t.session().textUploadActive() && !t.btnCancel->isHidden();
            QTimer::singleShot(500, t.btnCancel, &QPushButton::click); // still waiting meanwhile
        }
    });
    look.start(20);
    QTimer::singleShot(30000, t.btnCancel, &QPushButton::click); // bounds a test gone wrong
    t.SendTextFile();
    QVERIFY2(shownWhileWaiting, t.terminalText().constData());
    QCOMPARE(t.terminalText().count(line), 1);
    QCOMPARE(board.receivedLines(), QByteArrayList{"one"});
    QVERIFY(w.dialogs.errors.isEmpty() && w.dialogs.messages.isEmpty());
}

void TestTextUpload::conversionErrorStopsTheUpload() {
    // The wait text of the matching row is converted before the command is sent.
    PtyPair board;
    Windows w;
    w.transfer().txtWait2->setText("half a second");
    QVERIFY(prepare(w, board.devicePath(), file("prog.hex", "one\n")));
    emit w.term().ResendText1->triggered();
    QCOMPARE(w.dialogs.errors, QStringList{"'half a second' is not a valid integer value."});
    QCOMPARE(board.readUntilQuiet(), QByteArray());
    QVERIFY(!w.term().ProgressBar1->isVisible() && !w.term().btnCancel->isVisible());
    QVERIFY(!w.term().session().textUploadActive());
}

void TestTextUpload::closingTheWindowEndsTheWait() {
    // A board that never answers: only closing the main window ends the wait.
    PtyPair board;
    Windows w;
    QVERIFY(w.showAndActivate());
    QVERIFY(prepare(w, board.devicePath(), file("prog.bas", "one\ntwo\n")));
    QTimer::singleShot(300, &w.term(), &QWidget::close);
    w.term().SendTextFile();
    QVERIFY(!w.term().isVisible());
    QVERIFY(!w.term().VaComm1->Active());
    QCOMPARE(board.readUntilQuiet(), QByteArray("one\r"));
}

void TestTextUpload::refusals() {
    Windows w;
    w.term().staBar1Panel0->setText(dir_->filePath("missing.bas"));
    emit w.term().ResendText1->triggered();
    QCOMPARE(w.dialogs.errors.size(), 1);
    QVERIFY(w.dialogs.errors.first().startsWith("Cannot open file \"" + dir_->filePath("missing.bas") + "\". "));
    QVERIFY(!w.term().ProgressBar1->isHidden()); // the progress display never came up

    w.term().staBar1Panel0->setText(file("prog.bas", "one\n"));
    w.term().SendTextFile();
    QCOMPARE(w.dialogs.messages, QStringList{"You need to open a com port first"});
    QVERIFY(w.term().ProgressBar1->isHidden());

    w.term().staBar1Panel0->clear();
    emit w.term().ResendText1->triggered();
    w.term().SendTextFile();
    QCOMPARE(w.dialogs.messages.mid(1), (QStringList{"No file to send", " ** no File selected to send **"}));
}

QTEST_MAIN(TestTextUpload)
#include "test_text_upload.moc"
