// The virtual board as a program: its first line, help, command line errors, a clean end on
// SIGTERM and SIGINT (also while the boot loader waits), and a device that stays usable
// while terminals close and reopen it.

#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "device_line.h"
#include "test_files.h"
#include "virtual_board.h"

using testsupport::VirtualBoard;

namespace {
// An exit code of -1 stands for a program that had to be killed or did not end normally, so it
// matches none of the statuses the tests expect.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Meant for command lines that make the program end by itself. A board that starts up keeps
// running, so it would be killed after 10 seconds and give the default Run.
Run runBoard(const QStringList &arguments) {
    QProcess p;
    p.start(testsupport::binPath("virtual-board"), arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
} // namespace

// Tests of help and of wrong command lines use runBoard and look at the exit status; the others
// need a board that keeps running and use VirtualBoard.
class TestBoardProgram : public QObject {
    Q_OBJECT
private slots:
    void firstLineIsTheDevice();
    void help();
    void wrongCommandLine_data();
    void wrongCommandLine();
    void stopSignals_data();
    void stopSignals();
    void staysUsableAcrossReopen();
};

void TestBoardProgram::firstLineIsTheDevice() {
    VirtualBoard board;
    QVERIFY(board.isRunning());
    QVERIFY2(QFileInfo(board.devicePath()).exists(), qPrintable(board.devicePath()));
    // With no options given, this line shows the defaults: character 6 as the prompt, sent after 5
    // ms.
    QVERIFY(board.waitForLog("board ready: prompt 06 after 5 ms"));
}

void TestBoardProgram::help() {
    const Run run = runBoard({"--help"});
    QCOMPARE(run.exitCode, 0);
    // On a failure the message is the text that was not found, which tells which part of the help
    // is missing.
    for (const char *text : {"--prompt CODE", "--prompt-delay MS", "--load-pause MS", "--image PATH", "--requests N",
                             "--request-interval MS", "\"loadb\", \"loadh\" or \"loadf\"", "carries no DTR",
                             "cannot see the reset pulse", "\"a\" to \"d\""})
        QVERIFY2(run.out.contains(text), text);
    QVERIFY(run.err.isEmpty());
}

// The rows mix the two ways to give a value, "--prompt 256" and "--prompt=x", so both forms are
// checked for bad values.
void TestBoardProgram::wrongCommandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("complaint");
    QTest::newRow("prompt above 255") << QStringList{"--prompt", "256"} << QByteArray("--prompt takes a whole number");
    QTest::newRow("prompt not a number") << QStringList{"--prompt=x"} << QByteArray("not \"x\"");
    QTest::newRow("negative delay") << QStringList{"--prompt-delay", "-1"} << QByteArray("--prompt-delay takes");
    QTest::newRow("no start request") << QStringList{"--requests", "0"} << QByteArray("--requests takes");
    QTest::newRow("zero interval") << QStringList{"--request-interval=0"} << QByteArray("--request-interval takes");
    QTest::newRow("zero load pause") << QStringList{"--load-pause", "0"} << QByteArray("--load-pause takes");
    QTest::newRow("value missing") << QStringList{"--image"} << QByteArray("--image needs a value");
    // Unlike the row before, a value is given here but is empty, and it gets a complaint of its
    // own.
    QTest::newRow("empty image name") << QStringList{"--image="} << QByteArray("--image needs a file name");
    QTest::newRow("unknown option") << QStringList{"--baud", "9600"} << QByteArray("unknown option --baud");
    QTest::newRow("stray argument") << QStringList{"board"} << QByteArray("unexpected argument board");
}

void TestBoardProgram::wrongCommandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, complaint);
    const Run run = runBoard(arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains(complaint), run.err.constData());
    QVERIFY(run.out.isEmpty()); // no device was opened
}

void TestBoardProgram::stopSignals_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("inBootLoader");
    QTest::newRow("SIGTERM at the prompt") << int(SIGTERM) << false;
    QTest::newRow("SIGINT at the prompt") << int(SIGINT) << false;
    QTest::newRow("SIGTERM in the boot loader") << int(SIGTERM) << true;
    QTest::newRow("SIGINT in the boot loader") << int(SIGINT) << true;
}

void TestBoardProgram::stopSignals() {
    QFETCH(int, signal);
    QFETCH(bool, inBootLoader);
    // With a minute between start requests, the signal comes while the boot loader waits after its
    // first one. A short interval could let it run out of requests and return to the interpreter
    // before the signal.
    VirtualBoard board({"--request-interval", "60000"});
    QVERIFY(board.isRunning());
    if (inBootLoader) {
        DeviceLine line(board.devicePath());
        QVERIFY(line.write("\\a"));
        // The request itself is not echoed, so the first byte back is already the start request.
        QCOMPARE(line.read(1), QByteArray("C"));
        // Waiting for the log makes sure the board is in its boot loader before the signal goes
        // out. The line closes at the end of this block, so the board is stopped with no terminal
        // of the test's open.
        QVERIFY(board.waitForLog("boot: start request 1 of 10"));
    }
    QCOMPARE(board.stop(signal), 0);
    // The exit status and this last log line together show an orderly end, not a process cut off
    // by the signal.
    QVERIFY(board.log().endsWith("stopped by a signal\n"));
}

void TestBoardProgram::staysUsableAcrossReopen() {
    VirtualBoard board({"--prompt", "62"});
    QVERIFY(board.isRunning());
    for (int round = 0; round < 3; ++round) {
        // The line lives for one round, so the device is closed at the end of each and opened
        // again while the same board runs on.
        DeviceLine line(board.devicePath());
        QVERIFY(line.isOpen());
        // The round's number makes each text different, so bytes left over from an earlier round
        // would fail the comparison.
        const QByteArray text = "round " + QByteArray::number(round) + "\r";
        QVERIFY(line.write(text));
        QCOMPARE(line.readThrough('>'), text + ">");
    }
    QVERIFY(board.waitForLog("line \"round 2\""));
}

QTEST_GUILESS_MAIN(TestBoardProgram)
#include "test_board_program.moc"
