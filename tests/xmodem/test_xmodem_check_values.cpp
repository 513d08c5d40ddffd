// The check values of a block: CRC-16/XMODEM (published check values of the algorithm, and
// the register shifted a bit at a time for every length a block may have) and the 8-bit sum.

#include <QTest>

#include "crc16.h"

namespace {
const std::uint8_t *bytesOf(const QByteArray &data) { return reinterpret_cast<const std::uint8_t *>(data.constData()); }

// The definition itself: each bit through the register.
std::uint16_t crc16BitByBit(const QByteArray &data) {
    unsigned crc = 0;
    for (const char c : data) {
        crc ^= unsigned(std::uint8_t(c)) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return std::uint16_t(crc);
}
} // namespace

class TestXModemCheckValues : public QObject {
    Q_OBJECT

private slots:
    void crc16_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("crc");
        QTest::newRow("nothing") << QByteArray() << 0x0000;
        QTest::newRow("the standard check string") << QByteArray("123456789") << 0x31C3;
        QTest::newRow("one letter") << QByteArray("A") << 0x58E5;
        QTest::newRow("a zero byte") << QByteArray(1, '\0') << 0x0000;
        QTest::newRow("one 0xFF") << QByteArray(1, '\xff') << 0x1EF0;
    }
    void crc16() {
        QFETCH(QByteArray, data);
        QFETCH(int, crc);
        QCOMPARE(int(xmodem::crc16(bytesOf(data), int(data.size()))), crc);
    }

    // Every length up to a block and a bit beyond, so that every split into steps of eight
    // bytes and a rest is met, over bytes that take every value.
    void crc16OfEveryLengthMatchesTheDefinition() {
        QByteArray data;
        for (int i = 0; i < 1100; ++i)
            data.append(char((i * 151 + 7) ^ (i >> 3)));
        for (int length = 0; length <= data.size(); ++length) {
            const QByteArray piece = data.left(length);
            QCOMPARE(xmodem::crc16(bytesOf(piece), length), crc16BitByBit(piece));
        }
    }

    void checksum_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("sum");
        QTest::newRow("nothing") << QByteArray() << 0;
        QTest::newRow("the standard check string") << QByteArray("123456789") << 0xDD;
        QTest::newRow("wraps at 256") << QByteArray(3, '\x80') << 0x80;
    }
    void checksum() {
        QFETCH(QByteArray, data);
        QFETCH(int, sum);
        QCOMPARE(int(xmodem::checksum8(bytesOf(data), int(data.size()))), sum);
    }
};

QTEST_GUILESS_MAIN(TestXModemCheckValues)
#include "test_xmodem_check_values.moc"
