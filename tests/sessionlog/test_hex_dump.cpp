// The hex view's rows: 16 bytes a row with the offset and the printable characters, filled
// as bytes arrive, an unfinished row rewritten, a stamp per row.

#include <QTest>

#include "hex_dump.h"

using sessionlog::HexDump;

namespace {
// What the screen shows after the changes, as the terminal text takes them.
QByteArray shownAfter(const QByteArrayList &pieces, bool stamps) {
    HexDump dump;
    QByteArray screen;
    int calls = 0;
    for (const QByteArray &piece : pieces) {
        const HexDump::Change change =
            dump.add(piece, [&] { return stamps ? '<' + QByteArray::number(++calls) + "> " : QByteArray(); });
        screen.chop(change.removeBack);
        screen += change.append;
    }
    return screen;
}
} // namespace

class TestHexDump : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void unfinishedRowIsRewritten();
    void restartBeginsAtOffsetZero();
};

void TestHexDump::rows_data() {
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("stamps");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray full = "00000000  48 65 6c 6c 6f 0d 0a 00  01 02 7f 80 ff 20 7e 41  |Hello........ ~A|\r\n";
    const QByteArray bytes("Hello\r\n\x00\x01\x02\x7f\x80\xff ~A", 16);
    QTest::newRow("one row") << QByteArrayList{bytes} << false << full;
    QTest::newRow("one row byte by byte") << [&] {
        QByteArrayList single;
        for (const char c : bytes)
            single.append(QByteArray(1, c));
        return single;
    }() << false << full;
    QTest::newRow("an unfinished second row")
        << QByteArrayList{bytes + "AB"} << false
        << full + "00000010  41 42" + QByteArray(45, ' ') + "|AB|";
    QTest::newRow("a stamp per row, the time of its first byte")
        << QByteArrayList{"0123456789abcdefXY", "Z"} << true
        << QByteArray("<1> 00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\r\n"
                      "<1> 00000010  58 59 5a" +
                      QByteArray(42, ' ') + "|XYZ|");
}

void TestHexDump::rows() {
    QFETCH(QByteArrayList, pieces);
    QFETCH(bool, stamps);
    QFETCH(QByteArray, expected);
    QCOMPARE(shownAfter(pieces, stamps), expected);
}

void TestHexDump::unfinishedRowIsRewritten() {
    HexDump dump;
    const auto none = [] { return QByteArray(); };
    const HexDump::Change first = dump.add("ab", none);
    QCOMPARE(first.removeBack, 0);
    const HexDump::Change second = dump.add("c", none);
    QCOMPARE(second.removeBack, first.append.size()); // the whole unfinished row, no more
    QVERIFY(second.append.endsWith("|abc|"));
}

void TestHexDump::restartBeginsAtOffsetZero() {
    HexDump dump;
    const auto none = [] { return QByteArray(); };
    dump.add(QByteArray(20, 'x'), none);
    dump.restart();
    const HexDump::Change change = dump.add("y", none);
    QCOMPARE(change.removeBack, 0); // the old unfinished row is no longer the screen's to take
    QVERIFY(change.append.startsWith("00000000  79"));
}

QTEST_GUILESS_MAIN(TestHexDump)
#include "test_hex_dump.moc"
