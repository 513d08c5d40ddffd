// What the control characters, the CSI sequences and SGR do to the screen, in tables, on a
// screen of 6 rows and 20 columns.

#include <QTest>

#include "ansi_terminal.h"
#include "terminal_rows.h"

using ansi::CellStyle;

namespace {

// The expected wraps, tab stops and cursor positions in the tables below are worked out for this
// size, so changing either number means working them out again.
constexpr int kRows = 6;
constexpr int kColumns = 20;

// Sets the colour, as 0xRRGGBB, and clears the default flag with it. Styles are compared whole, so
// a colour set without clearing the flag would not equal what the terminal gives for a coloured
// cell.
CellStyle foreground(quint32 colour) {
    CellStyle style;
    style.defaultForeground = false;
    style.foreground = colour;
    return style;
}

CellStyle background(quint32 colour) {
    CellStyle style;
    style.defaultBackground = false;
    style.background = colour;
    return style;
}

// Takes the style by value and returns the changed copy, so calls can be nested to set several
// flags, as for bold and faint. The flag is a pointer to member, which lets one helper serve every
// bool of CellStyle.
CellStyle with(CellStyle style, bool CellStyle::*flag) {
    style.*flag = true;
    return style;
}

} // namespace

// The tables pair bytes with the state they must leave behind, and each table row runs on a fresh
// terminal, so no case depends on another. Three layers are covered: where text and cursor end up,
// which style a cell gets, and how a row is read back as text plus style runs.
class TestAnsiScreen : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void renditions_data();
    void renditions();
    void invalidUtf8_data();
    void invalidUtf8();
    void linesDropTrailingBlanksOnly();
    void runsFollowStyleChanges();
};

