// The text upload's pacing through a host without a window: the per-file-type command and its
// wait, the wait for the prompt, what ends an upload early, and the command table's choice.

#include <QTest>

#include "fake_upload_host.h"
#include "file_type_command.h"
#include "integer_conversion.h"
#include "text_pacing.h"

using namespace upload;

namespace {
// Three lines with no CR of their own: the expected write counts below, and the progress values 0,
// 1, 2, follow from this list.
const QByteArrayList kLines{"10 PRINT 1", "20 GOTO 10", "RUN"};

// The command stays empty, so nothing is written ahead of the lines, but its wait still takes one
// tick before the first line goes out.
TextPacing promptPacing(char prompt) {
    TextPacing pacing;
    pacing.promptChar = prompt;
    return pacing;
}

// The board answers each line with `answer` `after` waits after it came.
void answerEachLine(FakeUploadHost &host, const QByteArray &answer, int after) {
    // Both callbacks stay in the host after this function returns, so the counter they share lives
    // on the heap. -1 means that no line is waiting for an answer.
    auto lastLineAt = std::make_shared<int>(-1);
    // A write that ends in CR completes a line and starts the count. With `after` 3, a line
    // written after wait 1 is answered in wait 4.
    host.onWrite = [&host, lastLineAt](const QByteArray &bytes) {
        if (bytes.endsWith('\r'))
            *lastLineAt = host.waits;
    };
    host.onWait = [&host, lastLineAt, answer, after](int wait) {
        if (*lastLineAt >= 0 && wait == *lastLineAt + after) {
            // The upload looks for its prompt in the session's history, so the answer is put
            // there. Resetting the mark afterwards gives each line one answer.
            host.session.RxHistory += answer;
            *lastLineAt = -1;
        }
    };
}
} // namespace

// Each test scripts the board through the host's onWrite and onWait callbacks and then compares
// what the host recorded. Time is counted in waits, not measured, so the expected numbers are
// exact and don't depend on the machine's speed.
class TestTextPacing : public QObject {
    Q_OBJECT
private slots:
    void linesGoOutEachEndedByCr();
    void commandAndItsWaitComeFirst();
    void eachLineWaitsForThePrompt();
    void promptAfterANulDoesNotCount();
    void promptCodeZeroWaitsUntilCancel();
    void latePromptToldOnce_data();
    void latePromptToldOnce();
    void cancelDuringTheCommandWaitIsForgotten();
    void whatEndsAnUploadEarly_data();
    void whatEndsAnUploadEarly();
    void commandTable_data();
    void commandTable();
    void commandTableWaitMustBeANumber();
};

// A default TextPacing has neither a command nor a prompt to wait for, so the lines follow one
// another. Progress is the index of the line, from 0, and the session is no longer marked as
// uploading at the end.
void TestTextPacing::linesGoOutEachEndedByCr() {
    FakeUploadHost host;
    QCOMPARE(sendTextLines(host, TextPacing{}, kLines), UploadEnd::Done);
    QCOMPARE(host.writes(), (QList<QByteArray>{"10 PRINT 1\r", "20 GOTO 10\r", "RUN\r"}));
    QCOMPARE(host.progress, (QList<qint64>{0, 1, 2}));
    QVERIFY(!host.session.textUploadActive());
}

void TestTextPacing::commandAndItsWaitComeFirst() {
    FakeUploadHost host;
    TextPacing pacing;
    pacing.command = {"NEW", 250};
    // Gathers the check over all line writes: one line written while the session isn't marked as
    // uploading turns it false for good. The command's own write is left out of the check.
    bool goingDuringLines = true;
    host.onWrite = [&](const QByteArray &bytes) {
        if (bytes != "NEW\r")
            goingDuringLines = goingDuringLines && host.session.textUploadActive();
    };
    QCOMPARE(sendTextLines(host, pacing, kLines), UploadEnd::Done);
    QCOMPARE(host.writes().first(), QByteArray("NEW\r"));
    // More than 25 ticks of 10 ms: a tick is counted a wait here.
    QCOMPARE(host.waitsBefore("10 PRINT 1\r"), 26);
    QVERIFY(goingDuringLines);
    QVERIFY(!host.session.ticking());
}

