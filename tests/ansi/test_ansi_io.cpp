// What goes back to the board (answers, keys, typed text) and the line-end conversions on
// received pieces.

#include <QTest>

#include "ansi_terminal.h"
#include "terminal_rows.h"

using ansi::Key;

// QTest keeps table cells as variants, so these two types have to be registered before addColumn
// and QFETCH can use them. The macro has to stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(ansi::Key)
Q_DECLARE_METATYPE(ansi::KeyModifiers)

class TestAnsiIo : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void keys_data();
    void keys();
    void typedTextIsUtf8();
    void lineEndConversions_data();
    void lineEndConversions();
};

// Answers count rows and columns from 1, unlike cursorRow() and cursorColumn(), which count from
// 0. The screen in answers() is 24 by 80, which the case for the last cell relies on.
void TestAnsiIo::answers_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("6n at home") << QByteArray("\x1b[6n") << QByteArray("\x1b[1;1R");
    // The cursor is placed at column 17 and the two letters move it on to 19, so the answer gives
    // the position after the text that came before the request.
    QTest::newRow("6n after moves") << QByteArray("\x1b[5;17Hab\x1b[6n") << QByteArray("\x1b[5;19R");
    // 99;99 lies outside the screen and is held to the last cell, a common way for programs to ask
    // for the screen's size.
    QTest::newRow("6n on the last cell") << QByteArray("\x1b[99;99H\x1b[6n") << QByteArray("\x1b[24;80R");
    // libvterm answers as a VT100 with the advanced video option, which boards' programs
    // take for a VT100.
    QTest::newRow("c primary attributes") << QByteArray("\x1b[c") << QByteArray("\x1b[?1;2c");
    QTest::newRow("0c primary attributes") << QByteArray("\x1b[0c") << QByteArray("\x1b[?1;2c");
    QTest::newRow("5n status") << QByteArray("\x1b[5n") << QByteArray("\x1b[0n");
    // Answers gather in one buffer in the order of their requests, and a single take returns them
    // joined. The second answer also shows that the move between the two requests has been carried
    // out.
    QTest::newRow("both in one piece, in order") << QByteArray("\x1b[c\x1b[2;3H\x1b[6n")
                                                 << QByteArray("\x1b[?1;2c\x1b[2;3R");
    // Without an ESC these are plain characters, so nothing may be sent back.
    QTest::newRow("nothing for text") << QByteArray("6n c R") << QByteArray();
}

// The terminal sends nothing by itself: answers wait until takeOutput() is called, which is also
// how keys and typed text get out.
void TestAnsiIo::answers() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, answer);
    ansi::AnsiTerminal terminal(24, 80);
    terminal.write(bytes);
    QCOMPARE(terminal.takeOutput(), answer);
    QCOMPARE(terminal.takeOutput(), QByteArray()); // the take empties it
}

