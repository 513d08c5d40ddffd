// The "Send Bytes" line: hex pairs and text with escapes read into bytes, faulty entries
// refused with the fault's position and no bytes, and the drop-down's last 20 entries.

#include <QTest>

#include "send_history.h"
#include "typed_bytes.h"

using namespace sessionlog;

class TestSendBytesLine : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void historyKeepsTheLastTwenty();
};

void TestSendBytesLine::entries_data() {
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("bytes");
    // Positions count from 1, which leaves 0 free to mean no fault.
    QTest::addColumn<int>("faultPosition"); // 0: none
    QTest::newRow("hex pairs") << true << "2F 3F 21 0D 0A" << QByteArray("/?!\r\n") << 0;
    QTest::newRow("hex without blanks, either case") << true << " 00ff Ab " << QByteArray("\x00\xff\xab", 3) << 0;
    QTest::newRow("hex empty") << true << "   " << QByteArray() << 0;
    // Blanks count towards the position: 2, F, blank, 3, G puts the G at 5.
    QTest::newRow("hex: not a digit") << true << "2F 3G" << QByteArray() << 5;
    // The fault is the digit without a partner, not the blank that shows it is alone.
    QTest::newRow("hex: a lone digit") << true << "2F 3 21" << QByteArray() << 4;
    QTest::newRow("hex: a lone last digit") << true << "2F3" << QByteArray() << 3;
    // Once C++ has read its own escapes, each pair of backslashes here is a single typed one. The
    // result has 8 bytes, and the length is given because one of them is NUL.
    QTest::newRow("text with escapes") << false << "AT\\r\\n\\t\\\\\\x00\\xFf" << QByteArray("AT\r\n\t\\\x00\xff", 8)
                                       << 0;
    QTest::newRow("text beyond ASCII as UTF-8") << false << QStringLiteral("\u00e9\U0001F600")
                                                << QByteArray("\xc3\xa9\xf0\x9f\x98\x80") << 0;
    // A faulty escape is reported at its backslash, here the third character, and not at the
    // letter after it.
    QTest::newRow("text: unknown escape") << false << "ab\\q" << QByteArray() << 3;
    QTest::newRow("text: short \\x") << false << "\\x4" << QByteArray() << 1;
    QTest::newRow("text: \\x with no digit") << false << "a\\xZZ" << QByteArray() << 2;
    QTest::newRow("text: a backslash at the end") << false << "abc\\" << QByteArray() << 4;
}

void TestSendBytesLine::entries() {
    QFETCH(bool, hex);
    QFETCH(QString, entry);
    QFETCH(QByteArray, bytes);
    QFETCH(int, faultPosition);
    const TypedBytes typed = hex ? readHexPairs(entry) : readEscapedText(entry);
    QCOMPARE(typed.faultPosition, faultPosition);
    // The fault rows expect no bytes at all, even where some were read before the fault, such as
    // the 2F of "2F 3G", so half an entry is never handed out.
    QCOMPARE(typed.bytes, bytes);
    QCOMPARE(typed.fault.isEmpty(), faultPosition == 0);
}

// The newest entry comes first: after 0 to 24 have gone in, the 20 kept run from 24 down to 5.
void TestSendBytesLine::historyKeepsTheLastTwenty() {
    QStringList history;
    for (int i = 0; i < 25; ++i)
        history = withEntry(history, QString::number(i));
    QCOMPARE(history.size(), kSendHistoryLength);
    QCOMPARE(history.first(), QStringLiteral("24"));
    QCOMPARE(history.last(), QStringLiteral("5"));
    // The 10 is still among the kept entries, so it moves to the front and no other entry drops
    // out.
    history = withEntry(history, QStringLiteral("10")); // sent again: first, and once
    QCOMPARE(history.first(), QStringLiteral("10"));
    QCOMPARE(history.count(QStringLiteral("10")), 1);
    QCOMPARE(history.size(), kSendHistoryLength);
}

QTEST_GUILESS_MAIN(TestSendBytesLine)
#include "test_send_bytes_line.moc"
