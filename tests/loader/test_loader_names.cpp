// The loader's names and size classes, and the converter's last line.

#include <QTest>

#include "image_file_name.h"
#include "program_output.h"

using namespace loader;

// Checks three text and number rules from tables, with no window or board. Qt Test calls the slot
// ending in _data first, then runs the test of the same name once for each row. The tests fetch
// columns by name and type, so a changed column must be changed in both slots. No state passes
// between rows.
class TestLoaderNames : public QObject {
    Q_OBJECT
private slots:
    void sizeClasses_data();
    void sizeClasses();
    void imageNames_data();
    void imageNames();
    void lastOutputLine_data();
    void lastOutputLine();
};

void TestLoaderNames::sizeClasses_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<char>("letter");
    // The rows sit on both sides of each limit, because a limit belongs to the smaller class:
    // 30000 gives 'a' and 30001 gives 'b'.
    QTest::newRow("empty") << qint64(0) << 'a';
    QTest::newRow("30000") << qint64(30000) << 'a';
    QTest::newRow("30001") << qint64(30001) << 'b';
    QTest::newRow("90000") << qint64(90000) << 'b';
    QTest::newRow("90001") << qint64(90001) << 'c';
    QTest::newRow("220000") << qint64(220000) << 'c';
    QTest::newRow("220001") << qint64(220001) << 'd';
}

void TestLoaderNames::sizeClasses() {
    QFETCH(qint64, size);
    QFETCH(char, letter);
    QCOMPARE(sizeClassLetter(size), letter);
}

void TestLoaderNames::imageNames_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("image");
    QTest::newRow("plain") << "/boards/prog.hex" << "/boards/prog.bin";
    // The replacement covers the whole path, so a folder's ".hex" changes along with the file's.
    QTest::newRow("folder named .hex") << "/x.hex/prog.hex" << "/x.bin/prog.bin";
    // The match is case-sensitive: ".HEX" is not found, so ".bin" is appended as for a name
    // without an extension.
    QTest::newRow("upper case kept, .bin added") << "/boards/PROG.HEX" << "/boards/PROG.HEX.bin";
    QTest::newRow("no extension") << "/boards/prog" << "/boards/prog.bin";
}

void TestLoaderNames::imageNames() {
    QFETCH(QString, hex);
    QFETCH(QString, image);
    QCOMPARE(imageFileNameFor(hex), image);
}

void TestLoaderNames::lastOutputLine_data() {
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("closing");
    QTest::addColumn<QByteArray>("last");
    QTest::newRow("one unfinished line") << QList<QByteArray>{"\nProblem with flash_start address 1d"} << QByteArray()
                                         << QByteArray("Problem with flash_start address 1d");
    QTest::newRow("blank lines after it") << QList<QByteArray>{"first\n", "last\n\n  \n"} << QByteArray()
                                          << QByteArray("last");
    QTest::newRow("CR LF line ends") << QList<QByteArray>{"first\r\nlast\r\n\r\n"} << QByteArray() << QByteArray("last");
    // A piece may end anywhere in a line, so the unfinished part has to be kept until the next
    // piece.
    QTest::newRow("split between pieces") << QList<QByteArray>{"\n[flash", "img] Check sum", " or other error error\n"}
                                          << QByteArray() << QByteArray("[flashimg] Check sum or other error error");
    // The lone "\n" ends "one"; without that, the result would be "onetwo".
    QTest::newRow("a line end alone in a piece") << QList<QByteArray>{"one", "\n", "", "two", "\n"} << QByteArray()
                                                 << QByteArray("two");
    // A null and an empty QByteArray compare equal, so this row and the next accept either.
    QTest::newRow("nothing but blanks") << QList<QByteArray>{" \n\t\n", " "} << QByteArray() << QByteArray();
    QTest::newRow("nothing") << QList<QByteArray>{} << QByteArray() << QByteArray();
    // The created line ends in a blank here but not in the closing text, so the match must ignore
    // trailing blanks.
    const QList<QByteArray> faultThenReport{"\n[flashimg] Check sum or other error error\n",
                                            "\n\n/b/prog.bin created \nFrom 0 to 40 \nSize 40 (64)"};
    QTest::newRow("the line before the report")
        << faultThenReport << QByteArray("/b/prog.bin created") << QByteArray("[flashimg] Check sum or other error error");
    QTest::newRow("the closing line split between pieces")
        << QList<QByteArray>{"why\n/b/prog.bin cr", "eated \r\nSize 40 (64)\n"} << QByteArray("/b/prog.bin created")
        << QByteArray("why");
    // Without a match the last line counts, even unfinished.
    QTest::newRow("no closing line in the output") << QList<QByteArray>{"why\nSize 0 (0)"} << QByteArray("/b/prog.bin created")
                                                   << QByteArray("Size 0 (0)");
    // The closing text must match the whole line, not just its start.
    QTest::newRow("a line that only begins like it") << QList<QByteArray>{"/b/prog.bin created twice\n"}
                                                     << QByteArray("/b/prog.bin created")
                                                     << QByteArray("/b/prog.bin created twice");
}

void TestLoaderNames::lastOutputLine() {
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, closing);
    QFETCH(QByteArray, last);
    LastOutputLine line(closing);
    // One object takes the pieces in order, and its text is read only after the last.
    for (const QByteArray &piece : pieces)
        line.add(piece);
    QCOMPARE(line.text(), last);
}

QTEST_GUILESS_MAIN(TestLoaderNames)
#include "test_loader_names.moc"