void TestTextPacing::eachLineWaitsForThePrompt() {
    FakeUploadHost host;
    // The first line goes out after wait 1 and is answered in wait 4; the second goes out then and
    // is answered in wait 7. These are the 1 + 3 and 1 + 3 + 3 below.
    answerEachLine(host, "ok\r\n>", 3);
    QCOMPARE(sendTextLines(host, promptPacing('>'), kLines), UploadEnd::Done);
    // One wait for the command's, then three for each line's prompt.
    QCOMPARE(host.waitsBefore("20 GOTO 10\r"), 1 + 3);
    QCOMPARE(host.waitsBefore("RUN\r"), 1 + 3 + 3);
    // The board's answer to each line is shown once that line is done, and only then cleared.
    QCOMPARE(host.steps.count("show ok\r\n>"), 3);
    QCOMPARE(host.steps.last(), QByteArray("show ok\r\n>"));
}

void TestTextPacing::promptAfterANulDoesNotCount() {
    FakeUploadHost host;
    host.onWait = [&](int wait) {
        // The explicit length keeps both bytes; taken as a C string, the literal would end at the
        // NUL and add nothing. The '>' is in the history from wait 3 on, yet the upload is still
        // held at wait 40.
        if (wait == 3)
            host.session.RxHistory += QByteArray("\0>", 2);
        if (wait == 40)
            host.session.requestCancel();
    };
    QCOMPARE(sendTextLines(host, promptPacing('>'), kLines), UploadEnd::Interrupted);
    QCOMPARE(host.writes(), QList<QByteArray>{"10 PRINT 1\r"});
    // The cancel given in wait 40 takes effect at once, without another wait.
    QCOMPARE(host.waits, 40);
}

// Code 0 is a prompt to wait for, unlike the default pacing, which doesn't wait. The NUL added in
// each wait never counts as that prompt, so the first line is held until the cancel in wait 50.
void TestTextPacing::promptCodeZeroWaitsUntilCancel() {
    FakeUploadHost host;
    host.onWait = [&](int wait) {
        host.session.RxHistory += QByteArray(1, '\0');
        if (wait == 50)
            host.session.requestCancel();
    };
    QCOMPARE(sendTextLines(host, promptPacing(0), kLines), UploadEnd::Interrupted);
    QCOMPARE(host.writes(), QList<QByteArray>{"10 PRINT 1\r"});
    QVERIFY(!host.session.textUploadActive());
}

void TestTextPacing::latePromptToldOnce_data() {
    QTest::addColumn<int>("answerAfter"); // waits after each line; 0: never, Cancel ends it
    QTest::addColumn<int>("toldAfter");   // waits before the host is told; -1: never told
    QTest::addColumn<int>("linesSent");
    // One wait for the command's, then the first line's ticks past the bound.
    QTest::newRow("prompt at the bound") << kPromptOverdueTicks << -1 << 3;
    // All three answers come 100 waits past the bound, but the one notice falls in the first
    // line's wait: one tick for the command, the ticks up to the bound, and one more.
    QTest::newRow("every prompt late") << kPromptOverdueTicks + 100 << 1 + kPromptOverdueTicks + 1 << 3;
    // Here the cancel comes at three times the bound, well after the notice, and the second line
    // is never sent.
    QTest::newRow("no prompt ever") << 0 << 1 + kPromptOverdueTicks + 1 << 1;
}

void TestTextPacing::latePromptToldOnce() {
    // The wait goes on after the host is told, and a later late prompt is not told again.
    QFETCH(int, answerAfter);
    QFETCH(int, toldAfter);
    QFETCH(int, linesSent);
    FakeUploadHost host;
    if (answerAfter > 0) {
        answerEachLine(host, ">", answerAfter);
    } else {
        host.onWait = [&](int wait) {
            if (wait == 3 * kPromptOverdueTicks)
                host.session.requestCancel();
        };
    }
    const UploadEnd end = sendTextLines(host, promptPacing('>'), kLines);
    QCOMPARE(end, answerAfter > 0 ? UploadEnd::Done : UploadEnd::Interrupted);
    QCOMPARE(host.writes().size(), linesSent);
    // 62 is the character code of '>', the prompt that is overdue.
    QCOMPARE(host.steps.count("overdue 62"), toldAfter < 0 ? 0 : 1);
    // Cuts the record off at the notice and counts the waits before it. The row with -1 has no
    // notice to look for.
    if (toldAfter >= 0)
        QCOMPARE(host.steps.mid(0, host.steps.indexOf("overdue 62")).count("wait"), toldAfter);
    QVERIFY(!host.session.ticking());
}

