// Arguments and record decoding of the converter.

#include <QTest>

#include "hex_address.h"
#include "hex_file_writer.h"
#include "hex_records.h"

using namespace flashimg;

class TestHexDecoding : public QObject {
    Q_OBJECT
private slots:
    void startAddress_data();
    void startAddress();
    void flashSize_data();
    void flashSize();
    void recordCharacters_data();
    void recordCharacters();
    void readRecord_data();
    void readRecord();
    void longestRecordReadInFull();
    void endOfInputReadsAsFF();
};

void TestHexDecoding::startAddress_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<uint>("value");
    QTest::newRow("lower case") << QByteArray("1d00e000") << 1 << 0x1d00e000u;
    QTest::newRow("upper case") << QByteArray("1D00E000") << 1 << 0x1d00e000u;
    QTest::newRow("one digit") << QByteArray("7") << 1 << 7u;
    QTest::newRow("eight digits fill 32 bits") << QByteArray("FFFFFFFF") << 1 << 0xFFFFFFFFu;
    QTest::newRow("0x prefix") << QByteArray("0x1000") << 4 << 0u;
    QTest::newRow("nine digits") << QByteArray("1d00e0000") << 2 << 0u;
    QTest::newRow("length tested before characters") << QByteArray("zzzzzzzzz") << 2 << 0u;
    QTest::newRow("letter past f") << QByteArray("12g4") << 4 << 0u;
    QTest::newRow("blank") << QByteArray(" 100") << 4 << 0u;
    QTest::newRow("empty") << QByteArray("") << 1 << 0u;
}

void TestHexDecoding::startAddress() {
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QFETCH(uint, value);
    const HexAddress parsed = parseHexAddress(std::string_view(text.constData(), size_t(text.size())));
    QCOMPARE(parsed.code, code);
    if (code == AddressAccepted)
        QCOMPARE(parsed.value, value);
}

void TestHexDecoding::flashSize_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("value");
    QTest::newRow("plain") << QByteArray("256") << 256u;
    QTest::newRow("leading blanks and line ends") << QByteArray(" \t\r\n 64") << 64u;
    QTest::newRow("plus sign") << QByteArray("+8") << 8u;
    QTest::newRow("minus sign wraps") << QByteArray("-1") << 0xFFFFFFFFu;
    QTest::newRow("stops at first non-digit") << QByteArray("12k") << 12u;
    QTest::newRow("no digits") << QByteArray("big") << 0u;
    QTest::newRow("empty") << QByteArray("") << 0u;
    QTest::newRow("sign without digits") << QByteArray("-") << 0u;
    QTest::newRow("wraps at 32 bits") << QByteArray("4294967297") << 1u;
}

void TestHexDecoding::flashSize() {
    QFETCH(QByteArray, text);
    QFETCH(uint, value);
    QCOMPARE(parseLeadingDecimal(std::string_view(text.constData(), size_t(text.size()))), value);
}

void TestHexDecoding::recordCharacters_data() {
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("value");
    QTest::newRow("0") << int('0') << 0;
    QTest::newRow("9") << int('9') << 9;
    QTest::newRow("A") << int('A') << 10;
    QTest::newRow("a") << int('a') << 10;
    QTest::newRow("F") << int('F') << 15;
    QTest::newRow("f") << int('f') << 15;
    QTest::newRow("G, no digit test") << int('G') << 0x10;
    QTest::newRow("blank") << int(' ') << 0xF0;
    QTest::newRow("carriage return") << int('\r') << 0xDD;
    QTest::newRow("past the end of input") << 0xFF << 0xA8;
}

void TestHexDecoding::recordCharacters() {
    QFETCH(int, character);
    QFETCH(int, value);
    QCOMPARE(int(decodeHexChar(character)), value);
}

