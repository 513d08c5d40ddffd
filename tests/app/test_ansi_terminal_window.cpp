// The main window's ANSI terminal mode on the offscreen platform, over a real pseudo-terminal:
// the mode's setting and command line, what a board's sequences show, the keys and answers
// that go back, the clipboard in both modes, and the hint the designed display gives once.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

#include "nerva_com.h"
#include "pty_pair.h"
#include "terminal_view.h"
#include "test_files.h"
#include "va_comm.h"
#include "window_fixture.h"

using testsupport::PtyPair;
using windowtest::Windows;

namespace {
// Plays the board on one end of a pseudo-terminal while the main window holds the other, and
// compares what is shown and what is sent. A test builds the window from a settings text, shows
// it, opens the port on the pseudo-terminal and only then writes bytes or presses keys. What the
// board sends arrives through the event loop, so results on screen are polled with the QTRY
// macros. Before the document's blocks are read, terminalText() is called so that waiting output
// is in them.
const QByteArray kAnsiOn("[Window]\nAnsiTerminal=1\n");
const QByteArray kHint("The board sends ANSI sequences");

// Clicks the connect button as a user would. The button also disconnects, so call this only while
// the port is closed; a port that did not open gives false.
bool openOn(Windows &w, const PtyPair &pty) {
    w.term().VaComm1->SetPortName(pty.devicePath());
    w.term().spdConnect->click();
    return w.term().VaComm1->Active();
}

// The text area's lines, after what waits has been painted.
QStringList shownLines(TfrmTerm &t) {
    t.terminalText();
    QStringList lines;
    for (QTextBlock b = t.mmoTerm->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

// What the board is sent while the window runs, until `quietMs` pass without a byte.
QByteArray sentToBoard(PtyPair &pty, int quietMs = 300) {
    // The wait runs the event loop, without which the window could not read the board's query or
    // answer it. Each empty round adds 20 ms and a byte starts the count again, so with 300 the
    // loop ends after about 15 empty rounds.
    QByteArray sent;
    for (int quiet = 0; quiet < quietMs; quiet += 20) {
        QTest::qWait(20);
        const QByteArray more = pty.read(1 << 16, 1);
        if (!more.isEmpty())
            quiet = 0;
        sent += more;
    }
    return sent;
}

// The shown line that holds `text`, or an invalid block.
QTextBlock lineWith(TfrmTerm &t, const QString &text) {
    t.terminalText();
    // Searched from the end, so that of several matches the newest line is returned and not one in
    // the history.
    for (QTextBlock b = t.mmoTerm->document()->lastBlock(); b.isValid(); b = b.previous())
        if (b.text().contains(text))
            return b;
    return {};
}

// The format of the character at index `at` of the block. A text cursor reports the format of the
// character before it, hence the 1 added: for index 0 the cursor stands after the first character.
QTextCharFormat formatAt(const QTextBlock &block, int at) {
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + at + 1);
    return cursor.charFormat();
}

// Hands the key straight to the text area, handled before this returns and whether or not it has
// the focus. `text` is what the platform would deliver with the key; nothing derives it from
// `key`.
void press(TfrmTerm &t, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = QString()) {
    QKeyEvent event(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(t.mmoTerm, &event);
}
} // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data fills the table
// for the test of the same name. The tests share no members: each builds its own window.
class TestAnsiTerminalWindow : public QObject {
    Q_OBJECT
private slots:
    void modeFromTheSettingsFile();
    void modeStoredAtClose();
    void lineEditingAndColours();
    void keysSent_data();
    void keysSent();
    void applicationCursorKeys();
    void cursorReportFollowsTheWindowSize();
    void fullRowsFitTheTextArea_data();
    void fullRowsFitTheTextArea();
    void echoShowsTypedTextOnly();
    void clipboardPastedAsTyped_data();
    void clipboardPastedAsTyped();
    void pasteWhileClosed();
    void clearScreen();
    void hintOncePerConnection();
    void historyKeptAboveTheScreen();
};

void TestAnsiTerminalWindow::modeFromTheSettingsFile() {
    {
        Windows w;
        QVERIFY(w.showAndActivate());
        QVERIFY(!w.term().mnuAnsi->isChecked());
        QCOMPARE(w.term().mnuAnsi->text(), QStringLiteral("ANSI Terminal"));
        QCOMPARE(w.term().terminalText(), QByteArray("Version 0.32\r\nNOTE text transfer does not use CTS but\r\nBinary transfer does.\r\n"));
    }
    // The block above ends the first window before this one starts. The second argument is the
    // settings file's content at the start.
    Windows w({}, kAnsiOn);
    QVERIFY(w.showAndActivate());
    QVERIFY(w.term().mnuAnsi->isChecked());
    // What the text area held stays above the screen as history.
    const QStringList lines = shownLines(w.term());
    // The designed greeting is three lines, so index 2 is its last and index 3 the first row of
    // the screen.
    QCOMPARE(lines.at(2), QStringLiteral("Binary transfer does."));
    QVERIFY(lines.size() > 10 && lines.at(3).isEmpty()); // the screen's rows follow, empty
}

void TestAnsiTerminalWindow::modeStoredAtClose() {
    Windows w;
    QVERIFY(w.showAndActivate());
    w.term().mnuAnsi->trigger();
    QVERIFY(w.term().mnuAnsi->isChecked());
    w.term().close();
    // The settings are written by the close above, so the file is read only now. The lines are
    // compared as one run, which also fixes the place of AnsiTerminal after Colour.
    QVERIFY(testsupport::readFile(w.settingsFile()).contains("[Window]\nFont=Fixedsys\nFontColour=65535\nFontSize=9\nColour=10485760\nAnsiTerminal=1\n"));
}

void TestAnsiTerminalWindow::lineEditingAndColours() {
    // Declared before the window in these tests, so it is destroyed after it and the port never
    // outlives its device.
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    // A REPL's backspace (BS, erase to the line's end) and a coloured log line.
    QVERIFY(pty.write(">>> abc\b\x1b[K\r\n\x1b[1;32mgreen\x1b[0m text\r\n"));
    QTRY_VERIFY(lineWith(t, QStringLiteral("green text")).isValid());
    // The list's contains() compares whole lines: a `c` left by the erase, or a blank in its
    // place, would fail.
    QVERIFY(shownLines(t).contains(QStringLiteral(">>> ab")));
    const QTextBlock coloured = lineWith(t, QStringLiteral("green text"));
    QCOMPARE(coloured.text(), QStringLiteral("green text"));
    const QTextCharFormat green = formatAt(coloured, 0);
    QCOMPARE(green.fontWeight(), int(QFont::Bold));
    // Bounds instead of one exact colour, so the shade of green may change.
    QVERIFY(green.foreground().color().green() > 150 && green.foreground().color().red() < 100);
    // Index 7 is the `e` of `text`, after the reset sequence, so bold must have ended there.
    QVERIFY(formatAt(coloured, 7).fontWeight() != int(QFont::Bold));
    QVERIFY(!t.terminalText().contains("[K"));
}

void TestAnsiTerminalWindow::keysSent_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("Up") << int(Qt::Key_Up) << QString() << QByteArray("\x1b[A");
    QTest::newRow("Left") << int(Qt::Key_Left) << QString() << QByteArray("\x1b[D");
    QTest::newRow("Home") << int(Qt::Key_Home) << QString() << QByteArray("\x1b[H");
    QTest::newRow("End") << int(Qt::Key_End) << QString() << QByteArray("\x1b[F");
    // This key comes with a text of its own, character 127; the sequence has to win over it.
    QTest::newRow("Delete") << int(Qt::Key_Delete) << QString(QChar(127)) << QByteArray("\x1b[3~");
    QTest::newRow("PgUp") << int(Qt::Key_PageUp) << QString() << QByteArray("\x1b[5~");
    QTest::newRow("F1") << int(Qt::Key_F1) << QString() << QByteArray("\x1bOP");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << QStringLiteral("\t") << QByteArray("\t");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << QStringLiteral("\b") << QByteArray("\b");
    QTest::newRow("Enter") << int(Qt::Key_Return) << QStringLiteral("\r") << QByteArray("\r");
    QTest::newRow("a letter") << int(Qt::Key_A) << QStringLiteral("a") << QByteArray("a");
    // One typed character, two bytes: the ANSI mode sends UTF-8.
    QTest::newRow("beyond ASCII") << int(Qt::Key_Eacute) << QStringLiteral("é") << QByteArray("\xc3\xa9");
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << QStringLiteral("\x03") << QByteArray("\x03");
}

void TestAnsiTerminalWindow::keysSent() {
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QByteArray, sent);
    PtyPair pty;
    Windows w({}, kAnsiOn);
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    // The table has no column for modifiers; the Ctrl+C row is known by its control character.
    const Qt::KeyboardModifiers mods = text == QStringLiteral("\x03") ? Qt::ControlModifier : Qt::NoModifier;
    press(w.term(), key, mods, text);
    QCOMPARE(pty.read(sent.size()), sent);
    // The read above takes only as many bytes as expected, so this one catches anything sent
    // beyond them.
    QCOMPARE(pty.readUntilQuiet(100), QByteArray());
    QVERIFY(w.term().mmoTerm->hasFocus() || !w.term().isActiveWindow()); // Tab kept the focus
}