// A wait of 100 ms lasts more than 10 ticks, so the cancel in wait 2 falls inside it. It is
// dropped before the lines start, and all four writes (the command and three lines) still go out.
void TestTextPacing::cancelDuringTheCommandWaitIsForgotten() {
    FakeUploadHost host;
    TextPacing pacing;
    pacing.command = {"NEW", 100};
    host.onWait = [&](int wait) {
        if (wait == 2)
            host.session.requestCancel();
    };
    QCOMPARE(sendTextLines(host, pacing, kLines), UploadEnd::Done);
    QCOMPARE(host.writes().size(), 1 + kLines.size());
}

// Cancel has no row for the command's wait, because there it doesn't end the upload; closing and a
// lost device do. Wait 1 comes before any line is written, hence 0 lines sent.
void TestTextPacing::whatEndsAnUploadEarly_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("atWait"); // 1: in the command's wait; 3: in the first line's prompt wait
    QTest::addColumn<int>("linesSent");
    QTest::newRow("cancel at the prompt") << "cancel" << 3 << 1;
    QTest::newRow("window closing in the command wait") << "closing" << 1 << 0;
    QTest::newRow("window closing at the prompt") << "closing" << 3 << 1;
    QTest::newRow("device gone in the command wait") << "lost" << 1 << 0;
    QTest::newRow("device gone at the prompt") << "lost" << 3 << 1;
}

void TestTextPacing::whatEndsAnUploadEarly() {
    QFETCH(QString, what);
    QFETCH(int, atWait);
    QFETCH(int, linesSent);
    FakeUploadHost host;
    host.onWait = [&](int wait) {
        if (wait == atWait)
            host.stopFor(what);
    };
    QCOMPARE(sendTextLines(host, promptPacing('>'), kLines), UploadEnd::Interrupted);
    QCOMPARE(host.writes().size(), linesSent);
    QVERIFY(!host.session.textUploadActive());
}

void TestTextPacing::commandTable_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<FileTypeRow>>("rows");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("waitMs");
    const QList<FileTypeRow> table{{"*.bas", "NEW", "200"}, {"fth", "FORGET", "$10"}, {"", "", "0"}};
    QTest::newRow("by pattern") << "/p/prog.bas" << table << QByteArray("NEW") << 200;
    // "$10" is read as hexadecimal, giving 16. The pattern fits without a star and whatever the
    // case of the file's extension.
    QTest::newRow("bare extension, capitals") << "/p/WORDS.FTH" << table << QByteArray("FORGET") << 16;
    QTest::newRow("no row for it") << "/p/image.hex" << table << QByteArray() << 0;
    // Both rows fit prog.bas, since case doesn't matter in the pattern either; the later one
    // supplies the command and the wait together.
    QTest::newRow("the last row that fits wins")
        << "/p/prog.bas" << QList<FileTypeRow>{{"bas", "NEW", "1"}, {"*.BAS", "CLEAR", "2"}} << QByteArray("CLEAR") << 2;
    QTest::newRow("one character is no command, its wait holds")
        << "/p/prog.bas" << QList<FileTypeRow>{{"bas", "N", "300"}} << QByteArray() << 300;
    QTest::newRow("a name without a type matches an empty pattern") << "/p/README" << table << QByteArray() << 0;
}

void TestTextPacing::commandTable() {
    QFETCH(QString, file);
    QFETCH(QList<FileTypeRow>, rows);
    QFETCH(QByteArray, command);
    QFETCH(int, waitMs);
    const FileTypeCommand chosen = fileTypeCommandFor(file, rows);
    QCOMPARE(chosen.command, command);
    QCOMPARE(chosen.waitMs, waitMs);
}

// A wait that can't be read as a number comes out as an exception and isn't taken as 0, so callers
// have to be ready for it.
void TestTextPacing::commandTableWaitMustBeANumber() {
    QVERIFY_THROWS_EXCEPTION(settings::IntegerConversionError,
                             fileTypeCommandFor("/p/prog.bas", {{"bas", "NEW", "soon"}}));
}

QTEST_GUILESS_MAIN(TestTextPacing)
#include "test_text_pacing.moc"
