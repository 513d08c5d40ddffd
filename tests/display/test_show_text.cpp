// `showText` step by step: control characters as codes, backspaces, the upload filter, Add LF
// and Add CR, the size limit. Each case runs on the reference terminal and through the edits.

#include <QTest>
#include <stdexcept>

#include "both_terminals.h"
#include "reference_terminal.h"
#include "terminal_display.h"
#include "text_rules.h"

using display::DisplayOptions;
using display::ReferenceTerminal;
using display::TerminalDisplay;
using display::TerminalEdit;
using displaytest::applyEdit;
using displaytest::compareBoth;
using displaytest::Routine;
using displaytest::show;

// Together the rows fix the order of the steps. The terminal is cut before the wait character is
// asked for; codes are made before backspaces act; backspaces act before the wait character is
// looked for; line ends are completed after that. Moving a step changes the expected text of some
// row.
class TestShowText : public QObject {
    Q_OBJECT
private slots:
    void controlCodes_data();
    void controlCodes();
    void backspaces_data();
    void backspaces();
    void lineEnds_data();
    void lineEnds();
    void uploadFilter_data();
    void uploadFilter();
    void unreadableWaitChar_data();
    void unreadableWaitChar();
    void sizeLimit_data();
    void sizeLimit();
};

void TestShowText::controlCodes_data() {
    QTest::addColumn<bool>("showControlChars");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("BEL") << true << QByteArray("\x07") << QByteArray("[07]");
    // CR and LF are control characters too, but they stay line ends and get no code.
    QTest::newRow("codes around a line end")
        << true << QByteArray("A\x01\r\n\x02") << QByteArray("A[01]\r\n[02]");
    // The length is given because a plain C string would end at the NUL and make an empty piece.
    QTest::newRow("NUL") << true << QByteArray("\0", 1) << QByteArray("[00]");
    QTest::newRow("VT, FF, SO, US") << true << QByteArray("\x0b\x0c\x0e\x1f")
                                    << QByteArray("[0B][0C][0E][1F]");
    QTest::newRow("ESC") << true << QByteArray("\x1b") << QByteArray("[1B]");
    // Bytes from 128 up get codes as well, in two upper-case hex digits: 200 is C8.
    QTest::newRow("128, 200 and 255") << true << QByteArray("\x80\xc8\xff")
                                      << QByteArray("[80][C8][FF]");
    // 127 lies just below the range that gets codes and is left as it is.
    QTest::newRow("127 and the printable codes stay") << true << QByteArray("\x7f ~a")
                                                      << QByteArray("\x7f ~a");
    QTest::newRow("TAB stays") << true << QByteArray("a\tb") << QByteArray("a\tb");
    // BS is no [08] even with codes on: it takes the b.
    QTest::newRow("BS still acts") << true << QByteArray("ab\b") << QByteArray("a");
    // The code is made first, so the BS finds four characters, [01], and takes the closing
    // bracket, not the byte received.
    QTest::newRow("a BS takes the last character of a code")
        << true << QByteArray("\x01\b") << QByteArray("[01");
    QTest::newRow("off: codes go in as they are")
        << false << QByteArray("\x01\x07\xc8") << QByteArray("\x01\x07\xc8");
}

void TestShowText::controlCodes() {
    QFETCH(bool, showControlChars);
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, expected);
    DisplayOptions options;
    options.showControlChars = showControlChars;
    compareBoth(show(Routine::ShowText, {}, {piece}, options), expected);
}

