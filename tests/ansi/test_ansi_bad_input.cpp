// Input no board should send, and some that broken ones do: no crash, no hang, the screen
// stays within its bounds, and what waits inside stays small.

#include <QRandomGenerator>
#include <QTest>

#include "ansi_terminal.h"
#include "terminal_rows.h"

namespace {

constexpr int kRows = 8;
constexpr int kColumns = 30;

// The screen keeps its shape whatever came: the cursor inside, every line's runs covering
// exactly its text with one run for each change of style, no line longer than its cells can
// hold (a cell holds at most six characters, each at most two QChars).
void verifyShape(const ansi::AnsiTerminal &terminal) {
    QVERIFY(terminal.cursorRow() >= 0 && terminal.cursorRow() < terminal.rows());
    QVERIFY(terminal.cursorColumn() >= 0 && terminal.cursorColumn() < terminal.columns());
    for (int row = 0; row < terminal.rows(); ++row) {
        const ansi::ScreenLine line = terminal.line(row);
        QVERIFY(line.text.size() <= terminal.columns() * 12);
        qsizetype covered = 0;
        for (qsizetype i = 0; i < line.runs.size(); ++i) {
            QVERIFY(line.runs[i].length > 0);
            QVERIFY(i == 0 || !(line.runs[i].style == line.runs[i - 1].style));
            covered += line.runs[i].length;
        }
        QCOMPARE(covered, line.text.size());
    }
}

QByteArray repeated(const char *unit, int count) {
    return QByteArray(unit).repeated(count);
}

} // namespace

class TestAnsiBadInput : public QObject {
    Q_OBJECT
private slots:
    void randomBytes_data();
    void randomBytes();
    void endlessParameterDigits();
    void endlessParameterList();
    void hugeCursorPosition();
    void hugeCounts_data();
    void hugeCounts();
    void repeatWithNothingToRepeat_data();
    void repeatWithNothingToRepeat();
    void colourNumbersWithSubParameters_data();
    void colourNumbersWithSubParameters();
    void parametersAfterStrayBytes_data();
    void parametersAfterStrayBytes();
    void upsideDownScrollRegion();
    void endlessStrings_data();
    void endlessStrings();
};

void TestAnsiBadInput::randomBytes_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("escapeRich"); // many ESC [ and digits, so that sequences form
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QTest::addRow("seed %u", seed) << seed << false;
        QTest::addRow("seed %u, escape rich", seed) << seed << true;
    }
}

void TestAnsiBadInput::randomBytes() {
    QFETCH(quint32, seed);
    QFETCH(bool, escapeRich);
    static const char kRich[] = "\x1b[;0123456789?HJKmrhlABCDsu@PLM\r\n\x08\xc3\xa9\xe4";
    QRandomGenerator random(seed);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.setHistoryLimit(2000);
    for (int piece = 0; piece < 400; ++piece) {
        QByteArray bytes(1 + random.bounded(600), Qt::Uninitialized);
        for (char &byte : bytes)
            byte = escapeRich ? kRich[random.bounded(int(sizeof kRich - 1))] : char(random.bounded(256));
        terminal.write(bytes);
        if (random.bounded(40) == 0)
            terminal.resize(1 + random.bounded(40), 1 + random.bounded(120));
        if (random.bounded(10) == 0) {
            qsizetype characters = 0;
            for (const ansi::ScreenLine &line : terminal.takeScrolledOff())
                characters += line.text.size() + 1;
            QVERIFY(characters <= 2000);
        }
        (void)terminal.takeOutput();
        if (terminal.cursorRow() >= terminal.rows() || terminal.cursorColumn() >= terminal.columns())
            QFAIL(qPrintable(QStringLiteral("cursor outside the screen after piece %1").arg(piece)));
    }
    verifyShape(terminal);
    // It still works as a terminal afterwards.
    terminal.clear();
    terminal.write("\x18\x1b\\\x1b[0m\x1b[Hok");
    QCOMPARE(terminal.line(0).text, QStringLiteral("ok"));
}

void TestAnsiBadInput::endlessParameterDigits() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("\x1b[" + QByteArray(100000, '7'));
    terminal.write(";" + QByteArray(100000, '0') + "5Hx");
    QCOMPARE(terminal.cursorRow(), kRows - 1); // the row is as large as a number gets
    QCOMPARE(terminal.line(kRows - 1).text, QStringLiteral("    x"));
    verifyShape(terminal);
}

void TestAnsiBadInput::endlessParameterList() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("\x1b[" + repeated("1;", 100000) + "31mx");
    terminal.write("\x1b[" + repeated(";", 100000) + "Hy");
    QCOMPARE(terminal.line(0).text, QStringLiteral("y"));
    verifyShape(terminal);
}

void TestAnsiBadInput::hugeCursorPosition() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("\x1b[999999999;999999999Hx");
    QCOMPARE(terminal.line(kRows - 1).text, QString(kColumns - 1, ' ') + 'x');
    terminal.write("\x1b[4294967296;1H\x1b[6n");
    QCOMPARE(terminal.takeOutput(), QByteArray("\x1b[8;1R"));
    verifyShape(terminal);
}

void TestAnsiBadInput::hugeCounts_data() {
    QTest::addColumn<QByteArray>("sequence");
    for (const char *final : {"A", "B", "C", "D", "E", "F", "G", "I", "Z", "@", "P", "L", "M", "X", "S", "T", "b", "d"})
        QTest::newRow(final) << "\x1b[999999999" + QByteArray(final);
}

