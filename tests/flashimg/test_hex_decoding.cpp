// Arguments and record decoding of the converter.

#include <QTest>

#include "hex_address.h"
#include "hex_digit.h"
#include "hex_file_writer.h"
#include "hex_records.h"

using namespace flashimg;

// Pins down how the converter's text input is decoded: start address, flash size, single hex
// digits and whole records. Qt Test runs each `_data` slot first and then calls the slot of the
// same name once per row, so the cases live in the tables and the slots hold only the comparisons.
// Text goes in as a view with an explicit length, and records pass through a `HexInput` into a
// `RecordReader`. Some expected values serve as markers for "refused" or "do not compare", so a
// new row has to respect the marker of its column.
class TestHexDecoding : public QObject {
    Q_OBJECT
private slots:
    void startAddress_data();
    void startAddress();
    void flashSize_data();
    void flashSize();
    void hexDigits_data();
    void hexDigits();
    void readRecord_data();
    void readRecord();
    void longestRecordReadInFull();
};

// The rows expect code 1 for an address that was taken, 2 for more than eight characters and 4 for
// a character that is no hex digit. With any code but 1 the 0 in the value column is filler, which
// `startAddress()` does not compare.
void TestHexDecoding::startAddress_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::addColumn<uint>("value");
    QTest::newRow("lower case") << QByteArray("1d00e000") << 1 << 0x1d00e000u;
    QTest::newRow("upper case") << QByteArray("1D00E000") << 1 << 0x1d00e000u;
    QTest::newRow("one digit") << QByteArray("7") << 1 << 7u;
    QTest::newRow("eight digits fill 32 bits") << QByteArray("FFFFFFFF") << 1 << 0xFFFFFFFFu;
    // Six characters pass the length limit, so it is the `x` that gives code 4.
    QTest::newRow("0x prefix") << QByteArray("0x1000") << 4 << 0u;
    QTest::newRow("nine digits") << QByteArray("1d00e0000") << 2 << 0u;
    // Nine `z` break both rules. Expecting 2 rather than 4 fixes the order of the two tests.
    QTest::newRow("length tested before characters") << QByteArray("zzzzzzzzz") << 2 << 0u;
    QTest::newRow("letter past f") << QByteArray("12g4") << 4 << 0u;
    QTest::newRow("blank") << QByteArray(" 100") << 4 << 0u;
    // Empty text counts as address 0 here, whereas the flash size refuses empty text.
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

// Sizes are decimal KiB. The upper limit comes from the byte count having to fit 32 bits: 4194303
// * 1024 = 4294966272 fits, 4194304 * 1024 is exactly 2^32 and does not.
void TestHexDecoding::flashSize_data() {
    QTest::addColumn<QByteArray>("text");
    // 0 can stand for a refusal because a size of 0 is itself refused, so no accepted row needs
    // it.
    QTest::addColumn<uint>("value"); // 0: refused
    QTest::newRow("plain") << QByteArray("256") << 256u;
    QTest::newRow("the loader's default") << QByteArray("512") << 512u;
    QTest::newRow("one KiB") << QByteArray("1") << 1u;
    QTest::newRow("leading zeros") << QByteArray("0064") << 64u;
    QTest::newRow("largest, 4 GiB less 1 KiB") << QByteArray("4194303") << 4194303u;
    QTest::newRow("4 GiB refused") << QByteArray("4194304") << 0u;
    // Larger than 2^64, so this also covers a sum that would overflow 64 bits while the digits are
    // added up.
    QTest::newRow("far too large") << QByteArray("99999999999999999999") << 0u;
    QTest::newRow("zero refused") << QByteArray("0") << 0u;
    // `strtoul` would skip these blanks and accept the signs below; the rows demand digits and
    // nothing else.
    QTest::newRow("leading blanks refused") << QByteArray(" \t\r\n 64") << 0u;
    QTest::newRow("trailing blank refused") << QByteArray("64 ") << 0u;
    QTest::newRow("plus sign refused") << QByteArray("+8") << 0u;
    QTest::newRow("minus sign refused") << QByteArray("-1") << 0u;
    QTest::newRow("suffix refused") << QByteArray("12k") << 0u;
    QTest::newRow("no digits") << QByteArray("big") << 0u;
    QTest::newRow("empty") << QByteArray("") << 0u;
    QTest::newRow("sign without digits") << QByteArray("-") << 0u;
    // This is 2^32 + 1. Cut to 32 bits it would become 1, a valid size, so the range has to be
    // tested before narrowing.
    QTest::newRow("would wrap at 32 bits") << QByteArray("4294967297") << 0u;
}