void TestAnsiTerminalWindow::applicationCursorKeys() {
    PtyPair pty;
    Windows w({}, kAnsiOn);
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QVERIFY(pty.write("\x1b[?1h"));
    // Each try presses Up again and reads its three bytes, so an early ESC [ A is used up and
    // cannot be mistaken for the next try's answer.
    QTRY_VERIFY([&] { // the mode is taken once the board's bytes have been read
        press(w.term(), Qt::Key_Up);
        return pty.read(3, 300) == "\x1bOA";
    }());
}

void TestAnsiTerminalWindow::cursorReportFollowsTheWindowSize() {
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    const auto reportedSize = [&] {
        // The cursor stops at the last row and column, and the report gives that place: a screen
        // of 24 rows by 80 columns answers ESC [ 24;80 R.
        pty.write("\x1b[999;999H\x1b[6n"); // as a Zephyr shell learns the screen's size
        return sentToBoard(pty);
    };
    const QByteArray before = reportedSize();
    QVERIFY2(before.startsWith("\x1b[") && before.endsWith("R"), before.constData());
    t.resize(t.width() + 200, t.height() + 150);
    QTRY_VERIFY(reportedSize() != before);
    // Cuts off the leading ESC [ and the closing R, which leaves "24;80" and so rows at index 0
    // and columns at index 1.
    const QList<QByteArray> after = reportedSize().mid(2).chopped(1).split(';');
    const QList<QByteArray> was = before.mid(2).chopped(1).split(';');
    QVERIFY(after.at(0).toInt() > was.at(0).toInt());
    QVERIFY(after.at(1).toInt() > was.at(1).toInt());
}

