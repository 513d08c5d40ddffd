// The stamps of the log and the screen: their styles, a stamp before each line of a stream
// that comes in pieces, and the text log keeping received and sent lines apart.

#include <QDateTime>
#include <QTest>

#include "line_stamper.h"
#include "text_log_writer.h"
#include "timestamps.h"

using namespace sessionlog;

namespace {
// Stamps that count the calls: "<1>", "<2>", ... so a test sees which call stamped a line.
struct CountingStamp {
    // The tests hand the stamp over with std::ref, so this count runs on from piece to piece; a
    // copy made for each call would begin at <1> again.
    int calls = 0;
    QByteArray operator()() { return '<' + QByteArray::number(++calls) + '>'; }
};

using Piece = QPair<bool, QByteArray>; // sent, bytes
} // namespace

// Qt Test runs a slot once for each row of the _data slot that shares its name. Since the class is
// declared in a .cpp, moc's output has to be included at the end of the file.
class TestLogStamps : public QObject {
    Q_OBJECT
private slots:
    void styles_data();
    void styles();
    void linesOfPieces_data();
    void linesOfPieces();
    void directionsKeptApart_data();
    void directionsKeptApart();
};

void TestLogStamps::styles_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArrayList>("expected"); // at 14:03:07.123, 877 ms later, then 10 ms after the first
    QTest::newRow("none") << int(TimestampStyle::None) << QByteArrayList{"", "", ""};
    // The second time crosses into the next second, 07.123 + 0.877 = 08.000, and the third goes
    // back to 07.133, so a second kept too long would show.
    QTest::newRow("time of day") << int(TimestampStyle::TimeOfDay)
                                 << QByteArrayList{"[14:03:07.123] ", "[14:03:08.000] ", "[14:03:07.133] "};
    QTest::newRow("date and time") << int(TimestampStyle::DateAndTime)
                                   << QByteArrayList{"[2026-12-21 14:03:07.123] ", "[2026-12-21 14:03:08.000] ",
                                                     "[2026-12-21 14:03:07.133] "};
    // From 13:00:00.003 to 14:03:07.123 is 1 h 3 min 7.120 s, and 3600 + 180 + 7.120 = 3787.120.
    QTest::newRow("since start") << int(TimestampStyle::SinceStart)
                                 << QByteArrayList{"[3787.120] ", "[3787.997] ", "[3787.130] "};
}

void TestLogStamps::styles() {
    QFETCH(int, style);
    QFETCH(QByteArrayList, expected);
    // Both times are built as local times, so the expected text does not depend on the time zone
    // of the machine.
    const qint64 at = QDateTime(QDate(2026, 12, 21), QTime(14, 3, 7, 123)).toMSecsSinceEpoch();
    const qint64 start = QDateTime(QDate(2026, 12, 21), QTime(13, 0, 0, 3)).toMSecsSinceEpoch();
    Timestamps stamps(TimestampStyle(style), start);
    // The local time of a second is worked out once: later stamps still follow the clock.
    QCOMPARE((QByteArrayList{stamps.text(at), stamps.text(at + 877), stamps.text(at + 10)}), expected);
}

void TestLogStamps::linesOfPieces_data() {
    QTest::addColumn<QByteArrayList>("pieces");
    // What the stamper puts after a CR that no LF follows; empty leaves the stream as it came.
    QTest::addColumn<QByteArray>("afterBareCr");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("lines in one piece") << QByteArrayList{"ab\ncd\n"} << QByteArray() << QByteArray("<1>ab\n<1>cd\n");
    QTest::newRow("a line over two pieces")
        << QByteArrayList{"ab", "c\nd"} << QByteArray() << QByteArray("<1>abc\n<2>d");
    // The empty piece begins no line and so takes no stamp: x gets <2>, not <3>.
    QTest::newRow("the next line stamped when its first byte comes")
        << QByteArrayList{"ab\n", "", "x"} << QByteArray() << QByteArray("<1>ab\n<2>x");
    // The LF that opens the second piece still belongs to the CR before it; taken as a line of its
    // own it would get a stamp between the two.
    QTest::newRow("CR LF split between pieces")
        << QByteArrayList{"ab\r", "\ncd"} << QByteArray() << QByteArray("<1>ab\r\n<2>cd");
    QTest::newRow("a bare CR ends a line") << QByteArrayList{"ab\r", "cd\r"} << QByteArray()
                                           << QByteArray("<1>ab\r<2>cd\r");
    // Only the first CR gets an LF added, as the second already has one. Both lines carry <1>
    // because the stamp is asked for once in a piece.
    QTest::newRow("a bare CR in the log gets its LF")
        << QByteArrayList{"10%\r20%\r\n"} << QByteArray("\n") << QByteArray("<1>10%\r\n<1>20%\r\n");
    QTest::newRow("empty lines") << QByteArrayList{"\n\n"} << QByteArray() << QByteArray("<1>\n<1>\n");
    // The lengths are given because the NUL would end a plain literal: 7 bytes go in, and 10 come
    // out with the 3 of <1>.
    QTest::newRow("every byte value passes")
        << QByteArrayList{QByteArray("\x00\x01\xff\x1b[2J", 7)} << QByteArray()
        << QByteArray("<1>\x00\x01\xff\x1b[2J", 10);
}

void TestLogStamps::linesOfPieces() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, afterBareCr);
    QFETCH(QByteArray, expected);
    LineStamper stamper(afterBareCr);
    CountingStamp stamp;
    QByteArray out;
    for (const QByteArray &piece : pieces)
        stamper.add(piece, std::ref(stamp), out);
    QCOMPARE(out, expected);
}

void TestLogStamps::directionsKeptApart_data() {
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("a typed command between board lines")
        << QList<Piece>{{false, "hello\n"}, {true, "ls\r"}, {false, "file\n"}}
        << QByteArray("<1>hello\n<2>> ls\r\n<3>file\n");
    // The typed a ends the open prompt with an LF and starts a marked line. The b goes on in that
    // line without a stamp, so ok gets <3>, not <4>.
    QTest::newRow("a prompt ended by what is typed")
        << QList<Piece>{{false, "> "}, {true, "a"}, {true, "b"}, {false, "ok\n"}}
        << QByteArray("<1>> \n<2>> ab\n<3>ok\n");
    QTest::newRow("sent lines in one piece each marked")
        << QList<Piece>{{true, "one\ntwo\n"}} << QByteArray("<1>> one\n<1>> two\n");
}

void TestLogStamps::directionsKeptApart() {
    QFETCH(QList<Piece>, pieces);
    QFETCH(QByteArray, expected);
    TextLogWriter writer;
    CountingStamp stamp;
    QByteArray out;
    for (const auto &[sent, bytes] : pieces)
        writer.add(sent ? Direction::Sent : Direction::Received, bytes, std::ref(stamp), out);
    QCOMPARE(out, expected);

    // A line of the program's own ends the open line and stands alone.
    writer.add(Direction::Received, "partial", std::ref(stamp), out);
    writer.addLine("<n>", "--- Port closed", out);
    // The stamp before "partial" is left out of the check because its number depends on the row:
    // <4> after the first two, <2> after the last.
    QVERIFY(out.endsWith("partial\n<n>--- Port closed\n"));
}

QTEST_GUILESS_MAIN(TestLogStamps)
#include "test_log_stamps.moc"
