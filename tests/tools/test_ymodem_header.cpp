// The reading of YMODEM's block 0: lrzsz's full form, the size alone, no fields, the end of
// a batch, and what does not read as a header.

#include <QTest>

#include "ymodem_header.h"

using Number = std::optional<std::uint64_t>;

class TestYmodemHeader : public QObject {
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
};

// Lengths are passed with the literals because they hold NULs. Rows that are not readable carry
// placeholder values, which reads() does not look at.
void TestYmodemHeader::reads_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size"); // -1: none given
    QTest::addColumn<qint64>("modification");
    QTest::addColumn<int>("mode");
    const QByteArray nuls(100, '\0');
    // The size is decimal, the time and the mode are octal, so the expected values are octal
    // literals too. The fields after the mode are accepted but not checked.
    QTest::newRow("lrzsz's fields") << QByteArray("a b.txt\0" "1025 14734712345 100644 0 3 4096\0", 40) + nuls << true
                                    << QByteArray("a b.txt") << 1025LL << 01'4734'7123'45LL << 0100644;
    QTest::newRow("size alone") << QByteArray("f\0" "7\0", 4) + nuls << true << QByteArray("f") << 7LL << -1LL << -1;
    // The data stops right after the last field: its end closes a field as a NUL would. Octal 17
    // is 15.
    QTest::newRow("size and time") << QByteArray("f\0" "7 17", 6) << true << QByteArray("f") << 7LL << 017LL << -1;
    QTest::newRow("no fields") << QByteArray("f\0", 2) + nuls << true << QByteArray("f") << -1LL << -1LL << -1;
    QTest::newRow("end of the batch") << nuls << true << QByteArray() << -1LL << -1LL << -1;
    // The value comes to -2, the mark for the largest 64-bit number: a size too big is held at the
    // maximum, not refused.
    QTest::newRow("size past 64 bits") << QByteArray("f\0" "99999999999999999999999", 25) << true << QByteArray("f")
                                       << qint64(-1) - 1 << -1LL << -1; // read as 2^64 - 1, below
    QTest::newRow("no NUL") << QByteArray(128, 'x') << false << QByteArray() << 0LL << 0LL << 0;
    QTest::newRow("size not decimal") << QByteArray("f\0" "0x10", 6) << false << QByteArray() << 0LL << 0LL << 0;
    QTest::newRow("negative size") << QByteArray("f\0" "-1", 4) << false << QByteArray() << 0LL << 0LL << 0;
    // 8 is no octal digit, so one bad field makes the whole header unreadable.
    QTest::newRow("time not octal") << QByteArray("f\0" "1 18", 6) << false << QByteArray() << 0LL << 0LL << 0;
    QTest::newRow("mode not octal") << QByteArray("f\0" "1 1 9", 7) << false << QByteArray() << 0LL << 0LL << 0;
    // The second blank leaves an empty field between the two, which is refused.
    QTest::newRow("two blanks") << QByteArray("f\0" "1  1", 6) << false << QByteArray() << 0LL << 0LL << 0;
}

void TestYmodemHeader::reads() {
    QFETCH(QByteArray, data);
    QFETCH(bool, readable);
    QFETCH(QByteArray, name);
    QFETCH(qint64, size);
    QFETCH(qint64, modification);
    QFETCH(int, mode);
    // The length is passed on, as a view made from the pointer alone would end at the first NUL
    // and lose the fields.
    const auto header = parseYmodemHeader(std::string_view(data.constData(), std::size_t(data.size())));
    QCOMPARE(header.has_value(), readable);
    if (!header)
        return;
    QCOMPARE(QByteArray::fromStdString(header->name), name);
    QCOMPARE(header->endsBatch(), name.isEmpty());
    // -2 must be tested before the other negative values, or it would turn into "none given". An
    // absent number and a 0 stay different.
    const auto expectedSize = size == -2 ? Number(UINT64_MAX) : size < 0 ? Number() : Number(std::uint64_t(size));
    QCOMPARE(header->size, expectedSize);
    QCOMPARE(header->modification, modification < 0 ? Number() : Number(std::uint64_t(modification)));
    QCOMPARE(header->mode, mode < 0 ? std::optional<std::uint32_t>() : std::optional<std::uint32_t>(std::uint32_t(mode)));
}

QTEST_GUILESS_MAIN(TestYmodemHeader)
#include "test_ymodem_header.moc"