// The expected cursor counts from 0 while the sequences count from 1, so CSI 4;6 H means row 3,
// column 5. Blanks at the end of a row and empty rows at the end of the screen are left out of the
// expected text.
void TestAnsiScreen::sequences_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("screen");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorColumn");

    QTest::newRow("CR returns only") << QByteArray("abc\rX") << QStringList{"Xbc"} << 0 << 1;
    QTest::newRow("LF feeds only") << QByteArray("ab\ncd") << QStringList{"ab", "  cd"} << 1 << 4;
    QTest::newRow("BS moves left without erasing") << QByteArray("abc\b\bX") << QStringList{"aXc"} << 0 << 2;
    QTest::newRow("BS stops at the edge") << QByteArray("\b\bX") << QStringList{"X"} << 0 << 1;
    QTest::newRow("TAB to the next stop of 8") << QByteArray("a\tb\tc") << QStringList{"a       b       c"} << 0 << 17;
    // The stops are at columns 8 and 16, and the third TAB finds none and halts at 19. Writing "x"
    // in the last cell leaves the cursor there: the wrap waits for the next character.
    QTest::newRow("TAB stops at the last column") << QByteArray("\t\t\tx") << QStringList{"                   x"} << 0 << 19;
    QTest::newRow("BEL is not shown") << QByteArray("a\ab") << QStringList{"ab"} << 0 << 2;
    // 20 of the 22 letters fill row 0; "u" starts row 1 and "v" follows, which leaves the cursor
    // at column 2.
    QTest::newRow("wrap at the edge") << QByteArray("abcdefghijklmnopqrstuv") << QStringList{"abcdefghijklmnopqrst", "uv"} << 1 << 2;
    // "x" is written at row 3, column 5 and moves the cursor to column 6. Going up two rows keeps
    // that column, so "y" stands one cell to the right of "x".
    QTest::newRow("CUP H and CUU A") << QByteArray("\x1b[4;6Hx\x1b[2Ay") << QStringList{"", "      y", "", "     x"} << 1 << 7;
    QTest::newRow("CUD B") << QByteArray("x\x1b[3By") << QStringList{"x", "", "", " y"} << 3 << 2;
    QTest::newRow("CUF C and CUB D") << QByteArray("\x1b[5Cx\x1b[3Dy") << QStringList{"   y x"} << 0 << 4;
    QTest::newRow("CUU stops at the top") << QByteArray("\x1b[3;1H\x1b[99Ax") << QStringList{"x"} << 0 << 1;
    QTest::newRow("CHA G") << QByteArray("abc\x1b[10Gx") << QStringList{"abc      x"} << 0 << 10;
    QTest::newRow("HVP f") << QByteArray("\x1b[2;3fx") << QStringList{"", "  x"} << 1 << 3;
    QTest::newRow("VPA d keeps the column") << QByteArray("abc\x1b[3dx") << QStringList{"abc", "", "   x"} << 2 << 4;
    QTest::newRow("CUP without parameters homes") << QByteArray("\x1b[3;3H\x1b[Hx") << QStringList{"x"} << 0 << 1;
    QTest::newRow("EL 0 from the cursor") << QByteArray("abcdef\x1b[1;3H\x1b[K") << QStringList{"ab"} << 0 << 2;
    // The cursor's own cell is erased too: it stands on "c", so "abc" goes and "def" stays in its
    // place.
    QTest::newRow("EL 1 up to the cursor") << QByteArray("abcdef\x1b[1;3H\x1b[1K") << QStringList{"   def"} << 0 << 2;
    QTest::newRow("EL 2 the whole line") << QByteArray("abcdef\x1b[1;3H\x1b[2K") << QStringList{} << 0 << 2;
    QTest::newRow("ED 0 from the cursor") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[J") << QStringList{"aaaa", "bb"} << 1 << 2;
    QTest::newRow("ED 1 up to the cursor") << QByteArray("aaaa\r\nbbbb\r\ncccc\x1b[2;3H\x1b[1J") << QStringList{"", "   b", "cccc"} << 1 << 2;
    QTest::newRow("ED 2 the whole screen, cursor stays") << QByteArray("aaaa\r\nbbbb\x1b[2J") << QStringList{} << 1 << 4;
    QTest::newRow("ICH @ inserts blanks") << QByteArray("abcdef\x1b[1;3H\x1b[2@") << QStringList{"ab  cdef"} << 0 << 2;
    QTest::newRow("DCH P deletes characters") << QByteArray("abcdef\x1b[1;3H\x1b[2P") << QStringList{"abef"} << 0 << 2;
    QTest::newRow("IL L inserts lines") << QByteArray("a\r\nb\r\nc\x1b[2;1H\x1b[L") << QStringList{"a", "", "b", "c"} << 1 << 0;
    QTest::newRow("DL M deletes lines") << QByteArray("a\r\nb\r\nc\x1b[1;1H\x1b[2M") << QStringList{"c"} << 0 << 0;
    // The literals are split because a hex escape in C++ takes every hex digit after it: "\x1b7"
    // would be read as one oversized value. The same reason holds for the other split strings in
    // these tables.
    QTest::newRow("ESC 7 and ESC 8") << QByteArray("ab\x1b" "7\x1b[4;4Hx\x1b" "8y") << QStringList{"aby", "", "", "   x"} << 0 << 3;
    QTest::newRow("CSI s and CSI u") << QByteArray("ab\x1b[s\x1b[4;4Hx\x1b[uy") << QStringList{"aby", "", "", "   x"} << 0 << 3;
    QTest::newRow("CSI u without CSI s goes home") << QByteArray("\x1b[3;3H\x1b[ux") << QStringList{"x"} << 0 << 1;
    // The LF on the region's last row drops "2" and moves "3" up, while "1" and "4" outside the
    // region stay. "x" then fills the freed row 2.
    QTest::newRow("DECSTBM r scrolls inside the region") << QByteArray("1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[3;1H\nx")
                                                         << QStringList{"1", "3", "x", "4"} << 2 << 1;
    QTest::newRow("DECSTBM r homes the cursor") << QByteArray("\x1b[3;3H\x1b[2;4rx") << QStringList{"x"} << 0 << 1;
    QTest::newRow("OSC ended by BEL is swallowed") << QByteArray("a\x1b]0;title\ab") << QStringList{"ab"} << 0 << 2;
    QTest::newRow("OSC ended by ST is swallowed") << QByteArray("a\x1b]2;title\x1b\\b") << QStringList{"ab"} << 0 << 2;
    QTest::newRow("DCS is swallowed") << QByteArray("a\x1bP1$qm\x1b\\b") << QStringList{"ab"} << 0 << 2;
    QTest::newRow("unknown CSI is swallowed") << QByteArray("a\x1b[?1234zb\x1b[5;6;7~c") << QStringList{"abc"} << 0 << 3;
    QTest::newRow("APC is swallowed") << QByteArray("a\x1b_payload\x1b\\b") << QStringList{"ab"} << 0 << 2;
    QTest::newRow("PM and SOS are swallowed") << QByteArray("a\x1b^pm\x1b\\b\x1bXsos\x1b\\c") << QStringList{"abc"} << 0 << 3;
    // An ESC that does not begin the string's terminator abandons the string and starts a new
    // sequence. CSI 3 G then acts, and "b" lands at column 2.
    QTest::newRow("a sequence ends an APC") << QByteArray("a\x1b_pay\x1b[3Gb") << QStringList{"a b"} << 0 << 3;
    // The leading zeros carry no value, so this is CSI 3;4 H spread over more than 200 bytes. Its
    // length must not cut it off or let digits through as text.
    QTest::newRow("a long sequence passes whole") << QByteArray("\x1b[" + QByteArray(100, '0') + "3;" + QByteArray(100, '0') + "4Hx")
                                                  << QStringList{"", "", "   x"} << 2 << 4;
    // The ">" makes this another sequence than SGR although it ends in m, and its parameters must
    // not appear as text.
    QTest::newRow("CSI > m is swallowed") << QByteArray("a\x1b[>4;1mb") << QStringList{"ab"} << 0 << 2;
    // The letter or digit after the bracket is part of the sequence and must not be printed.
    QTest::newRow("charset selection is swallowed") << QByteArray("a\x1b(Bb\x1b)0c") << QStringList{"abc"} << 0 << 3;
    // CAN abandons the unfinished sequence, so "b" is text and not the sequence's final byte.
    QTest::newRow("CAN ends a sequence") << QByteArray("a\x1b[3\x18" "b") << QStringList{"ab"} << 0 << 2;
    // The CR acts at once, in the middle of the sequence, and the sequence then continues with 2
    // C. From column 0 that leads to column 2; without the CR, "x" would land at column 4.
    QTest::newRow("a control inside a sequence acts") << QByteArray("ab\x1b[\r2Cx") << QStringList{"abx"} << 0 << 3;
    QTest::newRow("a control after ESC acts, the sequence goes on") << QByteArray("ab\x1b\r[2Cx") << QStringList{"abx"} << 0 << 3;
    // The ESC is dropped and the two bytes are still read together as one character.
    QTest::newRow("a byte past ASCII after ESC is text") << QByteArray("a\x1b\xc3\xa9" "b") << QStringList{"a\u00e9b"} << 0 << 3;
    // Unlike after a bare ESC, these bytes vanish and the sequence goes on to its final C with the
    // parameter 2 intact.
    QTest::newRow("a byte past ASCII inside a sequence is dropped") << QByteArray("\x1b[2\xc3\xa9" "Cx") << QStringList{"  x"} << 0 << 3;
    // The character is one unit of text but two cells wide, so "x" goes to column 2 and the cursor
    // ends at 3.
    QTest::newRow("wide character takes two cells") << QByteArray("\xe4\xb8\xad" "x") << QStringList{QStringLiteral("\u4e2dx")} << 0 << 3;
    // The mark adds to the text but takes no cell: "x" goes to column 1, although it is the third
    // unit in the string.
    QTest::newRow("combining mark joins its character") << QByteArray("e\xcc\x81x") << QStringList{QStringLiteral("e\u0301x")} << 0 << 2;
}

