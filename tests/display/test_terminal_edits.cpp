// The edits the window applies: their shape for typical pieces and batches, and random
// streams whose edits, applied after every piece or after batches of pieces, give exactly the
// reference terminal's text and caret.

#include <QRandomGenerator>
#include <QTest>

#include "both_terminals.h"
#include "reference_terminal.h"
#include "terminal_display.h"

using display::DisplayOptions;
using display::ReferenceTerminal;
using display::TerminalDisplay;
using display::TerminalEdit;
using displaytest::applyEdit;

namespace {

// Sizes run from 0 up: 70 in 100 pieces stay below 40 bytes, 25 below 2000 and 5 below 30000.
// Empty pieces therefore occur, and a stream also gets pieces long enough to bring on the size
// limit.
QByteArray randomPiece(QRandomGenerator &random) {
    // These are drawn one byte at a time, so a complete ESC [ 2 J rarely forms by chance; the
    // insertion further down supplies whole ones, while this set yields broken and partial ones.
    static const QByteArray kSpecial("\r\n\b\x1b[21J>\x01\x06\x7f\xc8\t");
    const int kind = random.bounded(100);
    const int size = kind < 70 ? random.bounded(40) : kind < 95 ? random.bounded(2000)
                                                                : random.bounded(30000);
    QByteArray piece(size, '\0');
    for (char &c : piece)
        c = random.bounded(100) < 85 ? char('a' + random.bounded(26))
                                     : kSpecial[random.bounded(int(kSpecial.size()))];
    if (random.bounded(8) == 0) // rubbing out what earlier pieces left
        piece.prepend(QByteArray(random.bounded(1, 40), '\b'));
    // The + 1 allows a position behind the last byte and keeps the bound above zero when the piece
    // is empty.
    if (random.bounded(100) == 0)
        piece.insert(random.bounded(int(piece.size()) + 1), random.bounded(2) ? "\x1b[2J" : "\x1b[1J");
    return piece;
}

// Drawn anew for each piece, so the options change in the middle of a stream and of a batch.
DisplayOptions randomOptions(QRandomGenerator &random) {
    // All but the last also occur in kSpecial, so the awaited character does turn up in the
    // stream. The last, 62 + 256 = 318, equals no single byte.
    static const int kWaitCodes[] = {'>', 6, 13, 10, 8, 27, '[', '>' + 256};
    DisplayOptions options;
    options.showControlChars = random.bounded(10) < 3;
    options.addLF = random.bounded(2);
    options.addCR = random.bounded(2);
    options.textUploadActive = random.bounded(10) < 2;
    const int code = kWaitCodes[random.bounded(8)];
    // The lambda is called after this function has returned, so it must hold its own copy of the
    // code.
    options.waitCharCode = [code] { return code; };
    return options;
}

} // namespace

class TestTerminalEdits : public QObject {
    Q_OBJECT
private slots:
    void editShape_data();
    void editShape();
    void randomStreams_data();
    void randomStreams();
};

void TestTerminalEdits::editShape_data() {
    QTest::addColumn<int>("length"); // of the text area when the pieces come
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<bool>("clear");
    QTest::addColumn<int>("removeFront");
    QTest::addColumn<int>("removeBack");
    QTest::addColumn<QByteArray>("append");
    QTest::addColumn<bool>("caretToEnd");
    QTest::newRow("a text is one append") << 5 << QByteArrayList{"ab\r"} << false << 0 << 0
                                          << QByteArray("ab\r\n") << true;
    QTest::newRow("pieces in one batch are one append")
        << 5 << QByteArrayList{"ab", "cd"} << false << 0 << 0 << QByteArray("abcd") << true;
    // Both backspaces reach text already shown: 5 - 2 + 1 leaves a length of 4.
    QTest::newRow("backspaces into the text area delete before its end")
        << 5 << QByteArrayList{"\b\bX"} << false << 0 << 2 << QByteArray("X") << true;
    // "abc" loses two characters and gains X. The text area has not received them yet, so
    // removeBack stays 0.
    QTest::newRow("backspaces into the batch take back what it adds")
        << 5 << QByteArrayList{"abc", "\b\bX"} << false << 0 << 0 << QByteArray("aX") << true;
    // Two of the three backspaces use up "ab"; just the third counts against the text area.
    QTest::newRow("backspaces through the batch into the text area")
        << 5 << QByteArrayList{"ab", "\b\b\bX"} << false << 0 << 1 << QByteArray("X") << true;
    QTest::newRow("a screen clear drops the batch before it")
        << 5 << QByteArrayList{"abc", "\x1b[2Jd"} << true << 0 << 0 << QByteArray("d") << true;
    // The cut keeps the last 16384 characters and the new piece comes on top, so 47617 go and the
    // length ends at 16385.
    QTest::newRow("the size limit deletes at the start")
        << 64001 << QByteArrayList{"x"} << false << 64001 - 16384 << 0 << QByteArray("x") << true;
    // The 16384 characters kept all come from the batch, so nothing of the old 10 remains and a
    // clear takes the place of removeFront.
    QTest::newRow("a cut into the batch's own text clears the text area")
        << 10 << QByteArrayList{QByteArray(70000, 'a'), "b"} << true << 0 << 0
        << QByteArray(16384, 'a') + "b" << true;
    QTest::newRow("a piece of only ESC changes nothing")
        << 5 << QByteArrayList{"\x1b"} << false << 0 << 0 << QByteArray() << false;
}