void TestHexDecoding::readRecord_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("data");
    const QByteArray bytes("\x01\x02\xAB\xFF", 4);
    QTest::newRow("data") << hexfixture::record(0, 0x1234, bytes) << 0 << 0x1234 << bytes;
    QTest::newRow("lower-case digits") << hexfixture::record(0, 0xABCD, bytes).toLower() << 0 << 0xABCD << bytes;
    QTest::newRow("text and blank lines before the colon")
        << ("garbage\r\n\r\n  \n" + hexfixture::record(0, 0x10, bytes)) << 0 << 0x10 << bytes;
    QTest::newRow("extended linear gives its value") << hexfixture::extendedLinear(0x1D00) << 4 << 0x1D00 << QByteArray();
    QTest::newRow("extended linear reads two bytes whatever the count")
        << QByteArray(":0100000400FFFC\r\n") << 4 << 0x00FF << QByteArray();
    QTest::newRow("end of file record") << hexfixture::endOfFile() << -2 << -1 << QByteArray();
    QTest::newRow("count 0 ends at once, rest unread") << QByteArray(":00zz") << -2 << -1 << QByteArray();
    QTest::newRow("wrong checksum") << hexfixture::recordWithChecksum(0, 0, bytes, 0x00) << -1 << -1 << QByteArray();
    QTest::newRow("wrong checksum in extended linear")
        << hexfixture::recordWithChecksum(4, 0, QByteArray("\x1D\x00", 2), 0x00) << -1 << -1 << QByteArray();
    QTest::newRow("no colon before the end") << QByteArray("\r\nnothing here\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("empty input") << QByteArray() << -1 << -1 << QByteArray();
    QTest::newRow("extended segment is its type") << hexfixture::record(2, 0, QByteArray("\x10\x00", 2)) << 2 << -1 << QByteArray();
    QTest::newRow("start linear is its type") << hexfixture::record(5, 0, QByteArray("\0\0\0\0", 4)) << 5 << -1 << QByteArray();
    // A blank decodes to 0xF0: as a low digit it changes the byte and the checksum catches it;
    // as a high digit only its low four bits count, so it reads like "0".
    QTest::newRow("blank as low digit caught by the checksum")
        << QByteArray(":040010000 020304E2\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("blank as high digit reads like 0")
        << QByteArray(":04001000 1020304E2\r\n") << 0 << 0x10 << QByteArray("\x01\x02\x03\x04", 4);
}

void TestHexDecoding::readRecord() {
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(int, address);
    QFETCH(QByteArray, data);
    HexInput input(std::string_view(text.constData(), size_t(text.size())));
    RecordReader reader(input);
    Record record;
    QCOMPARE(reader.readRecord(record), result);
    if (address >= 0)
        QCOMPARE(int(record.address), address);
    if (result == RecordData)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), record.count), data);
}

void TestHexDecoding::longestRecordReadInFull() {
    QByteArray data(255, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    const QByteArray text = hexfixture::record(0, 0, data) + hexfixture::record(0, 0x100, "\x42");
    HexInput input(std::string_view(text.constData(), size_t(text.size())));
    RecordReader reader(input);
    Record record;
    QCOMPARE(reader.readRecord(record), 0);
    QCOMPARE(int(record.count), 255);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), 255), data);
    QCOMPARE(reader.readRecord(record), 0); // the next record starts right after it
    QCOMPARE(int(record.address), 0x100);
}

void TestHexDecoding::endOfInputReadsAsFF() {
    // Every character past the end decodes to the byte 0x28. With a count of 0x60 the sum
    // 0x60 + (2 + 1 + 0x60 + 1) * 0x28 comes out at 0 modulo 256, so a record made of nothing
    // but its count is accepted, as type 0x28: the end of the input is not tested inside a record.
    const QByteArray cut(":60");
    HexInput input(std::string_view(cut.constData(), size_t(cut.size())));
    RecordReader reader(input);
    Record record;
    QCOMPARE(reader.readRecord(record), 0x28);
    QCOMPARE(int(record.count), 0x60);
    QCOMPARE(int(record.data[0x5F]), 0x28);
    QCOMPARE(reader.readRecord(record), -1);

    const QByteArray unlucky(":01");
    HexInput unluckyInput(std::string_view(unlucky.constData(), size_t(unlucky.size())));
    RecordReader unluckyReader(unluckyInput);
    QCOMPARE(unluckyReader.readRecord(record), -1);
}

QTEST_APPLESS_MAIN(TestHexDecoding)
#include "test_hex_decoding.moc"