// A BS with a character before it in the piece takes that character. One with nothing before it
// takes the last character of the terminal.
void TestShowText::backspaces_data() {
    QTest::addColumn<QByteArray>("terminal");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");
    // The first BS takes the c from the terminal; the blank is then taken by the second BS, so
    // nothing is added.
    QTest::newRow("BS, blank, BS rubs out one character")
        << QByteArray("abc") << QByteArrayList{"\b \b"} << QByteArray("ab");
    QTest::newRow("two BS at the start replace two") << QByteArray("abc") << QByteArrayList{"\b\b"}
                                                     << QByteArray("a");
    QTest::newRow("a BS inside takes the character before it")
        << QByteArray() << QByteArrayList{"abc\bd"} << QByteArray("abd");
    QTest::newRow("BS at the start, then new text") << QByteArray("hello")
                                                    << QByteArrayList{"\b\b\bp!"}
                                                    << QByteArray("hep!");
    // The first BS takes the d of the piece. The second then has nothing before it, so it takes
    // the c of the terminal, and e follows ab.
    QTest::newRow("a BS left first after others cancel")
        << QByteArray("abc") << QByteArrayList{"d\b\be"} << QByteArray("abe");
    // Four backspaces meet two characters: the surplus is ignored, and the count to remove must
    // not go beyond the length.
    QTest::newRow("more BS than the terminal holds") << QByteArray("ab")
                                                     << QByteArrayList{"\b\b\b\bq"}
                                                     << QByteArray("q");
    QTest::newRow("BS on an empty terminal") << QByteArray() << QByteArrayList{"\bq"}
                                             << QByteArray("q");
    QTest::newRow("blank and BS, as at activation, change nothing")
        << QByteArray("abc") << QByteArrayList{" \b"} << QByteArray("abc");
    // The display has to carry its length from piece to piece: 2 after ab, then 1, then 0.
    QTest::newRow("each piece has its own start")
        << QByteArray() << QByteArrayList{"ab", "\b", "\b"} << QByteArray();
    // A line end is two characters in the terminal, so one BS leaves a lone CR. Add LF doesn't
    // complete it again, as it looks at the new piece and not at the terminal.
    QTest::newRow("one BS after a line end takes its LF")
        << QByteArray("x\r\n") << QByteArrayList{"\b"} << QByteArray("x\r");
    QTest::newRow("two BS take the whole line end")
        << QByteArray("x\r\n") << QByteArrayList{"\b\by"} << QByteArray("xy");
    // The CR is gone before line ends are completed, so no LF is added for it.
    QTest::newRow("a BS takes a CR before Add LF can complete it")
        << QByteArray() << QByteArrayList{"x\r\b"} << QByteArray("x");
}

void TestShowText::backspaces() {
    QFETCH(QByteArray, terminal);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);
    compareBoth(show(Routine::ShowText, terminal, pieces, DisplayOptions{}), expected);
}

void TestShowText::lineEnds_data() {
    QTest::addColumn<bool>("addLF");
    QTest::addColumn<bool>("addCR");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");
    const QByteArrayList crs{"x\ry\r"};
    const QByteArrayList lfs{"x\ny\n"};
    QTest::newRow("Add LF completes every CR") << true << false << crs << QByteArray("x\r\ny\r\n");
    // Add CR is on here, but it deals with LF and leaves a CR alone.
    QTest::newRow("without Add LF a CR stays alone") << false << true << crs << QByteArray("x\ry\r");
    QTest::newRow("Add CR completes every LF") << false << true << lfs << QByteArray("x\r\ny\r\n");
    QTest::newRow("without Add CR an LF stays alone") << true << false << lfs << QByteArray("x\ny\n");
    QTest::newRow("CR LF is left as it is") << true << true << QByteArrayList{"a\r\nb"}
                                            << QByteArray("a\r\nb");
    // The LF has no CR before it and gains one; the CR has no LF after it and gains one. In this
    // order they are no pair, so two line ends result.
    QTest::newRow("LF CR are two line ends") << true << true << QByteArrayList{"\n\r"}
                                             << QByteArray("\r\n\r\n");
    QTest::newRow("CR CR are two line ends") << true << true << QByteArrayList{"\r\r"}
                                             << QByteArray("\r\n\r\n");
    QTest::newRow("both off: as received") << false << false << QByteArrayList{"a\n\rb\r"}
                                           << QByteArray("a\n\rb\r");
    // Only the piece is looked at, never the terminal.
    const QByteArrayList split{"x\r", "\ny"};
    // The first piece ends as CR LF. The LF that opens the second piece has no CR before it there,
    // so it gains its own, and one line end received in two parts shows as two.
    QTest::newRow("a line end split between pieces, both on")
        << true << true << split << QByteArray("x\r\n\r\ny");
    QTest::newRow("a line end split between pieces, Add LF only")
        << true << false << split << QByteArray("x\r\n\ny");
    // The first piece keeps its lone CR, and the second opens with an LF that gains another, which
    // makes CR CR LF.
    QTest::newRow("a line end split between pieces, Add CR only")
        << false << true << split << QByteArray("x\r\r\ny");
    QTest::newRow("a line end split between pieces, both off")
        << false << false << split << QByteArray("x\r\ny");
    // The BS takes the LF and leaves a, CR, b; Add LF then completes the CR. Done the other way
    // round, the CR would stay alone.
    QTest::newRow("line ends are completed after backspaces")
        << true << true << QByteArrayList{"a\r\n\bb"} << QByteArray("a\r\nb");
}