void TestAnsiTerminalWindow::fullRowsFitTheTextArea_data() {
    QTest::addColumn<int>("widthChange");
    // Uneven steps, so that the width left over beside the last whole column differs between the
    // rows.
    for (int change : {0, 3, 7, 50, 101, 333})
        QTest::newRow(qPrintable(QStringLiteral("%1 pixels wider").arg(change))) << change;
}

void TestAnsiTerminalWindow::fullRowsFitTheTextArea() {
    // As many columns as the screen reports are shown whole, without scrolling sideways.
    QFETCH(int, widthChange);
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    t.resize(t.width() + widthChange, t.height());
    QVERIFY(pty.write("\x1b[999;999H\x1b[6n"));
    const QByteArray report = sentToBoard(pty);
    const QList<QByteArray> size = report.mid(2).chopped(1).split(';');
    QVERIFY2(size.size() == 2, report.constData());
    const int columns = size.at(1).toInt();
    // A full row, and the cursor left after the last column as a frame's edge leaves it.
    QVERIFY(pty.write("\x1b[H" + QByteArray(columns, '*') + "\x1b[2;1H+\x1b[2;" + QByteArray::number(columns) + "H+"));
    // The stars are found only if they stand in one block; a row wrapped too early would split
    // them.
    QTRY_VERIFY(lineWith(t, QString(columns, QLatin1Char('*'))).isValid());
    QCOMPARE(t.mmoTerm->horizontalScrollBar()->maximum(), 0);
    QCOMPARE(t.mmoTerm->horizontalScrollBar()->value(), 0);
}