void TestAnsiScreen::sequences() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, screen);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorColumn);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write(bytes);
    QCOMPARE(ansi_test::screenText(terminal), screen);
    QCOMPARE(terminal.cursorRow(), cursorRow);
    QCOMPARE(terminal.cursorColumn(), cursorColumn);
}

// The column holds just the parameters; renditions() wraps them into a whole sequence. Every
// expected style lists all that may differ from the default, so an attribute set by mistake fails
// the case too.
void TestAnsiScreen::renditions_data() {
    QTest::addColumn<QByteArray>("sgr");
    QTest::addColumn<CellStyle>("style");

    QTest::newRow("none") << QByteArray("") << CellStyle{};
    QTest::newRow("1 bold") << QByteArray("1") << with({}, &CellStyle::bold);
    QTest::newRow("2 faint") << QByteArray("2") << with({}, &CellStyle::faint);
    QTest::newRow("3 italic") << QByteArray("3") << with({}, &CellStyle::italic);
    QTest::newRow("4 underline") << QByteArray("4") << with({}, &CellStyle::underline);
    QTest::newRow("7 reverse") << QByteArray("7") << with({}, &CellStyle::reverse);
    QTest::newRow("1;2 bold and faint") << QByteArray("1;2") << with(with({}, &CellStyle::bold), &CellStyle::faint);
    QTest::newRow("22 ends bold and faint") << QByteArray("1;2;22") << CellStyle{};
    QTest::newRow("0 resets") << QByteArray("1;3;4;7;31;42;0") << CellStyle{};
    // A missing parameter counts as 0, so "1;" means bold and then reset.
    QTest::newRow("empty parameter resets") << QByteArray("1;") << CellStyle{};
    QTest::newRow("23 24 27 end each") << QByteArray("3;4;7;23;24;27") << CellStyle{};
    QTest::newRow("31 red") << QByteArray("31") << foreground(0xcd0000);
    QTest::newRow("34 blue") << QByteArray("34") << foreground(0x0000ee);
    QTest::newRow("37 white") << QByteArray("37") << foreground(0xe5e5e5);
    QTest::newRow("42 green background") << QByteArray("42") << background(0x00cd00);
    QTest::newRow("90 bright black") << QByteArray("90") << foreground(0x7f7f7f);
    QTest::newRow("94 bright blue") << QByteArray("94") << foreground(0x5c5cff);
    QTest::newRow("107 bright white background") << QByteArray("107") << background(0xffffff);
    QTest::newRow("39 and 49 defaults") << QByteArray("31;42;39;49") << CellStyle{};
    QTest::newRow("bold does not brighten") << QByteArray("1;31") << with(foreground(0xcd0000), &CellStyle::bold);
    QTest::newRow("38;5 standard colour") << QByteArray("38;5;3") << foreground(0xcdcd00);
    // Colours 16 to 231 form a cube of 6 by 6 by 6. 196 - 16 = 180 = 5 * 36, which is full red
    // with no green or blue.
    QTest::newRow("38;5 cube") << QByteArray("38;5;196") << foreground(0xff0000);
    // 110 - 16 = 94 = 2 * 36 + 3 * 6 + 4, so the levels are 2, 3 and 4. A level n above 0 gives 55
    // + 40 * n, here 135, 175 and 215, or 87, af and d7 in hex.
    QTest::newRow("38;5 cube middle") << QByteArray("38;5;110") << foreground(0x87afd7);
    // The greys start at 232 with 8 and rise by 10: 8 + 12 * 10 = 128, or 0x80.
    QTest::newRow("38;5 grey") << QByteArray("38;5;244") << foreground(0x808080);
    QTest::newRow("48;5 last grey") << QByteArray("48;5;255") << background(0xeeeeee);
    QTest::newRow("38;2 direct") << QByteArray("38;2;1;2;3") << foreground(0x010203);
    QTest::newRow("48;2 direct") << QByteArray("48;2;250;128;0") << background(0xfa8000);
    // The numbers after 38 and 48 belong to the colour. Reading each parameter by itself would
    // take this 2 for faint, and in the next but one case 22 and 1 for attributes.
    QTest::newRow("38;5;2 is a colour, not faint") << QByteArray("38;5;2") << foreground(0x00cd00);
    QTest::newRow("38;2 numbers are no attributes") << QByteArray("38;2;2;22;1") << foreground(0x021601);
    QTest::newRow("font selections are not faint") << QByteArray("11;12") << CellStyle{};
    // Sixteen times "1;" makes 31 the seventeenth parameter, which is dropped; with fifteen in the
    // next case it is the sixteenth and still counts.
    QTest::newRow("parameters past 16 are dropped") << QByteArray("1;").repeated(16) + "31" << with({}, &CellStyle::bold);
    QTest::newRow("16 parameters are kept") << QByteArray("1;").repeated(15) + "31" << with(foreground(0xcd0000), &CellStyle::bold);
    QTest::newRow("10 does not end faint") << QByteArray("2;10") << with({}, &CellStyle::faint);
}