void TestShowText::lineEnds() {
    QFETCH(bool, addLF);
    QFETCH(bool, addCR);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);
    DisplayOptions options;
    options.addLF = addLF;
    options.addCR = addCR;
    compareBoth(show(Routine::ShowText, {}, pieces, options), expected);
}

void TestShowText::uploadFilter_data() {
    QTest::addColumn<bool>("uploadActive");
    QTest::addColumn<int>("waitCode");
    QTest::addColumn<bool>("showControlChars");
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray before("abc");
    // The code 62 is the character >. The whole text goes, not just the part from that character
    // on.
    QTest::newRow("a text with the wait character is dropped")
        << true << 62 << false << QByteArray("ok>") << before;
    QTest::newRow("a text without it is shown")
        << true << 62 << false << QByteArray("ok\r") << QByteArray("abcok\r\n");
    QTest::newRow("no upload: shown") << false << 62 << false << QByteArray("ok>")
                                      << QByteArray("abcok>");
    QTest::newRow("the default code 6") << true << 6 << false << QByteArray("\x06") << before;
    // 318 is 256 more than 62, so its low 8 bits are 62 and > still matches.
    QTest::newRow("the low 8 bits of a larger code")
        << true << 62 + 256 << false << QByteArray(">") << before;
    // The code is -194; adding 256 gives 62, so it matches in the same way.
    QTest::newRow("the low 8 bits of a negative code")
        << true << 62 - 256 << false << QByteArray(">") << before;
    // The two leading backspaces would take bc, but a dropped text must leave the terminal as it
    // was.
    QTest::newRow("a dropped text replaces nothing")
        << true << 62 << false << QByteArray("\b\b>") << before;
    // The BS removes the > before the filter looks, so ok is shown although the wait character was
    // received.
    QTest::newRow("a wait character taken by a backspace no longer counts")
        << true << 62 << false << QByteArray(">\bok") << QByteArray("abcok");
    // Byte 6 has become the four characters [06] before the filter looks, and none of them has
    // code 6.
    QTest::newRow("a wait character shown as a code no longer counts")
        << true << 6 << true << QByteArray("\x06") << QByteArray("abc[06]");
    // Code 10 is LF. The piece holds none when the filter looks; the one in the expected text is
    // added afterwards.
    QTest::newRow("looked for before Add LF")
        << true << 10 << false << QByteArray("x\r") << QByteArray("abcx\r\n");
    // Code 13 is the CR itself, which is already in the piece, so this text is dropped where the
    // one above is shown.
    QTest::newRow("a CR as the wait character")
        << true << 13 << false << QByteArray("x\r") << before;
}

void TestShowText::uploadFilter() {
    QFETCH(bool, uploadActive);
    QFETCH(int, waitCode);
    QFETCH(bool, showControlChars);
    QFETCH(QByteArray, piece);
    QFETCH(QByteArray, expected);
    DisplayOptions options;
    options.textUploadActive = uploadActive;
    options.waitCharCode = [waitCode] { return waitCode; };
    options.showControlChars = showControlChars;
    compareBoth(show(Routine::ShowText, "abc", {piece}, options), expected);
}

void TestShowText::unreadableWaitChar_data() {
    QTest::addColumn<bool>("uploadActive");
    QTest::addColumn<QByteArray>("expectedTail");
    // Asked only during an upload, after the size limit, so the cut is made all the same.
    QTest::newRow("during an upload: the cut is made, the text abandoned")
        << true << QByteArray();
    QTest::newRow("no upload: never asked") << false << QByteArray("new");
}

