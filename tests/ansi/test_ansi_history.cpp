// Lines scrolled off the top become history (and only those), within the limit; resizing,
// clearing, the alternate screen and the damage the window repaints.

#include <QTest>

#include "ansi_terminal.h"
#include "terminal_rows.h"

namespace {

// Keeps the order of the lines and drops their style runs, so a test can compare plain text. An
// empty line gives an empty string, which is not the same as no line: one blank row in history is
// {""}, no history is {}.
QStringList texts(const std::vector<ansi::ScreenLine> &lines) {
    QStringList out;
    for (const ansi::ScreenLine &line : lines)
        out << line.text;
    return out;
}

// CR LF goes between the lines but not after the last, so the cursor stays behind the last line's
// text and no extra scroll follows. Writing n lines from the home position of a screen of r rows
// therefore scrolls n - r of them off: 6 lines on 4 rows push out line1 and line2.
QByteArray numberedLines(int first, int last) {
    QByteArray bytes;
    for (int n = first; n <= last; ++n)
        bytes += "line" + QByteArray::number(n) + (n < last ? "\r\n" : "");
    return bytes;
}

} // namespace

// Each test builds its own terminal, feeds it bytes as a board would send them, then asks for the
// lines that left the top and for what remains. The take calls hand over what has gathered and
// leave it empty, so the order of takes within a test matters. Each _data method fills the table
// for the method of the same name, and QFETCH finds a column by its exact name and type.
class TestAnsiHistory : public QObject {
    Q_OBJECT
private slots:
    void scrolledOffLines_data();
    void scrolledOffLines();
    void historyKeepsStyles();
    void historyLimitDropsTheOldest();
    void savedLinesErased();
    void alternateScreen();
    void resizeKeepsContent();
    void resizeBounds();
    void clearStartsAfresh();
    void damage_data();
    void damage();
};

// The expected rows hold for the 4 by 10 screen that scrolledOffLines() builds; another size would
// scroll at other points. Empty rows at the end of the screen are left out of the expected list,
// while those above text are written as "".
void TestAnsiHistory::scrolledOffLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QStringList>("screen");

    QTest::newRow("no scroll, no history") << numberedLines(1, 4) << QStringList{}
                                           << QStringList{"line1", "line2", "line3", "line4"};
    QTest::newRow("scrolled at the bottom") << numberedLines(1, 6) << QStringList{"line1", "line2"}
                                            << QStringList{"line3", "line4", "line5", "line6"};
    // Without CR the column is kept, so each letter lands one cell further right than the one
    // above. The fourth LF comes on the bottom row and pushes "a" out.
    QTest::newRow("LF alone scrolls too") << QByteArray("a\nb\nc\nd\ne") << QStringList{"a"}
                                          << QStringList{" b", "  c", "   d", "    e"};
    // The digits fill all ten cells of the bottom row, and "a" then wraps and scrolls. The line
    // pushed out is the blank top row, so history holds one empty string.
    QTest::newRow("wrapping scrolls") << QByteArray("\x1b[4;1H0123456789ab") << QStringList{""}
                                      << QStringList{"", "", "0123456789", "ab"};
    // The region covers rows 1 and 2, so its top is the top of the screen and the lines it pushes
    // out count as history, though rows 3 and 4 do not move.
    QTest::newRow("a region at the top") << QByteArray(numberedLines(1, 4) + "\x1b[1;2r\x1b[2;1H\n\n")
                                         << QStringList{"line1", "line2"} << QStringList{"", "", "line3", "line4"};
    // Here line2 and line3 leave a region that starts on row 2. They did not cross the top of the
    // screen, so they are lost and history stays empty.
    QTest::newRow("a region lower down") << QByteArray(numberedLines(1, 4) + "\x1b[2;3r\x1b[3;1H\n\n")
                                         << QStringList{} << QStringList{"line1", "", "", "line4"};
    // Deleting two lines with the cursor at home moves the rest up just as a scroll would, so the
    // deleted lines are kept too.
    QTest::newRow("delete lines at the top") << QByteArray(numberedLines(1, 4) + "\x1b[H\x1b[2M")
                                             << QStringList{"line1", "line2"} << QStringList{"line3", "line4"};
    // Each reverse index on the top row pushes the screen down by one. line3 and line4 fall off
    // the bottom, which does not feed history.
    QTest::newRow("reverse index does not") << QByteArray(numberedLines(1, 4) + "\x1b[H\x1bM\x1bM")
                                            << QStringList{} << QStringList{"", "", "line1", "line2"};
    QTest::newRow("ED 2 does not") << QByteArray(numberedLines(1, 4) + "\x1b[2J") << QStringList{} << QStringList{};
}

void TestAnsiHistory::scrolledOffLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, history);
    QFETCH(QStringList, screen);
    ansi::AnsiTerminal terminal(4, 10);
    terminal.write(bytes);
    QCOMPARE(texts(terminal.takeScrolledOff()), history);
    QCOMPARE(ansi_test::screenText(terminal), screen);
    QVERIFY(terminal.takeScrolledOff().empty()); // the take empties it
}

