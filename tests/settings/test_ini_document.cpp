// Reading names out of INI text and setting one key at a time, in memory.

#include <QTest>

#include "ini_document.h"

#include <optional>

using namespace settings;

// Both tables work on text in memory and compare whole results. The read rows settle which line a
// name finds, and the write rows rely on the same choice when they replace a value.
class TestIniDocument : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void longValueIsCut_data();
    void longValueIsCut();
    void write_data();
    void write();
};

namespace {
// Stands apart from an empty value, which is a found one; with an empty marker the "empty value is
// a value" row could not tell the two apart.
const QByteArray kMissing = "<missing>"; // what the table expects when no value is found
}

void TestIniDocument::read_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("plain") << QByteArray("[Comms]\nBaud=6\n") << QByteArray("Comms") << QByteArray("Baud")
                           << QByteArray("6");
    QTest::newRow("key as written") << QByteArray("[Form]\nheightTERM=500\n") << QByteArray("Form")
                                    << QByteArray("heightTERM") << QByteArray("500");
    // Names match without regard to case, whichever side differs: the key asked for here, the key
    // in the file in the next row, the section in the one after.
    QTest::newRow("key asked in other case") << QByteArray("[Form]\nheightTERM=500\n") << QByteArray("Form")
                                             << QByteArray("HeightTERM") << QByteArray("500");
    QTest::newRow("key written in other case") << QByteArray("[Form]\nHEIGHTterm=500\n") << QByteArray("Form")
                                               << QByteArray("HeightTERM") << QByteArray("500");
    QTest::newRow("section in other case") << QByteArray("[fORM]\nleftTERM=3\n") << QByteArray("Form")
                                           << QByteArray("leftTERM") << QByteArray("3");
    // Blanks are dropped at both ends of the value only; the next row keeps those inside a path.
    QTest::newRow("blanks around value") << QByteArray("[Window]\nColour =   $FF   \n") << QByteArray("Window")
                                         << QByteArray("Colour") << QByteArray("$FF");
    QTest::newRow("blanks inside value kept") << QByteArray("[File]\nLastFile= /a b/c d \n") << QByteArray("File")
                                              << QByteArray("LastFile") << QByteArray("/a b/c d");
    QTest::newRow("blanks around key and header") << QByteArray("  [ Comms ]  \n   Baud   =7\n")
                                                  << QByteArray("Comms") << QByteArray("Baud") << QByteArray("7");
    // Only spaces are trimmed, not tabs, so the name on this line is "Baud" with a tab at its end
    // and does not match "Baud".
    QTest::newRow("tab belongs to the key") << QByteArray("[Comms]\nBaud\t=7\n") << QByteArray("Comms")
                                            << QByteArray("Baud") << kMissing;
    QTest::newRow("empty value is a value") << QByteArray("[File]\nLastFile=\n") << QByteArray("File")
                                            << QByteArray("LastFile") << QByteArray("");
    // The line is split at its first equals sign, and any later one is part of the value.
    QTest::newRow("value holds equals signs") << QByteArray("[Transfer]\nEOPstr=a=b\n") << QByteArray("Transfer")
                                              << QByteArray("EOPstr") << QByteArray("a=b");
    QTest::newRow("value kept as bytes") << QByteArray("[File]\nLastFile=\xe9\xff\x01\n") << QByteArray("File")
                                         << QByteArray("LastFile") << QByteArray("\xe9\xff\x01");
    // The CR belongs to the line end: left in the value, it would give "6" with a CR after it.
    QTest::newRow("CR LF line ends") << QByteArray("[Comms]\r\nBaud=6\r\nPort=2\r\n") << QByteArray("Comms")
                                     << QByteArray("Baud") << QByteArray("6");
    QTest::newRow("no line end at the end") << QByteArray("[Comms]\nBaud=6") << QByteArray("Comms")
                                            << QByteArray("Baud") << QByteArray("6");
    // A CR that ends the text counts as a line end even though no LF follows it.
    QTest::newRow("CR at the very end") << QByteArray("[Comms]\r\nBaud=6\r") << QByteArray("Comms")
                                        << QByteArray("Baud") << QByteArray("6");
    QTest::newRow("missing key") << QByteArray("[Comms]\nBaud=6\n") << QByteArray("Comms") << QByteArray("Port")
                                 << kMissing;
    QTest::newRow("missing section") << QByteArray("[Comms]\nBaud=6\n") << QByteArray("Form")
                                     << QByteArray("Baud") << kMissing;
    // The search stops at the next header, so a key is not taken from a neighbouring section; a
    // key above the first header belongs to no section at all.
    QTest::newRow("key of another section") << QByteArray("[Comms]\nBaud=6\n[Form]\n") << QByteArray("Form")
                                            << QByteArray("Baud") << kMissing;
    QTest::newRow("key before any section") << QByteArray("Baud=6\n[Comms]\n") << QByteArray("Comms")
                                            << QByteArray("Baud") << kMissing;
    // The semicolon at the start makes the whole line a comment, so what looks like a key in it is
    // not found.
    QTest::newRow("commented out") << QByteArray("[Comms]\n;Baud=6\n") << QByteArray("Comms")
                                   << QByteArray("Baud") << kMissing;
    QTest::newRow("comment between keys") << QByteArray("[Comms]\n; the line\n\nBaud=6\n") << QByteArray("Comms")
                                          << QByteArray("Baud") << QByteArray("6");
    // The section name ends at the closing bracket, and what follows on the line is ignored. In
    // the next row the bracket is missing and the name runs to the end of the line.
    QTest::newRow("header with text after it") << QByteArray("[Comms] old\nBaud=6\n") << QByteArray("Comms")
                                               << QByteArray("Baud") << QByteArray("6");
    QTest::newRow("header without bracket") << QByteArray("[Comms\nBaud=6\n") << QByteArray("Comms")
                                            << QByteArray("Baud") << QByteArray("6");
    QTest::newRow("first of two keys") << QByteArray("[Comms]\nBaud=6\nbaud=7\n") << QByteArray("Comms")
                                       << QByteArray("Baud") << QByteArray("6");
    // Only the first section of that name is searched. Baud stands in the second one, and the two
    // are not merged, so nothing is found.
    QTest::newRow("first of two sections") << QByteArray("[Comms]\nPort=1\n[COMMS]\nBaud=7\n")
                                           << QByteArray("Comms") << QByteArray("Baud") << kMissing;
}

