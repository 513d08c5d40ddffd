// Where the caret ends and what becomes of the user's selection: every display puts the
// caret at the end with nothing selected and never replaces what the user selected.

#include <QTest>

#include "both_terminals.h"

using display::DisplayOptions;
using displaytest::Routine;
using displaytest::Selection;
using displaytest::show;

class TestCaretAndSelection : public QObject {
    Q_OBJECT
private slots:
    void caret_data();
    void caret();
};

void TestCaretAndSelection::caret_data() {
    // The first two columns are the selection made before the piece; selectionStart and
    // selectionLength are what the reference terminal must have after it. With length 0 the start
    // is simply the caret.
    QTest::addColumn<int>("userStart");
    QTest::addColumn<int>("userLength");
    QTest::addColumn<bool>("uploadActive"); // waiting for ">"
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<bool>("caretToEnd");
    // The terminal holds "hello" before the piece.
    QTest::newRow("text goes to the end, not into the selection")
        << 1 << 2 << false << QByteArray("X") << QByteArray("helloX") << 6 << 0 << true;
    QTest::newRow("an empty text moves the caret to the end")
        << 0 << 0 << false << QByteArray() << QByteArray("hello") << 5 << 0 << true;
    // The BS takes the blank in front of it within the piece, so nothing is left to add or remove.
    // The three selected characters stay in the text but are no longer selected.
    QTest::newRow("blank and BS only move the caret to the end")
        << 1 << 3 << false << QByteArray(" \b") << QByteArray("hello") << 5 << 0 << true;
    // The two leading backspaces take the last two characters of hello, not the selected first
    // two: hel and X make four characters, so the caret stands at 4.
    QTest::newRow("backspaces replace the end, not the selection")
        << 0 << 2 << false << QByteArray("\b\bX") << QByteArray("helX") << 4 << 0 << true;
    QTest::newRow("a dropped upload reply still moves the caret")
        << 1 << 2 << true << QByteArray("ok>") << QByteArray("hello") << 5 << 0 << true;
    // The characters that backspaces would have replaced are not left selected.
    QTest::newRow("a dropped reply after backspaces leaves nothing selected")
        << 1 << 2 << true << QByteArray("\b\bok>") << QByteArray("hello") << 5 << 0 << true;
    // Compare the empty text above, which does move the caret. Once the ESC is taken out nothing
    // remains to show, and the selection of two characters from 1 must survive.
    QTest::newRow("a piece of only ESC leaves caret and selection")
        << 1 << 2 << false << QByteArray("\x1b") << QByteArray("hello") << 1 << 2 << false;
    // In the emptied terminal start and end are both 0, so the position can't tell them apart; the
    // false caretToEnd is what shows that no edit asked for the move.
    QTest::newRow("a clear alone leaves the caret at the start")
        << 1 << 2 << false << QByteArray("\x1b[2J") << QByteArray() << 0 << 0 << false;
    QTest::newRow("a clear and text: the caret after the text")
        << 1 << 2 << false << QByteArray("\x1b[2Jab") << QByteArray("ab") << 2 << 0 << true;
}

void TestCaretAndSelection::caret() {
    QFETCH(int, userStart);
    QFETCH(int, userLength);
    QFETCH(bool, uploadActive);
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, expected);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(bool, caretToEnd);
    DisplayOptions options;
    options.textUploadActive = uploadActive;
    // The character is turned into its code, 62, which is what the option hands over.
    options.waitCharCode = [] { return '>'; };
    const auto shown =
        show(Routine::ShowRxText, "hello", {piece}, options, Selection{userStart, userLength});
    // The texts are compared here and not through compareBoth, so the display's length is not part
    // of this test.
    QCOMPARE(shown.reference, expected);
    QCOMPARE(shown.edited, expected);
    // The table holds int and Shown holds qsizetype; the casts give both sides of the comparison
    // one type.
    QCOMPARE(shown.selectionStart, qsizetype(selectionStart));
    QCOMPARE(shown.selectionLength, qsizetype(selectionLength));
    QCOMPARE(shown.caretToEnd, caretToEnd);
}

QTEST_APPLESS_MAIN(TestCaretAndSelection)
#include "test_caret_and_selection.moc"
