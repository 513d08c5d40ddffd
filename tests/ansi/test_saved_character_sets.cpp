// Saving and restoring the cursor (ESC 7 / ESC 8, CSI s / CSI u) restores the character sets
// designated at the save, as DECSC does in xterm: vttest's "SAVE/RESTORE CURSOR" screen draws
// line drawing after a restore. pyte, the usual oracle, ignores designations in UTF-8, so
// the expected rows are written out here.

#include <QTest>

#include "ansi_terminal.h"

class TestSavedCharacterSets : public QObject {
    Q_OBJECT
private slots:
    void restoredWithTheCursor_data();
    void restoredWithTheCursor();
};

void TestSavedCharacterSets::restoredWithTheCursor_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("row");
    // Line drawing's 'q' is a horizontal line.
    QTest::newRow("G0 line drawing saved, ASCII at the restore")
        << QByteArray("\x1b(0\x0fq\x1b" "7\x1b[5G\x1b(Bq\x1b" "8q") << QStringLiteral("──  q");
    QTest::newRow("CSI s and CSI u") << QByteArray("\x1b(0\x0fq\x1b[s\x1b[5G\x1b(Bq\x1b[uq") << QStringLiteral("──  q");
    QTest::newRow("ASCII saved, line drawing at the restore")
        << QByteArray("q\x1b" "7\x1b[5G\x1b(0q\x1b" "8q") << QStringLiteral("qq  ─");
    QTest::newRow("G1 shifted in, saved") << QByteArray("\x1b)0\x0eq\x1b" "7\x1b[5G\x1b)Bq\x1b" "8q\x0fq")
                                          << QStringLiteral("──q q");
    QTest::newRow("a restore with no save: ASCII, home") << QByteArray("\x1b(0\x1b[3Gq\x1b" "8q") << QStringLiteral("q ─");
    QTest::newRow("designations without a save or restore pass")
        << QByteArray("\x1b(0q\x1b(Bq\x1b)0\x0eq\x0fq") << QStringLiteral("─q─q");
}

void TestSavedCharacterSets::restoredWithTheCursor() {
    QFETCH(QByteArray, stream);
    QFETCH(QString, row);
    // Whole, and a byte a piece: a sequence split between pieces is the same sequence.
    for (const qsizetype piece : {stream.size(), qsizetype(1)}) {
        ansi::AnsiTerminal terminal(24, 80);
        for (qsizetype at = 0; at < stream.size(); at += piece)
            terminal.write(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        QCOMPARE(terminal.line(0).text, row);
    }
}

QTEST_APPLESS_MAIN(TestSavedCharacterSets)
#include "test_saved_character_sets.moc"