// With echo on, a typed character is both sent and shown, while a cursor key is only sent. Were
// the arrow echoed too, the cursor would go back onto x, y would replace it, and no "xy" would
// show.
void TestAnsiTerminalWindow::echoShowsTypedTextOnly() {
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    t.Echo1->trigger();
    press(t, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    press(t, Qt::Key_Left);
    press(t, Qt::Key_Y, Qt::NoModifier, QStringLiteral("y"));
    QCOMPARE(pty.read(5), QByteArray("x\x1b[Dy"));
    QVERIFY(lineWith(t, QStringLiteral("xy")).isValid()); // the arrow did not move the echo
}

void TestAnsiTerminalWindow::clipboardPastedAsTyped_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QByteArray>("sent");
    // Made the flags type explicitly, because a table cell must have exactly its column's type and
    // a bare Qt::ShiftModifier is the enum.
    const auto shiftInsert = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const auto ctrlShift = Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier);
    // Both line ends of the clipboard text, CR LF and a lone LF, go out as one CR. The designed
    // mode sends é as the single byte E9, the ANSI rows below as UTF-8.
    QTest::newRow("designed, Shift+Insert") << QByteArray() << int(Qt::Key_Insert) << shiftInsert << QByteArray("print(1)\rx=\xe9\r");
    QTest::newRow("designed, Ctrl+Shift+V") << QByteArray() << int(Qt::Key_V) << ctrlShift << QByteArray("print(1)\rx=\xe9\r");
    QTest::newRow("ANSI, Shift+Insert") << kAnsiOn << int(Qt::Key_Insert) << shiftInsert << QByteArray("print(1)\rx=\xc3\xa9\r");
    QTest::newRow("ANSI, Ctrl+Shift+V") << kAnsiOn << int(Qt::Key_V) << ctrlShift << QByteArray("print(1)\rx=\xc3\xa9\r");
}

void TestAnsiTerminalWindow::clipboardPastedAsTyped() {
    QFETCH(QByteArray, settings);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QByteArray, sent);
    PtyPair pty;
    Windows w({}, settings);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QGuiApplication::clipboard()->setText(QStringLiteral("print(1)\r\nx=é\n"));
    const QByteArray shownBefore = t.terminalText();
    press(t, key, mods);
    QCOMPARE(pty.read(sent.size()), sent);
    QCOMPARE(t.terminalText(), shownBefore); // sent, not inserted (no echo)
    // Ctrl+Shift+C copies what is selected.
    t.mmoTerm->selectAll();
    press(t, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("Binary transfer does.")));
    // The copy keys must not reach the board, neither as a letter nor as Ctrl+C's control
    // character.
    QCOMPARE(pty.readUntilQuiet(100), QByteArray());
}