// The table gives each key's bytes twice, for the normal and the application mode of the cursor
// keys. The arrows, Home and End change from ESC [ to ESC O; the other keys listed send the same
// in both modes.
void TestAnsiIo::keys_data() {
    QTest::addColumn<Key>("key");
    QTest::addColumn<ansi::KeyModifiers>("modifiers");
    QTest::addColumn<QByteArray>("normal");
    QTest::addColumn<QByteArray>("applicationCursor"); // under DECCKM (CSI ? 1 h)

    const ansi::KeyModifiers none;
    struct Row {
        const char *name;
        Key key;
        const char *normal;
        const char *application;
    };
    // F1 to F4 use the ESC O form in either mode, and F5 onwards the numbered form ending in ~.
    // Backspace sends BS (0x08), not DEL, and Enter sends a bare CR.
    const Row rows[] = {
        {"Up", Key::Up, "\x1b[A", "\x1bOA"},
        {"Down", Key::Down, "\x1b[B", "\x1bOB"},
        {"Right", Key::Right, "\x1b[C", "\x1bOC"},
        {"Left", Key::Left, "\x1b[D", "\x1bOD"},
        {"Home", Key::Home, "\x1b[H", "\x1bOH"},
        {"End", Key::End, "\x1b[F", "\x1bOF"},
        {"Insert", Key::Insert, "\x1b[2~", "\x1b[2~"},
        {"Delete", Key::Delete, "\x1b[3~", "\x1b[3~"},
        {"PageUp", Key::PageUp, "\x1b[5~", "\x1b[5~"},
        {"PageDown", Key::PageDown, "\x1b[6~", "\x1b[6~"},
        {"F1", Key::F1, "\x1bOP", "\x1bOP"},
        {"F2", Key::F2, "\x1bOQ", "\x1bOQ"},
        {"F3", Key::F3, "\x1bOR", "\x1bOR"},
        {"F4", Key::F4, "\x1bOS", "\x1bOS"},
        {"F5", Key::F5, "\x1b[15~", "\x1b[15~"},
        {"F12", Key::F12, "\x1b[24~", "\x1b[24~"},
        {"Backspace", Key::Backspace, "\b", "\b"},
        {"Enter", Key::Enter, "\r", "\r"},
        {"Tab", Key::Tab, "\t", "\t"},
        {"Escape", Key::Escape, "\x1b", "\x1b"},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.key << none << QByteArray(row.normal) << QByteArray(row.application);
    ansi::KeyModifiers control;
    control.control = true;
    ansi::KeyModifiers shift;
    shift.shift = true;
    // With a modifier an arrow takes the CSI form with parameters, even in application mode. The 5
    // is 1 plus 4 for Ctrl.
    QTest::newRow("Ctrl+Up") << Key::Up << control << QByteArray("\x1b[1;5A") << QByteArray("\x1b[1;5A");
    QTest::newRow("Shift+Tab") << Key::Tab << shift << QByteArray("\x1b[Z") << QByteArray("\x1b[Z");
    QTest::newRow("Ctrl+Backspace is BS too") << Key::Backspace << control << QByteArray("\b") << QByteArray("\b");
}

// Presses the key three times: at the start, with application mode on, and with it off again. The
// mode is set by bytes received from the board, and each take empties the buffer so that the next
// comparison sees one key press alone.
void TestAnsiIo::keys() {
    QFETCH(Key, key);
    QFETCH(ansi::KeyModifiers, modifiers);
    QFETCH(QByteArray, normal);
    QFETCH(QByteArray, applicationCursor);
    ansi::AnsiTerminal terminal(24, 80);
    terminal.pressKey(key, modifiers);
    QCOMPARE(terminal.takeOutput(), normal);
    terminal.write("\x1b[?1h");
    terminal.pressKey(key, modifiers);
    QCOMPARE(terminal.takeOutput(), applicationCursor);
    terminal.write("\x1b[?1l");
    terminal.pressKey(key, modifiers);
    QCOMPARE(terminal.takeOutput(), normal);
}

// Typed text and keys share one output buffer, so Enter's CR follows the text. The accented letter
// becomes two bytes and the euro sign three, while CR and the control character 0x03 pass
// unchanged.
void TestAnsiIo::typedTextIsUtf8() {
    ansi::AnsiTerminal terminal(24, 80);
    terminal.typeText(QStringLiteral("a\u00e9\u20ac\r\x03"));
    terminal.pressKey(Key::Enter);
    QCOMPARE(terminal.takeOutput(), QByteArray("a\xc3\xa9\xe2\x82\xac\r\x03\r"));
    QCOMPARE(terminal.line(0).text, QString()); // nothing typed is shown: the board echoes
}

// Each piece goes in by its own write(), so the cases split between pieces show what the terminal
// must remember from one call to the next. The cursor columns matter as much as the text, since a
// pending line feed shows only there.
void TestAnsiIo::lineEndConversions_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("addLF");
    QTest::addColumn<bool>("addCR");
    QTest::addColumn<QStringList>("screen");
    QTest::addColumn<int>("cursorRow");
    QTest::addColumn<int>("cursorColumn");

    using Pieces = QList<QByteArray>;
    // CR alone goes back to column 0 of the same row, so "c" overwrites "a" and leaves "cb".
    QTest::newRow("off: CR returns") << Pieces{"ab\rc"} << false << false << QStringList{"cb"} << 0 << 1;
    QTest::newRow("off: LF feeds") << Pieces{"ab\nc"} << false << false << QStringList{"ab", "  c"} << 1 << 3;
    // The CR turns into a full line end, so "c" starts row 1 instead of overwriting "a".
    QTest::newRow("add LF after CR") << Pieces{"ab\rc"} << true << false << QStringList{"ab", "c"} << 1 << 1;
    QTest::newRow("add LF: CR LF stays one line end") << Pieces{"ab\r\nc"} << true << false << QStringList{"ab", "c"} << 1 << 1;
    // The LF that opens the second piece belongs to the CR that ended the first. Adding another
    // would put "c" on row 2.
    QTest::newRow("add LF: CR LF split") << Pieces{"ab\r", "\nc"} << true << false << QStringList{"ab", "c"} << 1 << 1;
    // The CR itself acts at once, which brings the cursor to column 0, but whether an LF must be
    // added depends on the next byte. Until that byte comes the cursor stays on row 0.
    QTest::newRow("add LF: CR at the end waits for the next piece")
        << Pieces{"ab\r"} << true << false << QStringList{"ab"} << 0 << 0;
    QTest::newRow("add LF: the next piece adds it") << Pieces{"ab\r", "c"} << true << false << QStringList{"ab", "c"} << 1 << 1;
    // The second CR shows that the first had no LF of its own, and "b" shows the same for the
    // second. Each gets one, so "b" lands on row 2.
    QTest::newRow("add LF: CR CR") << Pieces{"a\r\rb"} << true << false << QStringList{"a", "", "b"} << 2 << 1;
    QTest::newRow("add LF: CR CR split") << Pieces{"a\r", "\r", "b"} << true << false << QStringList{"a", "", "b"} << 2 << 1;
    QTest::newRow("add CR before LF") << Pieces{"ab\nc"} << false << true << QStringList{"ab", "c"} << 1 << 1;
    QTest::newRow("add CR: CR LF stays") << Pieces{"ab\r\nc"} << false << true << QStringList{"ab", "c"} << 1 << 1;
    QTest::newRow("add CR: CR LF split") << Pieces{"ab\r", "\nc"} << false << true << QStringList{"ab", "c"} << 1 << 1;
    QTest::newRow("add CR: LF at a piece's start") << Pieces{"ab", "\nc"} << false << true << QStringList{"ab", "c"} << 1 << 1;
    // LF followed by CR is not a pair. The LF gets a CR and ends the first line, then the lone CR
    // gets an LF and ends a second, empty one.
    QTest::newRow("both: LF CR") << Pieces{"a\n\rb"} << true << true << QStringList{"a", "", "b"} << 2 << 1;
    // With both conversions on, CR LF is still a single line end: neither half gets a partner
    // added.
    QTest::newRow("both: CR LF") << Pieces{"a\r\nb"} << true << true << QStringList{"a", "b"} << 1 << 1;
    QTest::newRow("both: lone CR and lone LF") << Pieces{"a\rb\nc"} << true << true << QStringList{"a", "b", "c"} << 2 << 1;
}

// The conversions are set before the first piece, since they act on bytes as they are received.
// The two flags are plain bools, LF first, so swapping them would still compile.
void TestAnsiIo::lineEndConversions() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, addLF);
    QFETCH(bool, addCR);
    QFETCH(QStringList, screen);
    QFETCH(int, cursorRow);
    QFETCH(int, cursorColumn);
    ansi::AnsiTerminal terminal(6, 20);
    terminal.setLineEndConversions(addLF, addCR);
    for (const QByteArray &piece : pieces)
        terminal.write(piece);
    QCOMPARE(ansi_test::screenText(terminal), screen);
    QCOMPARE(terminal.cursorRow(), cursorRow);
    QCOMPARE(terminal.cursorColumn(), cursorColumn);
}

// Runs without an application object; the moc include that follows is needed for the Q_OBJECT
// class declared above.
QTEST_APPLESS_MAIN(TestAnsiIo)
#include "test_ansi_io.moc"