void TestIniDocument::read() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, expected);
    // value_or turns "not found" into the marker, so one comparison covers both kinds of row.
    QCOMPARE(IniDocument(text).value(section, key).value_or(kMissing), expected);
}

// A read gives at most 2047 bytes of a value. The rows stand on both sides of that limit, and a
// longer value is cut, not refused.
void TestIniDocument::longValueIsCut_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("readLength");
    QTest::newRow("one short of the limit") << 2046 << 2046;
    QTest::newRow("at the limit") << 2047 << 2047;
    QTest::newRow("one past the limit") << 2048 << 2047;
    QTest::newRow("far past the limit") << 5000 << 2047;
}

void TestIniDocument::longValueIsCut() {
    QFETCH(int, length);
    QFETCH(int, readLength);
    QByteArray value;
    for (int i = 0; i < length; ++i)
        value += char('a' + i % 26);
    // The two blanks after the value must neither show nor count: with 2046 letters the text after
    // the equals sign is 2048 long, and still all 2046 letters come back.
    const IniDocument document("[File]\nLastFile=" + value + "  \nFilterIndex=2\n");
    QCOMPARE(document.value("File", "LastFile"), std::optional(value.left(readLength)));
    // The part of the long line that was cut off must not be taken for a line of its own, so the
    // key after it is still found.
    QCOMPARE(document.value("File", "FilterIndex"), std::optional(QByteArray("2")));
}