void TestHexDecoding::flashSize() {
    QFETCH(QByteArray, text);
    QFETCH(uint, value);
    const std::optional<std::uint32_t> parsed = parseFlashSizeKiB(std::string_view(text.constData(), size_t(text.size())));
    // Presence is compared first, so the optional is dereferenced only when it holds a value.
    QCOMPARE(parsed.has_value(), value != 0);
    if (parsed)
        QCOMPARE(*parsed, value);
}

void TestHexDecoding::hexDigits_data() {
    QTest::addColumn<int>("character");
    QTest::addColumn<int>("value"); // -1: no digit
    QTest::newRow("0") << int('0') << 0;
    QTest::newRow("9") << int('9') << 9;
    QTest::newRow("A") << int('A') << 10;
    QTest::newRow("a") << int('a') << 10;
    QTest::newRow("F") << int('F') << 15;
    QTest::newRow("f") << int('f') << 15;
    QTest::newRow("G") << int('G') << -1;
    QTest::newRow("g") << int('g') << -1;
    // The next four rows are the direct neighbours of the digit ranges in ASCII (0x2F, 0x3A, 0x40,
    // 0x60) and catch a range that is off by one.
    QTest::newRow("slash, below 0") << int('/') << -1;
    QTest::newRow("colon, past 9") << int(':') << -1;
    QTest::newRow("at sign, below A") << int('@') << -1;
    QTest::newRow("backquote, below a") << int('`') << -1;
    QTest::newRow("blank") << int(' ') << -1;
    QTest::newRow("carriage return") << int('\r') << -1;
    QTest::newRow("past the end of input") << 0xFF << -1;
    // 0xC1 is `A` (0x41) plus 0x80; a test that masks off the top bit would wrongly take it for
    // 10.
    QTest::newRow("A with the top bit set") << 0xC1 << -1;
}

void TestHexDecoding::hexDigits() {
    QFETCH(int, character);
    QFETCH(int, value);
    const auto c = std::uint8_t(character);
    // The value is asked for only after `isHexDigit` has agreed; -1 is produced here and does not
    // come from `hexDigitValue`.
    QCOMPARE(isHexDigit(c) ? int(hexDigitValue(c)) : -1, value);
}

