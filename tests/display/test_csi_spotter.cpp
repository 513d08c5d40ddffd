// The spotter of control sequences the designed display does not act on: which pieces tell
// the terminal to mention the ANSI mode, also when a sequence is split between pieces.

#include <QTest>

#include "csi_spotter.h"

using display::CsiSpotter;

class TestCsiSpotter : public QObject {
    Q_OBJECT
private slots:
    void pieces_data();
    void pieces();
};

void TestCsiSpotter::pieces_data() {
    QTest::addColumn<QList<QByteArray>>("received");
    QTest::addColumn<int>("spottedAt"); // the piece that completes one; -1 for none
    const QByteArray esc("\x1b");
    QTest::newRow("plain text") << QList<QByteArray>{"hello\r\n", "> "} << -1;
    QTest::newRow("screen clears") << QList<QByteArray>{esc + "[2J", "x" + esc + "[1J"} << -1;
    QTest::newRow("erase in line") << QList<QByteArray>{"abc\b", esc + "[K"} << 1;
    QTest::newRow("colour") << QList<QByteArray>{esc + "[1;32mgreen"} << 0;
    QTest::newRow("clear with a cursor home") << QList<QByteArray>{esc + "[H" + esc + "[2J"} << 0;
    QTest::newRow("0 J is not a designed clear") << QList<QByteArray>{esc + "[0J"} << 0;
    QTest::newRow("12 J is not 2 J") << QList<QByteArray>{esc + "[12J"} << 0;
    QTest::newRow("split after ESC") << QList<QByteArray>{"x" + esc, "[4D"} << 1;
    QTest::newRow("split in the parameters") << QList<QByteArray>{esc + "[1;3", "2m"} << 1;
    QTest::newRow("split clear") << QList<QByteArray>{esc + "[", "2", "J"} << -1;
    QTest::newRow("ESC not followed by [") << QList<QByteArray>{esc + "7" + esc + "]0;title\a"} << -1;
    QTest::newRow("broken by a line end") << QList<QByteArray>{esc + "[1\r\n", "m"} << -1;
    QTest::newRow("ESC ESC [") << QList<QByteArray>{esc + esc + "[A"} << 0;
}

void TestCsiSpotter::pieces() {
    QFETCH(QList<QByteArray>, received);
    QFETCH(int, spottedAt);
    CsiSpotter spotter;
    int spotted = -1;
    for (int i = 0; i < received.size() && spotted < 0; ++i)
        if (spotter.feed(received.at(i)))
            spotted = i;
    QCOMPARE(spotted, spottedAt);
}

QTEST_APPLESS_MAIN(TestCsiSpotter)
#include "test_csi_spotter.moc"
