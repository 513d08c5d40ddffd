// The main window paints received text in batches; whatever the batching, the text area must
// hold exactly what the display rules give for each piece in turn, and show it as its shown
// form (line ends as breaks, control characters as pictures).

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>

#include "text_transfer_dialog.h"
#include "nerva_com.h"
#include "reference_terminal.h"
#include "terminal_document.h"
#include "terminal_view.h"
#include "window_fixture.h"

namespace {
// Joins 1 to 11 random parts, since the upper bound of bounded() is exclusive. Each piece depends
// on the draws before it, so adding a part or a draw changes what every seed produces.
QByteArray randomPiece(QRandomGenerator &rng) {
    // The clear sequences are listed whole and also as a lone escape and "[2J", so one can arrive
    // split across two pieces. The zero byte is built by count because a "\0" literal would
    // convert to an empty array.
    static const QByteArrayList parts{"ok",  "\r\n", "\r",   "\n",      "\b",    "\b \b", "\x1b[2J", "\x1b[1J",
                                      "\x1b", "[2J", "\t",   QByteArray(1, '\0'), "\x07", "\xC8", "word ", ">"};
    QByteArray piece;
    const int n = int(rng.bounded(1, 12));
    for (int i = 0; i < n; ++i)
        piece += parts.at(int(rng.bounded(qsizetype(parts.size()))));
    if (rng.bounded(20) == 0)
        piece += QByteArray(int(rng.bounded(2000, 30000)), 'x'); // pushes the size limit
    return piece;
}
} // namespace

class TestTerminalPainting : public QObject {
    Q_OBJECT
private slots:
    void batchesEqualPieceByPiece_data();
    void batchesEqualPieceByPiece();
    void shownForm_data();
    void shownForm();
};

void TestTerminalPainting::batchesEqualPieceByPiece_data() {
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("controlCodes");
    QTest::addColumn<bool>("lineEnds");
    // The u suffix matters: the value's type must match the quint32 column exactly.
    QTest::newRow("plain") << 1u << false << true;
    QTest::newRow("control codes") << 2u << true << true;
    QTest::newRow("no line-end conversion") << 3u << false << false;
}

void TestTerminalPainting::batchesEqualPieceByPiece() {
    QFETCH(quint32, seed);
    QFETCH(bool, controlCodes);
    QFETCH(bool, lineEnds);
    windowtest::Windows w;
    TfrmTerm &t = w.term();
    if (controlCodes)
        t.mnuCtrl->trigger();
    w.transfer().chkAddLF->setChecked(lineEnds);
    w.transfer().chkAddCR->setChecked(lineEnds);

    // These options have to mirror the switches set in the window above, or the reference would
    // follow other rules than the terminal.
    display::DisplayOptions options;
    options.showControlChars = controlCodes;
    options.addLF = options.addCR = lineEnds;
    // Starting from the window's present text makes whatever it already holds count on both sides.
    display::ReferenceTerminal reference(t.terminalText());
    QRandomGenerator rng(seed);
    for (int round = 0; round < 400; ++round) {
        const QByteArray piece = randomPiece(rng);
        t.showRxText(piece);
        reference.showRxText(piece, options);
        // The same generator picks the step, so a seed fixes the bytes as well as the points where
        // a batch is cut: on average one round in ten waits and one in ten compares.
        switch (rng.bounded(10)) {
        case 0: // the paint timer runs
            QTest::qWait(25);
            break;
        case 1: // something reads the terminal at once
            QCOMPARE(t.terminalText(), reference.text());
            break;
        default: // more pieces join the batch
            break;
        }
    }
    QCOMPARE(t.terminalText(), reference.text());
    // The stored text has just matched, so a failure here lies in what the text area was given to
    // show.
    QCOMPARE(t.mmoTerm->toPlainText(), TerminalDocument::render(reference.text(), false));
}

void TestTerminalPainting::shownForm_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("CR LF is one break") << QByteArray("a\r\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR and LF break too") << QByteArray("a\rb\nc") << QStringLiteral("a\nb\nc");
    QTest::newRow("controls as pictures") << QByteArray("\x01\x1b\x7f", 3) << QStringLiteral("\u2401\u241b\u2421");
    // The explicit length keeps the bytes from ending at the zero.
    QTest::newRow("zero byte") << QByteArray("\0z", 2) << QStringLiteral("\u2400z");
    QTest::newRow("upper half as Latin-1") << QByteArray("\xe9") << QStringLiteral("\u00e9");
}

void TestTerminalPainting::shownForm() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(TerminalDocument::render(bytes, false), shown);
    windowtest::Windows w;
    TfrmTerm &t = w.term();
    // Both comparisons below take the whole text, so the terminal must start empty.
    t.Clearscreen1->trigger();
    // With line-end conversion off, a lone CR or LF is stored as it came and the text can equal
    // the bytes.
    w.transfer().chkAddLF->setChecked(false);
    w.transfer().chkAddCR->setChecked(false);
    t.showText(bytes);
    QCOMPARE(t.terminalText(), bytes);
    QCOMPARE(t.mmoTerm->toPlainText(), shown);
}

QTEST_MAIN(TestTerminalPainting)
#include "test_terminal_painting.moc"