// Expected results are 0 for data, the record type for types 2, 4 and 5, -2 for the end and -1 for
// a faulty record. An address of -1 means it is not compared, and the data column counts only for
// result 0.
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
    // For address records the 16-bit value arrives in `record.address`, not in the data.
    QTest::newRow("extended linear gives its value") << hexfixture::extendedLinear(0x1D00) << 4 << 0x1D00 << QByteArray();
    QTest::newRow("extended linear reads two bytes whatever the count")
        << QByteArray(":0100000400FFFC\r\n") << 4 << 0x00FF << QByteArray();
    QTest::newRow("end of file record") << hexfixture::endOfFile() << -2 << -1 << QByteArray();
    // The `zz` would be faulty if it were read, so -2 shows that reading stops right after the
    // count.
    QTest::newRow("count 0 ends at once, rest unread") << QByteArray(":00zz") << -2 << -1 << QByteArray();
    // The bytes before the checksum add up to 0x1B1, so the right checksum would be 0x4F.
    QTest::newRow("wrong checksum") << hexfixture::recordWithChecksum(0, 0, bytes, 0x00) << -1 << -1 << QByteArray();
    QTest::newRow("wrong checksum in extended linear")
        << hexfixture::recordWithChecksum(4, 0, QByteArray("\x1D\x00", 2), 0x00) << -1 << -1 << QByteArray();
    QTest::newRow("no colon before the end") << QByteArray("\r\nnothing here\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("empty input") << QByteArray() << -1 << -1 << QByteArray();
    QTest::newRow("extended segment gives its value") << hexfixture::extendedSegment(0x1000) << 2 << 0x1000 << QByteArray();
    // Data holding zero bytes needs the explicit length: built from a plain literal, the array
    // would end at the first `\x00`.
    QTest::newRow("extended segment of three bytes")
        << hexfixture::record(2, 0, QByteArray("\x10\x00\x00", 3)) << -1 << -1 << QByteArray();
    QTest::newRow("extended segment of one byte") << hexfixture::record(2, 0, "\x10") << -1 << -1 << QByteArray();
    QTest::newRow("start linear is its type") << hexfixture::record(5, 0, QByteArray("\0\0\0\0", 4)) << 5 << -1 << QByteArray();
    // Any character that is no hexadecimal digit makes the record faulty, wherever it stands,
    // also where a checksum computed from any value for it would let it pass (the first row
    // and the blank as high digit).
    QTest::newRow("letters past F and punctuation in the data")
        << QByteArray(":08800000GGGGZZ!!01020304FA\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("blank as low digit") << QByteArray(":040010000 020304E2\r\n") << -1 << -1 << QByteArray();
    // E2 is the right checksum for 01 02 03 04 at 0x0010: 04 + 10 + 01 + 02 + 03 + 04 + E2 =
    // 0x100. A blank read as 0 would therefore go unnoticed.
    QTest::newRow("blank as high digit") << QByteArray(":04001000 1020304E2\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("blank in the count") << QByteArray(": 1000000FF00\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("count not hexadecimal") << QByteArray(":0G00000000\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("blank in the address") << QByteArray(":0100 0000FF00\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("type not hexadecimal") << QByteArray(":010000X0FF00\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("checksum not hexadecimal") << QByteArray(":01000000FFZZ\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("line end inside a record") << QByteArray(":0100000\r\n0FF00\r\n") << -1 << -1 << QByteArray();
    // With `G` read as 0 the sum is 02 + 04 + 1D + DD = 0x100, so only the digit test can reject
    // this record.
    QTest::newRow("extended linear value not hexadecimal")
        << QByteArray(":020000041D0GDD\r\n") << -1 << -1 << QByteArray();
    QTest::newRow("extended segment value not hexadecimal")
        << QByteArray(":020000021 00EC\r\n") << -1 << -1 << QByteArray();
    // Past the end of the input every character reads as 0xFF, which is no digit.
    QTest::newRow("cut short after its count") << QByteArray(":60") << -1 << -1 << QByteArray();
    QTest::newRow("cut short after one digit of its count") << QByteArray(":0") << -1 << -1 << QByteArray();
    // Eleven characters are the colon, eight header digits and one data byte of three; fifteen, in
    // the next row, hold all the data but no checksum.
    QTest::newRow("cut short in its data") << hexfixture::record(0, 0, "\x01\x02\x03").left(11) << -1 << -1 << QByteArray();
    QTest::newRow("cut short before its checksum")
        << hexfixture::record(0, 0, "\x01\x02\x03").left(15) << -1 << -1 << QByteArray();
}

void TestHexDecoding::readRecord() {
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(int, address);
    QFETCH(QByteArray, data);
    HexInput input(std::string_view(text.constData(), size_t(text.size())));
    RecordReader reader(input);
    Record record;
    // The result is compared first, since a failed `QCOMPARE` leaves the function before the
    // record's fields are looked at.
    QCOMPARE(reader.readRecord(record), result);
    if (address >= 0)
        QCOMPARE(int(record.address), address);
    if (result == RecordData)
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(record.data.data()), record.count), data);
}

// The count is a single byte, so 255 is the most a record can carry. Filling the data with 0 to
// 254 makes a lost or shifted byte visible.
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
    // This succeeds only if the first call consumed all 255 bytes and the checksum; the same
    // `Record` is reused, so its old contents must be replaced.
    QCOMPARE(reader.readRecord(record), 0); // the next record starts right after it
    QCOMPARE(int(record.address), 0x100);
}

// No application object is needed. The `.moc` include below is required because the `Q_OBJECT`
// class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestHexDecoding)
#include "test_hex_decoding.moc"