void TestIniDocument::write_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("after");
    // A missing section is created along with its key, and LF is the line end when the text has
    // none to follow.
    QTest::newRow("empty text") << QByteArray() << QByteArray("Comms") << QByteArray("Baud") << QByteArray("6")
                                << QByteArray("[Comms]\nBaud=6\n");
    // Just the 6 is replaced. The blanks around it, the indent and the spelling "baud" stay, so a
    // file edited by hand keeps its look.
    QTest::newRow("only the value changes") << QByteArray("[Comms]\n  baud =  6  \nPort=1\n") << QByteArray("Comms")
                                            << QByteArray("Baud") << QByteArray("19")
                                            << QByteArray("[Comms]\n  baud =  19  \nPort=1\n");
    QTest::newRow("empty value filled") << QByteArray("[File]\nLastFile=\n") << QByteArray("File")
                                        << QByteArray("LastFile") << QByteArray("/x")
                                        << QByteArray("[File]\nLastFile=/x\n");
    // An empty value leaves the key in place with nothing after the equals sign; the line is not
    // removed.
    QTest::newRow("value emptied") << QByteArray("[File]\nLastFile=/x\n") << QByteArray("File")
                                   << QByteArray("LastFile") << QByteArray() << QByteArray("[File]\nLastFile=\n");
    QTest::newRow("key name kept as found") << QByteArray("[FORM]\nHEIGHTterm=1\n") << QByteArray("Form")
                                            << QByteArray("heightTERM") << QByteArray("500")
                                            << QByteArray("[FORM]\nHEIGHTterm=500\n");
    QTest::newRow("CR LF kept on the changed line") << QByteArray("[Comms]\r\nBaud=6\r\n") << QByteArray("Comms")
                                                    << QByteArray("Baud") << QByteArray("7")
                                                    << QByteArray("[Comms]\r\nBaud=7\r\n");
    // The new key goes right after Baud and not in front of [Form], so the blank line and the
    // comment stay with the section they introduce.
    QTest::newRow("new key after the section's last key")
        << QByteArray("[Comms]\nBaud=6\n\n; sizes\n[Form]\n") << QByteArray("Comms") << QByteArray("Port")
        << QByteArray("2") << QByteArray("[Comms]\nBaud=6\nPort=2\n\n; sizes\n[Form]\n");
    // With no key to follow, the new one goes directly under the header, above the comment.
    QTest::newRow("new key in a section without keys") << QByteArray("[Comms]\n; none yet\n[Form]\n")
                                                       << QByteArray("Comms") << QByteArray("Port")
                                                       << QByteArray("2")
                                                       << QByteArray("[Comms]\nPort=2\n; none yet\n[Form]\n");
    QTest::newRow("new key with CR LF") << QByteArray("[Comms]\r\nBaud=6\r\n") << QByteArray("Comms")
                                        << QByteArray("Port") << QByteArray("2")
                                        << QByteArray("[Comms]\r\nBaud=6\r\nPort=2\r\n");
    // The new section is added behind the blank line already there, and no further blank line is
    // put in.
    QTest::newRow("new section at the end") << QByteArray("[Comms]\nBaud=6\n\n") << QByteArray("Form")
                                            << QByteArray("topTERM") << QByteArray("256")
                                            << QByteArray("[Comms]\nBaud=6\n\n[Form]\ntopTERM=256\n");
    QTest::newRow("new section with CR LF") << QByteArray("[Comms]\r\nBaud=6\r\n") << QByteArray("Form")
                                            << QByteArray("topTERM") << QByteArray("256")
                                            << QByteArray("[Comms]\r\nBaud=6\r\n[Form]\r\ntopTERM=256\r\n");
    // The last line has to be ended before another can follow, or the text would read
    // "Baud=6Port=2". Both line ends added are CR LF, as on the header line.
    QTest::newRow("last line without line end") << QByteArray("[Comms]\r\nBaud=6") << QByteArray("Comms")
                                                << QByteArray("Port") << QByteArray("2")
                                                << QByteArray("[Comms]\r\nBaud=6\r\nPort=2\r\n");
    // The LF added after the CR completes it to CR LF, while the new line ends in a plain LF like
    // the header line.
    QTest::newRow("last line ends in CR only") << QByteArray("[Comms]\nBaud=6\r") << QByteArray("Comms")
                                               << QByteArray("Port") << QByteArray("2")
                                               << QByteArray("[Comms]\nBaud=6\r\nPort=2\n");
    // A read finds the first of two equal keys, so the write has to change that one; a changed
    // second key would never be read back.
    QTest::newRow("only the first of two keys") << QByteArray("[Comms]\nBaud=6\nBaud=7\n") << QByteArray("Comms")
                                                << QByteArray("Baud") << QByteArray("1")
                                                << QByteArray("[Comms]\nBaud=1\nBaud=7\n");
    // Written whole, this value would add a section header and a key to the file. Only "/a", the
    // part before the first line break, is stored.
    QTest::newRow("value cut at its line break") << QByteArray("[File]\nLastFile=/x\n") << QByteArray("File")
                                                 << QByteArray("LastFile") << QByteArray("/a\n[Comms]\nBaud=1")
                                                 << QByteArray("[File]\nLastFile=/a\n");
    // The blanks in the file stay and those of the value are dropped. A read would trim them
    // anyway, so the value reads back as "/a b" either way.
    QTest::newRow("blanks around the value not written") << QByteArray("[File]\nLastFile = /x \n")
                                                         << QByteArray("File") << QByteArray("LastFile")
                                                         << QByteArray("  /a b  ")
                                                         << QByteArray("[File]\nLastFile = /a b \n");
    // A lone CR cuts the value just as an LF does.
    QTest::newRow("value cut at a CR") << QByteArray() << QByteArray("File") << QByteArray("LastFile")
                                       << QByteArray("/a\rb") << QByteArray("[File]\nLastFile=/a\n");
}

void TestIniDocument::write() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, after);
    IniDocument document(before);
    document.setValue(section, key, value);
    // Comparing the whole text, not only the value, also catches a change to any other line, blank
    // or line end.
    QCOMPARE(document.text(), after);
}

// Runs without an application object, since the tests only handle bytes in memory and need no
// event loop.
QTEST_APPLESS_MAIN(TestIniDocument)
#include "test_ini_document.moc"