// The style runs must survive the move from screen to history. On two rows the first CR LF only
// moves the cursor down, and the next two scroll out the text line and then a blank one.
void TestAnsiHistory::historyKeepsStyles() {
    ansi::AnsiTerminal terminal(2, 20);
    terminal.write("\x1b[1;32mI (12) main:\x1b[0m ok   \r\n\r\n\r\n");
    const std::vector<ansi::ScreenLine> history = terminal.takeScrolledOff();
    QCOMPARE(history.size(), std::size_t(2));
    ansi::CellStyle green;
    green.bold = true;
    green.defaultForeground = false;
    green.foreground = 0x00cd00;
    QCOMPARE(history[0].text, QStringLiteral("I (12) main: ok"));
    // Runs cover the trimmed text: "I (12) main:" is 12 characters and " ok" is 3, while the
    // spaces after "ok" belong to no run.
    QCOMPARE(history[0].runs, (QVector<ansi::StyledRun>{{12, green}, {3, {}}}));
    QCOMPARE(history[1], ansi::ScreenLine{});
}

// The limit counts characters, with one more for each line's end, and whole lines are dropped from
// the oldest on. Ten lines on two rows scroll off line1 to line8; at 5 + 1 each, 18 has room for
// the last three.
void TestAnsiHistory::historyLimitDropsTheOldest() {
    ansi::AnsiTerminal terminal(2, 10);
    terminal.setHistoryLimit(18); // three lines of "lineN" and their line ends
    terminal.write(numberedLines(1, 10));
    QCOMPARE(texts(terminal.takeScrolledOff()), (QStringList{"line6", "line7", "line8"}));
    // line9 and line10 scroll off first at a cost of six each, and the blank lines behind them, at
    // one each, push them out until exactly 18 remain. If a blank line cost nothing, a stream of
    // them would grow without a bound.
    terminal.write("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    QCOMPARE(terminal.takeScrolledOff().size(), std::size_t(18)); // blank lines count their ends
    terminal.setHistoryLimit(64000);
    // The cursor is on the lower of two blank rows, so a blank line scrolls off first and line1 to
    // line4 follow. Under the new limit of 6 just line4 fits.
    terminal.write(numberedLines(1, 6));
    terminal.setHistoryLimit(6); // a lower limit drops at once
    QCOMPARE(texts(terminal.takeScrolledOff()), QStringList{"line4"});
}

// CSI 3 J must discard line1 to line3, which have scrolled off but have not been taken yet, and
// raise a flag that one take clears. The lines written afterwards are new history, so line6 has to
// remain.
void TestAnsiHistory::savedLinesErased() {
    ansi::AnsiTerminal terminal(2, 10);
    terminal.write(numberedLines(1, 5) + "\x1b[H\x1b[2J\x1b[3J" + numberedLines(6, 8));
    QVERIFY(terminal.takeSavedLinesErased());
    QVERIFY(!terminal.takeSavedLinesErased());
    QCOMPARE(texts(terminal.takeScrolledOff()), QStringList{"line6"}); // what scrolled after it stays
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"line7", "line8"}));
}

// Mode 1049 switches to a blank second screen and back, restoring both the text and the cursor.
// The five lines that scroll off while it is active must not reach history.
void TestAnsiHistory::alternateScreen() {
    ansi::AnsiTerminal terminal(3, 10);
    terminal.write("p1\r\np2");
    terminal.write("\x1b[?1049h");
    QVERIFY(terminal.alternateScreen());
    QCOMPARE(ansi_test::screenText(terminal), QStringList{});
    terminal.write(numberedLines(1, 8));
    QVERIFY(terminal.takeScrolledOff().empty());
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"line6", "line7", "line8"}));
    terminal.write("\x1b[?1049l");
    QVERIFY(!terminal.alternateScreen());
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"p1", "p2"}));
    QCOMPARE(terminal.cursorRow(), 1);
    QCOMPARE(terminal.cursorColumn(), 2);
    terminal.write("\x1b[?25l");
    QVERIFY(!terminal.cursorVisible());
    terminal.write("\x1b[?25h");
    QVERIFY(terminal.cursorVisible());
}