void TestShowText::unreadableWaitChar() {
    QFETCH(bool, uploadActive);
    QFETCH(QByteArray, expectedTail);
    // 72000 is above the limit of 64000, so a cut is due before the text is added.
    const QByteArray terminal = QByteArray("line\r\n").repeated(12000); // 72000 characters
    DisplayOptions options;
    options.textUploadActive = uploadActive;
    // The return type is written out because a body that just throws would otherwise make this a
    // function returning void.
    options.waitCharCode = []() -> int { throw std::runtime_error("'x' is not a valid integer value"); };
    ReferenceTerminal reference(terminal);
    // The selected characters lie in the part that is cut away; afterwards the caret must stand at
    // the end with nothing selected.
    reference.select(0, 4);
    TerminalDisplay display(terminal.size());
    bool referenceFailed = false;
    bool displayFailed = false;
    // Each call has its own try, so a throw from the reference terminal doesn't keep the display
    // from running.
    try {
        reference.showText("new", options);
    } catch (const std::runtime_error &) {
        referenceFailed = true;
    }
    try {
        display.showText("new", options);
    } catch (const std::runtime_error &) {
        displayFailed = true;
    }
    QCOMPARE(referenceFailed, uploadActive);
    QCOMPARE(displayFailed, uploadActive);
    // The edit is taken after the throw as well: what was done before it, the cut and the move of
    // the caret, must still reach the window.
    const TerminalEdit edit = display.takeEdit();
    QByteArray view = terminal;
    applyEdit(view, edit);
    // During an upload the tail is empty and just the kept text remains; without one, new follows
    // it.
    const QByteArray expected = terminal.right(display::kKeptSize) + expectedTail;
    QCOMPARE(reference.text(), expected);
    QCOMPARE(view, expected);
    QCOMPARE(reference.selectionStart(), expected.size());
    QCOMPARE(reference.selectionLength(), 0);
    QVERIFY(edit.caretToEnd);
}

void TestShowText::sizeLimit_data() {
    QTest::addColumn<QByteArray>("terminal");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArray>("expected");
    // Four characters 16000 times make exactly 64000, the largest size that is not cut; the c
    // added below makes it 64001.
    const QByteArray full = QByteArray("ab\r\n").repeated(16000); // exactly 64000
    const QByteArray over = full + "c";
    const QByteArray kept = over.right(16384);
    QTest::newRow("64000 characters are not cut") << full << QByteArrayList{"x"} << full + "x";
    QTest::newRow("64001 are cut to the last 16384 before the text is added")
        << over << QByteArrayList{"x"} << kept + "x";
    // 21334 lines of three characters: 64002 with CR LF as two, 42668 with a line end as one.
    // 16384 is 1 + 3 * 5461, so the cut falls between a CR and its LF.
    QTest::newRow("line ends count as two; a cut through one keeps its LF")
        << QByteArray("a\r\n").repeated(21334) << QByteArrayList{"x"}
        << "\n" + QByteArray("a\r\n").repeated(5461) + "x";
    const QByteArray big(70000, 'y');
    // The 70000 new characters exceed the limit by themselves, yet only the old text is cut, to
    // 16384, before they are added.
    QTest::newRow("the new text itself is never cut") << over << QByteArrayList{big} << kept + big;
    // The terminal holds 63999 characters when it is looked at, so nothing is cut and it grows to
    // 68999.
    QTest::newRow("the limit is looked at before adding, so the terminal may pass it")
        << full.chopped(1) << QByteArrayList{QByteArray(5000, 'z')}
        << full.chopped(1) + QByteArray(5000, 'z');
    // The second piece finds 68999 characters, so they are cut to the last 16384 and the
    // exclamation mark is added to those.
    QTest::newRow("the next text cuts what passed the limit")
        << full.chopped(1) << QByteArrayList{QByteArray(5000, 'z'), "!"}
        << (full.chopped(1) + QByteArray(5000, 'z')).right(16384) + "!";
    // Both cuts belong to one edit: the front goes down to 16384 characters, then two go from the
    // end and q is added, which leaves 16383.
    QTest::newRow("backspaces after a cut replace the end of the kept text")
        << over << QByteArrayList{"\b\bq"} << kept.chopped(2) + "q";
    // The limit comes before the filter, so the terminal is cut even though the text itself is
    // dropped.
    QTest::newRow("a dropped upload reply still cuts") << over << QByteArrayList{">"} << kept;
}

void TestShowText::sizeLimit() {
    QFETCH(QByteArray, terminal);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArray, expected);
    DisplayOptions options; // an upload waiting for ">", which only the last row sends
    options.textUploadActive = true;
    options.waitCharCode = [] { return '>'; };
    // The length check in compareBoth matters here: if the display missed a cut in its own count,
    // the next piece would be measured against the wrong size.
    compareBoth(show(Routine::ShowText, terminal, pieces, options), expected);
}

QTEST_APPLESS_MAIN(TestShowText)
#include "test_show_text.moc"
