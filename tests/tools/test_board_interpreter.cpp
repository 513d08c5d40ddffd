// The virtual board's interpreter over its device: echo, the prompt after each line with a
// settable character and delay, the load commands, and backslashes that start no boot request.

#include <QElapsedTimer>
#include <QTest>

#include "device_line.h"
#include "virtual_board.h"

using testsupport::VirtualBoard;

// Every test, and every row of a data-driven one, starts a board of its own, so options, a
// half-typed line or an upload in progress cannot carry over to the next.
class TestBoardInterpreter : public QObject {
    Q_OBJECT
private slots:
    void echoesEveryByte();
    void answersLines_data();
    void answersLines();
    void everyLineGetsItsPrompt();
    void promptWaitsForItsDelay();
    void programUpload_data();
    void programUpload();
    void backslashWithoutRequest_data();
    void backslashWithoutRequest();
};

void TestBoardInterpreter::echoesEveryByte() {
    VirtualBoard board;
    DeviceLine line(board.devicePath());
    QVERIFY(line.isOpen());
    QByteArray bytes;
    // A carriage return would end the line and bring a prompt into the echo, so 255 of the 256
    // values are sent. Ascending order puts "]" after the backslash, not one of the letters a to
    // d, so no boot request starts on the way.
    for (int b = 0; b < 256; ++b)
        if (b != '\r')
            bytes += char(b);
    QVERIFY(line.write(bytes));
    QCOMPARE(line.read(int(bytes.size())), bytes);
    QCOMPARE(line.readUntilQuiet(), QByteArray()); // no line ended, so no prompt
}

void TestBoardInterpreter::answersLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("default prompt 6") << QStringList{} << QByteArray("print 1\r") << QByteArray("print 1\r\x06");
    QTest::newRow("prompt >") << QStringList{"--prompt", "62"} << QByteArray("10 rem\r") << QByteArray("10 rem\r>");
    // The explicit length keeps the NUL prompt in the expected answer; without it the QByteArray
    // would end after "x\r".
    QTest::newRow("prompt 0") << QStringList{"--prompt=0"} << QByteArray("x\r") << QByteArray("x\r\0", 3);
    QTest::newRow("prompt 255") << QStringList{"--prompt", "255"} << QByteArray("x\r") << QByteArray("x\r\xff");
    QTest::newRow("empty line") << QStringList{} << QByteArray("\r") << QByteArray("\r\x06");
    QTest::newRow("LF before the line") << QStringList{} << QByteArray("\nwords\r") << QByteArray("\nwords\r\x06");
    QTest::newRow("no delay") << QStringList{"--prompt-delay", "0"} << QByteArray("go\r") << QByteArray("go\r\x06");
    // From here on come near misses of the load commands: capitals, a trailing blank, another
    // word, an unknown option. Each has to be answered like a plain line, with one echo and one
    // prompt.
    QTest::newRow("load command in capitals") << QStringList{} << QByteArray("LOADH\r") << QByteArray("LOADH\r\x06");
    QTest::newRow("load command with a blank") << QStringList{} << QByteArray("loadb \r") << QByteArray("loadb \r\x06");
    QTest::newRow("other load word") << QStringList{} << QByteArray("loadx\r") << QByteArray("loadx\r\x06");
    QTest::newRow("batch command in capitals") << QStringList{} << QByteArray("LOADY\r") << QByteArray("LOADY\r\x06");
    QTest::newRow("batch command, unknown option")
        << QStringList{} << QByteArray("loady -x\r") << QByteArray("loady -x\r\x06");
}

void TestBoardInterpreter::answersLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    VirtualBoard board(arguments);
    DeviceLine line(board.devicePath());
    QVERIFY(line.isOpen());
    QVERIFY(line.write(sent));
    // The last byte of the answer is the prompt of that row, so reading stops there whatever
    // --prompt set. A new row must not have its prompt byte earlier in the answer, or the read
    // would end too soon.
    QCOMPARE(line.readThrough(answer.back()), answer);
    // A second prompt or a late report would show up here, after the expected answer has been
    // read.
    QCOMPARE(line.readUntilQuiet(), QByteArray());
    QVERIFY(!board.log().contains(" started"));
}