void TestTerminalEdits::editShape() {
    QFETCH(int, length);
    QFETCH(QByteArrayList, pieces);
    TerminalDisplay display(length);
    for (const QByteArray &piece : pieces)
        display.showRxText(piece, DisplayOptions{});
    // Read before the edit is taken, to show below that taking it leaves the length alone: the
    // length already counts the pending edit.
    const qsizetype lengthAfter = display.length();
    const TerminalEdit edit = display.takeEdit();
    QTEST(edit.clear, "clear");
    // QTEST fetches the column by the type of its first argument, so the count must be cast to the
    // column's int.
    QTEST(int(edit.removeFront), "removeFront");
    QTEST(int(edit.removeBack), "removeBack");
    QTEST(edit.append, "append");
    QTEST(edit.caretToEnd, "caretToEnd");
    QCOMPARE(display.length(), lengthAfter);
    // Taking the edit also resets it; a second take without new pieces must have nothing to apply,
    // or the window would apply text twice.
    const TerminalEdit nothing = display.takeEdit();
    QVERIFY(!nothing.clear && !nothing.caretToEnd && nothing.append.isEmpty());
    QCOMPARE(nothing.removeFront + nothing.removeBack, 0);
}

void TestTerminalEdits::randomStreams_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("batch"); // the most pieces between two takes
    // Fixed seeds make a failing stream repeatable. A batch of 1 always takes the edit after a
    // single piece.
    for (const quint32 seed : {1u, 2u, 3u}) {
        QTest::addRow("seed %u, an edit after every piece", seed) << seed << 1;
        QTest::addRow("seed %u, batches of up to 10 pieces", seed) << seed << 10;
        QTest::addRow("seed %u, batches of up to 300 pieces", seed) << seed << 300;
    }
}

// Three parties start from the same text: the reference holds text and selection, the display is
// given just a length, and view stands for the text area, changed by edits alone. After each batch
// view must equal the reference.
void TestTerminalEdits::randomStreams() {
    QFETCH(quint32, seed);
    QFETCH(int, batch);
    QRandomGenerator random(seed);
    ReferenceTerminal reference("Version 0.32\r\n");
    TerminalDisplay display(reference.text().size());
    QByteArray view = reference.text();
    // The inner loop does the counting down; it handles at least one piece per round, so this loop
    // ends.
    for (int piecesLeft = 600; piecesLeft > 0;) {
        // Between batches the user may select or edit the text area, as the window allows.
        const int action = random.bounded(10);
        if (action == 0) {
            const qsizetype at = random.bounded(int(view.size()) + 1);
            // No edit is pending here, as the last round took it. The reference is rebuilt from
            // the changed text and the display is told the new length; without that its later
            // removals would be counted from the wrong end.
            view.insert(at, "typed");
            reference = ReferenceTerminal(view);
            display.setLength(view.size());
        } else if (action == 1) {
            const qsizetype start = random.bounded(int(view.size()) + 1);
            reference.select(start, random.bounded(int(view.size() - start) + 1));
        }
        // Noted after the user's action and before the pieces, for the case below in which the
        // edit must leave the selection as it was.
        const qsizetype userStart = reference.selectionStart();
        const qsizetype userLength = reference.selectionLength();

        for (int n = random.bounded(batch) + 1; n > 0 && piecesLeft > 0; --n, --piecesLeft) {
            const QByteArray piece = randomPiece(random);
            const DisplayOptions options = randomOptions(random);
            reference.showRxText(piece, options);
            display.showRxText(piece, options);
        }
        QCOMPARE(display.length(), reference.text().size());
        const TerminalEdit edit = display.takeEdit();
        applyEdit(view, edit);
        QCOMPARE(view, reference.text());
        // An edit moves the caret to the end, or clears and leaves it at 0, or does not touch the
        // selection at all.
        if (edit.caretToEnd) {
            QCOMPARE(reference.selectionStart(), view.size());
            QCOMPARE(reference.selectionLength(), 0);
        } else if (edit.clear) {
            QCOMPARE(reference.selectionStart(), 0);
            QCOMPARE(reference.selectionLength(), 0);
        } else {
            QCOMPARE(reference.selectionStart(), userStart);
            QCOMPARE(reference.selectionLength(), userLength);
        }
    }
}

QTEST_APPLESS_MAIN(TestTerminalEdits)
#include "test_terminal_edits.moc"