void TestAnsiTerminalWindow::pasteWhileClosed() {
    // The designed text area pastes as an editor while the port is closed; the ANSI screen
    // is the board's and takes nothing.
    for (const QByteArray &settings : {QByteArray(), kAnsiOn}) {
        Windows w({}, settings);
        TfrmTerm &t = w.term();
        QVERIFY(w.showAndActivate());
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        press(t, Qt::Key_Insert, Qt::ShiftModifier);
        // Empty settings mean the designed mode, so isEmpty() is also the expected result.
        QCOMPARE(t.terminalText().contains("pasted"), settings.isEmpty());
    }
}

void TestAnsiTerminalWindow::clearScreen() {
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QVERIFY(pty.write("one\r\ntwo"));
    QTRY_VERIFY(lineWith(t, QStringLiteral("two")).isValid());
    t.Clearscreen1->trigger();
    // Both the history above the screen and the screen's own rows have to go.
    QVERIFY(!t.terminalText().contains("Binary transfer") && !t.terminalText().contains("two"));
    QVERIFY(pty.write("three"));
    // "two" had no line end, so "three" as the whole first line shows that the clear also took the
    // cursor home.
    QTRY_COMPARE(shownLines(t).first(), QStringLiteral("three"));
}

void TestAnsiTerminalWindow::hintOncePerConnection() {
    PtyPair pty;
    Windows w;
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QVERIFY(pty.write("\x1b[2Jclean\r\n")); // a screen clear is the designed display's own
    QTRY_VERIFY(t.terminalText().contains("clean"));
    QVERIFY(pty.write(">>> abc\b\x1b[K"));
    QTRY_VERIFY(t.terminalText().contains(kHint));
    QVERIFY(pty.write("\x1b[1;32mgreen\x1b[0m\r\n"));
    // Waiting for the text between the later sequences makes sure they were handled before the
    // hints are counted.
    QTRY_VERIFY(t.terminalText().contains("green"));
    QCOMPARE(t.terminalText().count(kHint), 1);
    const QList<QByteArray> lines = t.terminalText().split('\n');
    // The prompt before it was left unfinished, yet the hint has to begin a line of its own.
    QVERIFY(std::any_of(lines.begin(), lines.end(), [](const QByteArray &l) { return l.startsWith("[" + kHint); }));
    // A new connection says it again.
    t.spdConnect->click();
    // The click above closed the port, so this one opens it. The first hint stays in the text,
    // which makes the count 2.
    QVERIFY(openOn(w, pty));
    QVERIFY(pty.write("\x1b[0m"));
    QTRY_COMPARE(t.terminalText().count(kHint), 2);
}

void TestAnsiTerminalWindow::historyKeptAboveTheScreen() {
    PtyPair pty;
    Windows w({}, kAnsiOn);
    TfrmTerm &t = w.term();
    QVERIFY(w.showAndActivate());
    QVERIFY(openOn(w, pty));
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + QByteArray::number(i) + "\r\n";
    QVERIFY(pty.write(lines));
    // The last line written; once it shows, the ones before it have been handled too.
    QTRY_VERIFY(lineWith(t, QStringLiteral("line 299")).isValid());
    const QStringList shown = shownLines(t);
    for (int i = 0; i < 300; ++i)
        QVERIFY2(shown.contains(QStringLiteral("line %1").arg(i)), qPrintable(QString::number(i)));
    QVERIFY(shown.indexOf(QStringLiteral("line 0")) < shown.indexOf(QStringLiteral("line 299")));
    // `clear` on the board erases the screen and the saved lines.
    QVERIFY(pty.write("\x1b[H\x1b[2J\x1b[3Jafter"));
    // ESC [ H comes first because the erases leave the cursor where it is; "after" would otherwise
    // not start the top row.
    QTRY_COMPARE(shownLines(t).first(), QStringLiteral("after"));
    QVERIFY(!t.terminalText().contains("line "));
}

QTEST_MAIN(TestAnsiTerminalWindow)
#include "test_ansi_terminal_window.moc"