void TestBoardInterpreter::everyLineGetsItsPrompt() {
    VirtualBoard board({"--prompt", "62"});
    DeviceLine line(board.devicePath());
    QVERIFY(line.write("a\rbb\r\rccc\r"));
    // The four lines echo as 2 + 3 + 1 + 4 = 10 bytes, and each adds one prompt.
    const QByteArray got = line.read(10 + 4);
    // All the lines go out in one write, so a prompt may come after the echo of later input. The
    // test therefore fixes the number of prompts, the order of the echo without them and the last
    // byte, but not where the other prompts stand.
    QCOMPARE(got.count('>'), 4);
    QCOMPARE(QByteArray(got).replace(">", ""), QByteArray("a\rbb\r\rccc\r")); // echo in order
    QVERIFY(got.endsWith('>'));
    QVERIFY(board.waitForLog("line \"a\"\nline \"bb\"\nline \"\"\nline \"ccc\"\n"));
}

void TestBoardInterpreter::promptWaitsForItsDelay() {
    VirtualBoard board({"--prompt", "62", "--prompt-delay", "300"});
    DeviceLine line(board.devicePath());
    QElapsedTimer sinceSent;
    // The clock starts before the write, so the measured time covers the whole delay and can only
    // be longer than it.
    sinceSent.start();
    QVERIFY(line.write("x\r"));
    QCOMPARE(line.readThrough('>'), QByteArray("x\r>"));
    QVERIFY(sinceSent.elapsed() >= 300); // it cannot come before the delay, however slow the machine
}

void TestBoardInterpreter::programUpload_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArrayList>("program");
    // The empty line counts too: the report for this row is 3 lines and 14 + 1 + 11 = 26 bytes,
    // each line with its carriage return.
    QTest::newRow("loadb") << QByteArray("loadb") << QByteArrayList{"10 print \"hi\"", "", "20 goto 10"};
    QTest::newRow("loadh") << QByteArray("loadh")
                           << QByteArrayList{":0400000001020304F2", ":00000001FF"};
    // The second line begins with a backslash, but the blank after it keeps it from being a boot
    // request.
    QTest::newRow("loadf") << QByteArray("loadf") << QByteArrayList{": sq dup * ;", "\\ a comment", "5 sq ."};
}

void TestBoardInterpreter::programUpload() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArrayList, program);
    VirtualBoard board({"--prompt", "62", "--load-pause", "300"});
    DeviceLine line(board.devicePath());
    QVERIFY(line.write(command + "\r"));
    // After the echo of the command the first prompt comes only behind the "receiving program"
    // report, so reading through ">" takes in both.
    QCOMPARE(line.readThrough('>'), command + "\r\r\nreceiving program (" + command + ")\r\n>");
    int bytes = 0;
    for (const QByteArray &text : program) {
        QVERIFY(line.write(text + "\r"));
        QCOMPARE(line.readThrough('>'), text + "\r>"); // each line paced by its prompt
        // The one added is the carriage return; echoes and prompts are the board's own output and
        // stay out of the count.
        bytes += int(text.size()) + 1;
    }
    const QByteArray counts = QByteArray::number(program.size()) + " lines, " + QByteArray::number(bytes) + " bytes";
    // Nothing is sent after the last program line: the report has to come by itself, followed by a
    // prompt of its own.
    QCOMPARE(line.readThrough('>'), "\r\nprogram received: " + counts + "\r\n>");
    QVERIFY(board.waitForLog("load " + command + " ended: " + counts + "\n"));
    const QByteArray log = board.log();
    QVERIFY(log.indexOf("load " + command + " started") < log.indexOf("line \"" + program.last()));

    QVERIFY(line.write("list\r")); // the upload is over: a plain line again
    QCOMPARE(line.readThrough('>'), QByteArray("list\r>"));
}

void TestBoardInterpreter::backslashWithoutRequest_data() {
    // A request is a backslash directly followed by a small letter from a to d. Each row breaks
    // this in one way: wrong letter, wrong case, nothing after it, wrong order, or a blank
    // between.
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("backslash and another letter") << QByteArray("\\e\r");
    QTest::newRow("backslash and a capital") << QByteArray("\\A\r");
    QTest::newRow("backslash ending a line") << QByteArray("x\\\r");
    QTest::newRow("letter before the backslash") << QByteArray("a\\\r");
    QTest::newRow("backslash and a blank") << QByteArray("\\ a\r");
}

void TestBoardInterpreter::backslashWithoutRequest() {
    QFETCH(QByteArray, sent);
    VirtualBoard board({"--prompt", "62"});
    DeviceLine line(board.devicePath());
    QVERIFY(line.write(sent));
    // None of the rows contains ">", so the first one read is the prompt, and by then the board
    // has handled the whole line.
    QCOMPARE(line.readThrough('>'), sent + ">");
    QVERIFY(!board.log().contains("handshake"));
}

QTEST_GUILESS_MAIN(TestBoardInterpreter)
#include "test_board_interpreter.moc"