void TestAnsiHistory::resizeKeepsContent() {
    ansi::AnsiTerminal terminal(5, 10);
    terminal.write(numberedLines(1, 5));
    // The cursor is on the last row, so there are no blank rows below it to give up. Two rows
    // leave at the top and the cursor moves with its text from row 4 to row 2.
    terminal.resize(3, 10); // the rows above the cursor leave the top
    QCOMPARE(texts(terminal.takeScrolledOff()), (QStringList{"line1", "line2"}));
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"line3", "line4", "line5"}));
    QCOMPARE(terminal.cursorRow(), 2);
    terminal.resize(5, 10); // taller: blank rows below, history stays history
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"line3", "line4", "line5"}));
    QVERIFY(terminal.takeScrolledOff().empty());
    terminal.resize(5, 4); // no reflow: narrower rows are cut
    QCOMPARE(terminal.columns(), 4);
    QCOMPARE(ansi_test::screenText(terminal), (QStringList{"line", "line", "line"}));
    // The cursor stood at column 5 behind "line5" and is pulled back to the last column, 3. The
    // report below counts from 1, hence 3;4.
    QCOMPARE(terminal.cursorColumn(), 3);
    terminal.write("\x1b[6n");
    QCOMPARE(terminal.takeOutput(), QByteArray("\x1b[3;4R"));

    ansi::AnsiTerminal blankBelow(5, 10);
    blankBelow.write("a\r\nb");
    blankBelow.resize(2, 10); // blank rows below the cursor go first
    QVERIFY(blankBelow.takeScrolledOff().empty());
    QCOMPARE(ansi_test::screenText(blankBelow), (QStringList{"a", "b"}));
}

// Sizes out of range are brought to the nearest bound, in the constructor as in resize(), so a
// zero or negative size still gives a usable screen. Cursor addresses in a sequence are held to
// the screen in the same way.
void TestAnsiHistory::resizeBounds() {
    ansi::AnsiTerminal terminal(0, -5);
    QCOMPARE(terminal.rows(), 1);
    QCOMPARE(terminal.columns(), ansi::kMinColumns);
    terminal.resize(1 << 20, 1 << 20);
    QCOMPARE(terminal.rows(), ansi::kMaxRows);
    QCOMPARE(terminal.columns(), ansi::kMaxColumns);
    terminal.write("\x1b[999999;999999Hx");
    QCOMPARE(terminal.cursorRow(), ansi::kMaxRows - 1);
}

void TestAnsiHistory::clearStartsAfresh() {
    ansi::AnsiTerminal terminal(3, 10);
    // Changes each kind of state before the clear: two lines in history, application cursor keys,
    // a hidden cursor, a red pen, a scroll region on rows 2 and 3, and the alternate screen.
    terminal.write(numberedLines(1, 5) + "\x1b[?1h\x1b[?25l\x1b[31m\x1b[2;3r\x1b[?1049h");
    terminal.clear();
    QVERIFY(terminal.takeScrolledOff().empty());
    QCOMPARE(ansi_test::screenText(terminal), QStringList{});
    QCOMPARE(terminal.cursorRow(), 0);
    QCOMPARE(terminal.cursorColumn(), 0);
    QVERIFY(terminal.cursorVisible());
    QVERIFY(!terminal.alternateScreen());
    terminal.pressKey(ansi::Key::Up); // cursor keys as at start
    QCOMPARE(terminal.takeOutput(), QByteArray("\x1b[A"));
    // The third LF comes on the bottom row. Had the region of rows 2 and 3 survived the clear, it
    // would scroll inside that region, and "x" would stay on row 0 instead of reaching history.
    terminal.write("x\r\n\r\n\r\n"); // default colour, and the whole screen scrolls again
    QCOMPARE(texts(terminal.takeScrolledOff()), QStringList{"x"});
    QCOMPARE(ansi_test::styleAt(terminal, 0, 0), ansi::CellStyle{});
}

// Rows count from 0 and both ends are included; a first above the last, as in 0 and -1, stands for
// no damage.
void TestAnsiHistory::damage_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");

    QTest::newRow("nothing") << QByteArray() << 0 << -1;
    QTest::newRow("a moved cursor only") << QByteArray("\x1b[3;3H") << 0 << -1;
    QTest::newRow("one row") << QByteArray("\x1b[3;1Hx") << 2 << 2;
    // Damage is one range, not a list of rows, so writing rows 1 and 3 also covers the untouched
    // row 2.
    QTest::newRow("two rows apart") << QByteArray("\x1b[2;1Hx\x1b[4;1Hy") << 1 << 3;
    QTest::newRow("a scroll repaints all") << QByteArray("\x1b[5;1H\n") << 0 << 4;
    QTest::newRow("a region's scroll") << QByteArray("\x1b[2;3r\x1b[3;1H\n") << 1 << 2;
    QTest::newRow("erase") << QByteArray("\x1b[4;1H\x1b[J") << 3 << 4;
}

void TestAnsiHistory::damage() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, first);
    QFETCH(int, last);
    ansi::AnsiTerminal terminal(5, 10);
    // A new terminal reports its first screen as damaged. Without this take that range would merge
    // with the damage each table row is about.
    terminal.takeDamage(); // the first screen
    terminal.write(bytes);
    const ansi::RowRange range = terminal.takeDamage();
    if (first > last) {
        QVERIFY(range.empty());
    } else {
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }
    QVERIFY(terminal.takeDamage().empty());
    // A resize damages the screen down to its new last row, so the range must end at 2 and not at
    // the old 4.
    terminal.resize(3, 10);
    QCOMPARE(terminal.takeDamage().last, 2);
}

// No application object is created, as nothing here needs an event loop or a window. The moc
// include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_APPLESS_MAIN(TestAnsiHistory)
#include "test_ansi_history.moc"