// With no parameters the bytes are CSI m, which is a reset. The "x" gives the style a cell to be
// read from.
void TestAnsiScreen::renditions() {
    QFETCH(QByteArray, sgr);
    QFETCH(CellStyle, style);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("\x1b[" + sgr + "mx");
    QCOMPARE(ansi_test::styleAt(terminal, 0, 0), style);
}

// A replacement character stands for the longest run of bytes that could still have begun a valid
// character, so the number of U+FFFD depends on where the bytes go wrong, not on how many there
// are.
void TestAnsiScreen::invalidUtf8_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // One U+FFFD for each maximal ill-formed part, as Python's decoder (and pyte) gives.
    QTest::newRow("a stray continuation") << QByteArray("a\x80" "b") << QStringLiteral("a\ufffdb");
    QTest::newRow("bytes that are never UTF-8") << QByteArray("\xff\xfe") << QStringLiteral("\ufffd\ufffd");
    // The lead byte needs a continuation and "(" is none. The lead is replaced, while "(" must be
    // kept as text and not swallowed with it.
    QTest::newRow("a lead cut short") << QByteArray("\xc3(") << QStringLiteral("\ufffd(");
    // E2 82 is a correct beginning of a three-byte character, so both bytes together give one
    // replacement.
    QTest::newRow("two of three bytes") << QByteArray("\xe2\x82 ok") << QStringLiteral("\ufffd ok");
    // The ESC ends the unfinished character and still starts its sequence: the cursor skips one
    // cell, which is the blank before "b".
    QTest::newRow("cut short by a sequence") << QByteArray("a\xe2\x1b[Cb") << QStringLiteral("a\ufffd b");
    QTest::newRow("overlong") << QByteArray("\xc0\xaf") << QStringLiteral("\ufffd\ufffd");
    // After ED the second byte may not be above 9F, so A0 fails at once and each of the three
    // bytes is replaced by itself. F4 followed by 90 in the next case fails in the same way.
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << QStringLiteral("\ufffd\ufffd\ufffd");
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\ufffd\ufffd\ufffd\ufffd");
    QTest::newRow("valid four bytes") << QByteArray("\xf0\x9f\x98\x80") << QStringLiteral("\U0001F600");
}