void TestAnsiBadInput::hugeCounts() {
    QFETCH(QByteArray, sequence);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("a\r\nb\x1b[4;4H" + sequence + "x");
    verifyShape(terminal);
    QVERIFY(terminal.takeScrolledOff().size() <= std::size_t(kRows));
}

void TestAnsiBadInput::repeatWithNothingToRepeat_data() {
    // libvterm 0.1.4 would loop for ever on the first three (found by the fuzz target); the
    // repeat is not done at all.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("nothing printed yet") << QByteArray("\x1b[3b") << QString();
    QTest::newRow("after a reset") << QByteArray("a\x1b" "c\x1b[3b") << QString();
    QTest::newRow("after a character of no width") << QByteArray("a\xcc\x81\x1b[3b") << QStringLiteral("a\u0301");
    QTest::newRow("after an escape sequence") << QByteArray("\x1bM\x1b[3b") << QString();
    QTest::newRow("after printable ASCII") << QByteArray("a\x1b[3b") << QStringLiteral("a");
}

void TestAnsiBadInput::repeatWithNothingToRepeat() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write(bytes);
    verifyShape(terminal);
    const int row = terminal.cursorRow();
    QCOMPARE(terminal.line(row).text, shown);
    terminal.clear();
    terminal.write("\x1b[2b");
    QCOMPARE(terminal.line(0).text, QString());
}

void TestAnsiBadInput::colourNumbersWithSubParameters_data() {
    // After 38 or 48 the colour's numbers are read as numbers only when they are plain ones.
    QTest::addColumn<QByteArray>("sequence");
    QTest::newRow("38;5 and colons") << QByteArray("\x1b[38;5::::::241m"); // found by the fuzz target
    QTest::newRow("48;2 and colons, huge") << QByteArray("\x1b[48;2:999999999:999999999:1m");
    QTest::newRow("38, then colons only") << QByteArray("\x1b[38;:::;1m");
}

void TestAnsiBadInput::colourNumbersWithSubParameters() {
    QFETCH(QByteArray, sequence);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write(sequence + "x");
    verifyShape(terminal);
    QCOMPARE(terminal.line(0).text, QStringLiteral("x"));
}

void TestAnsiBadInput::parametersAfterStrayBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Places where libvterm might see a CSI sequence begin that the rewriter in front of it
    // does not: each must still keep its parameters within bounds.
    const QByteArray many = QByteArray(":").repeated(40) + "m";
    QTest::newRow("ESC, a byte past ASCII, [") << "\x1b\xff[" + many; // found by the fuzz target
    QTest::newRow("ESC, a control, [") << "\x1b\n[" + many;
    QTest::newRow("ESC, DEL, [") << "\x1b\x7f[" + many;
    QTest::newRow("a byte past ASCII in the parameters") << "\x1b[1\xc3" + many;
    QTest::newRow("inside an OSC string") << "\x1b]0;\x1b[" + many;
    QTest::newRow("inside a DCS string") << "\x1bP\x1b[" + many;
    QTest::newRow("DCS parameters") << "\x1bP" + QByteArray(";").repeated(40) + "q\x1b\\";
    // libvterm begins a CSI sequence at a [ after intermediate bytes too (found by the fuzz
    // target: ESC ) [ and 17 parameters crashed it).
    QTest::newRow("ESC (, [") << "\x1b([" + many;
    QTest::newRow("ESC ), [, a control inside") << "\x1b)[:::::\x04" + QByteArray(":").repeated(12) + "\x04";
    QTest::newRow("ESC ) %, [") << "\x1b)%[" + many;
    QTest::newRow("ESC #, [") << "\x1b#[" + QByteArray(";").repeated(40) + "m";
    QTest::newRow("ESC SP, [") << "\x1b [" + many;
    QTest::newRow("ESC, ESC, a byte past ASCII, [") << "\x1b\x1b\xf6[" + many;
    QTest::newRow("ESC (, ESC, a byte past ASCII, [") << "\x1b(\x1b\xf6[" + many;
}

void TestAnsiBadInput::parametersAfterStrayBytes() {
    QFETCH(QByteArray, bytes);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write(bytes + "x");
    verifyShape(terminal);
}

void TestAnsiBadInput::upsideDownScrollRegion() {
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("\x1b[6;2r\x1b[99;99r\x1b[0;0r");
    terminal.write(QByteArray("x\r\n").repeated(kRows + 2));
    QCOMPARE(terminal.takeScrolledOff().size(), std::size_t(3)); // the whole screen scrolled
    verifyShape(terminal);
}

void TestAnsiBadInput::endlessStrings_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("end");
    QTest::newRow("OSC") << QByteArray("\x1b]0;") << QByteArray("\a");
    QTest::newRow("DCS") << QByteArray("\x1bP") << QByteArray("\x1b\\");
    QTest::newRow("APC") << QByteArray("\x1b_") << QByteArray("\x1b\\");
}

void TestAnsiBadInput::endlessStrings() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, end);
    ansi::AnsiTerminal terminal(kRows, kColumns);
    terminal.write("a" + start);
    const QByteArray filler = repeated("title text ", 1000);
    for (int i = 0; i < 400; ++i) // 4 MiB of string, none of it shown
        terminal.write(filler);
    terminal.write(end + "b");
    QCOMPARE(terminal.line(0).text, QStringLiteral("ab"));
}

QTEST_APPLESS_MAIN(TestAnsiBadInput)
#include "test_ansi_bad_input.moc"
