// `showRxText`: the screen-clear sequences ESC [ 2 J and ESC [ 1 J, within a piece and split
// between pieces, and what happens to the other characters around an ESC.

#include <QTest>

#include "both_terminals.h"

using display::DisplayOptions;
using displaytest::compareBoth;
using displaytest::Routine;
using displaytest::show;

class TestScreenClear : public QObject {
    Q_OBJECT
private slots:
    void screenClear_data();
    void screenClear();
};

// Each row begins with the same three characters, so an expected text that starts with old shows
// that no clear took place.
void TestScreenClear::screenClear_data() {
    QTest::addColumn<bool>("showControlChars");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");
    // The terminal holds "old" before the first piece.
    QTest::newRow("ESC [ 2 J empties the terminal, the rest is shown")
        << false << QByteArrayList{"\x1b[2JHello"} << QByteArray("Hello");
    QTest::newRow("ESC [ 2 J and one character") << false << QByteArrayList{"\x1b[2J>"}
                                                 << QByteArray(">");
    QTest::newRow("ESC [ 1 J alone") << false << QByteArrayList{"\x1b[1J"} << QByteArray();
    // The clear takes the old text and also the ab that came before the sequence in the same
    // piece.
    QTest::newRow("text before the sequence goes with the rest")
        << false << QByteArrayList{"ab\x1b[2Jcd"} << QByteArray("cd");
    // The CR gains an LF under the default options, which is the sign that the rest passed through
    // the steps of showText and was not added raw.
    QTest::newRow("the rest goes through showText") << false << QByteArrayList{"\x1b[2Ja\rb"}
                                                    << QByteArray("a\r\nb");
    // When no clear is recognised just the ESC goes, and the characters after it are shown as
    // ordinary text.
    QTest::newRow("lower-case j is no clear") << false << QByteArrayList{"\x1b[2jx"}
                                              << QByteArray("old[2jx");
    QTest::newRow("ESC [ 3 J is no clear") << false << QByteArrayList{"\x1b[3J"}
                                           << QByteArray("old[3J");
    // The literal is in two parts because a hex escape takes in every hex digit that follows, and
    // b is one.
    QTest::newRow("a lone ESC is dropped") << false << QByteArrayList{"a\x1b" "b"}
                                           << QByteArray("oldab");
    QTest::newRow("an ESC at the end is dropped") << false << QByteArrayList{"a\x1b"}
                                                  << QByteArray("olda");
    QTest::newRow("a piece of only ESC shows nothing") << false << QByteArrayList{"\x1b"}
                                                       << QByteArray("old");
    QTest::newRow("a sequence cut short at the end of the piece")
        << false << QByteArrayList{"\x1b[2"} << QByteArray("old[2");
    // Nothing after the first ESC is searched again, so the second sequence reaches the text
    // whole, its ESC included, as codes are not shown here.
    QTest::newRow("only the first ESC acts")
        << false << QByteArrayList{"\x1b[2Jx\x1b[2Jy"} << QByteArray("x\x1b[2Jy");
    // The same piece with codes on: the second ESC gets as far as showText and becomes [1B].
    QTest::newRow("a later ESC is shown as a code")
        << true << QByteArrayList{"\x1b[2Jx\x1b[2Jy"} << QByteArray("x[1B][2Jy");
    // The first ESC is taken out before codes are made, so no [1B] appears even with codes on.
    QTest::newRow("the first ESC is dropped, not shown as a code")
        << true << QByteArrayList{"a\x1b" "b"} << QByteArray("oldab");
    // Nothing is remembered from one piece to the next: the ESC at the end of the first piece is
    // dropped, and the [2J that follows is plain text.
    QTest::newRow("split after ESC") << false << QByteArrayList{"ab\x1b", "[2Jcd"}
                                     << QByteArray("oldab[2Jcd");
    QTest::newRow("split after ESC [") << false << QByteArrayList{"\x1b[", "2J"}
                                       << QByteArray("old[2J");
    QTest::newRow("split before J") << false << QByteArrayList{"\x1b[2", "J"}
                                    << QByteArray("old[2J");
    // The first piece leaves old[2 on the terminal and the J would join it, but the whole sequence
    // in the second piece clears all of that, leaving z.
    QTest::newRow("a whole sequence in the next piece still clears")
        << false << QByteArrayList{"\x1b[2", "J\x1b[1Jz"} << QByteArray("z");
    QTest::newRow("clears in successive pieces")
        << false << QByteArrayList{"\x1b[2Jone", "\x1b[1Jtwo"} << QByteArray("two");
    // The clear counts before the backspaces do: they meet an empty terminal, and old must not
    // lose characters a second time.
    QTest::newRow("backspaces after a clear find nothing to replace")
        << false << QByteArrayList{"\x1b[2J\b\bx"} << QByteArray("x");
    // Without its ESC the piece is a BS and X, so the BS stands first and takes the d of old.
    QTest::newRow("a backspace before the ESC replaces old text")
        << false << QByteArrayList{"\b\x1bX"} << QByteArray("olX");
    // The BS becomes the first character once the ESC is gone, and again takes the d.
    QTest::newRow("a backspace right after the ESC too")
        << false << QByteArrayList{"\x1b\bq"} << QByteArray("olq");
}

void TestScreenClear::screenClear() {
    QFETCH(bool, showControlChars);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);
    DisplayOptions options;
    options.showControlChars = showControlChars;
    // Besides both texts this checks the display's own length, which has to drop to zero at a
    // clear and grow again with the rest.
    compareBoth(show(Routine::ShowRxText, "old", pieces, options), expected);
}

QTEST_APPLESS_MAIN(TestScreenClear)
#include "test_screen_clear.moc"