void TestAnsiScreen::invalidUtf8() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write(bytes);
    QCOMPARE(terminal.line(0).text, text);
}

// A blank is trimmed from the end of a row when nothing of it would be seen. A coloured background
// or reverse video makes it visible, so such blanks must stay in both text and runs.
void TestAnsiScreen::linesDropTrailingBlanksOnly() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("ab   \r\n\x1b[41m  \x1b[0m\r\n\x1b[7m \x1b[0m\r\n\x1b[44m\x1b[2K");
    QCOMPARE(terminal.line(0).text, QStringLiteral("ab"));
    QCOMPARE(terminal.line(1).text, QStringLiteral("  ")); // a coloured background shows
    QCOMPARE(terminal.line(1).runs, (QVector<ansi::StyledRun>{{2, background(0xcd0000)}}));
    QCOMPARE(terminal.line(2).text, QStringLiteral(" ")); // so does a reversed blank
    // CSI 2 K with a blue background colours all 20 cells, although no character was written to
    // them.
    QCOMPARE(terminal.line(3).text, QString(kColumns, ' ')); // an erase takes the pen's background
    QCOMPARE(terminal.line(3).runs, (QVector<ansi::StyledRun>{{kColumns, background(0x0000ee)}}));
}

// A new run starts where the style changes, and adjoining characters of one style share a run.
void TestAnsiScreen::runsFollowStyleChanges() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("ab\x1b[1mcd\x1b[31me\x1b[0m\xe4\xb8\xad\xf0\x9f\x98\x80");
    const ansi::ScreenLine line = terminal.line(0);
    QCOMPARE(line.text, QStringLiteral("abcde\u4e2d\U0001F600"));
    const CellStyle bold = with({}, &CellStyle::bold);
    const CellStyle boldRed = with(foreground(0xcd0000), &CellStyle::bold);
    // Run lengths count UTF-16 units of the text, not cells or characters. The last run is 3
    // because the wide character is one unit and the emoji is a surrogate pair; the lengths add up
    // to 8, the length of the text.
    QCOMPARE(line.runs, (QVector<ansi::StyledRun>{{2, {}}, {2, bold}, {1, boldRed}, {3, {}}}));
}

// Needs no application object, as the tests work on the terminal class alone.
QTEST_APPLESS_MAIN(TestAnsiScreen)
#include "test_ansi_screen.moc"
