#include "hex_records.h"

#include "hex_digit.h"

namespace flashimg {

namespace {
// Decodes `count` bytes from 2 * count characters into `out`, adding them to `checksum`;
// false when a character is no hexadecimal digit. No early exit, so that the compiler can
// check and decode many characters at once.
bool decodeBytes(const unsigned char *chars, std::size_t count, std::uint8_t *out, std::uint8_t &checksum) {
    unsigned faults = 0;
    std::uint8_t sum = checksum;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t high = chars[2 * i], low = chars[2 * i + 1];
        faults |= (isHexDigit(high) & isHexDigit(low)) ^ 1u;
        const auto byte = std::uint8_t(hexDigitValue(high) * 16 + hexDigitValue(low));
        out[i] = byte;
        sum = std::uint8_t(sum + byte);
    }
    checksum = sum;
    return faults == 0;
}
} // namespace

int RecordReader::readRecord(Record &record) {
    if (!input_.skipPastColon())
        return RecordError;
    std::uint8_t checksum = 0;
    if (!decodeBytes(input_.take(2), 1, &record.count, checksum))
        return RecordError;
    if (record.count == 0)
        return RecordEnd;

    std::uint8_t header[3];
    if (!decodeBytes(input_.take(6), 3, header, checksum))
        return RecordError;
    const std::uint8_t type = header[2];
    record.address = std::uint16_t(header[0] << 8 | header[1]);

    // An extended linear address always holds two value bytes, whatever its count says.
    const std::size_t length = type == RecordExtendedLinear ? 2 : record.count;
    std::uint8_t ignoredChecksumByte;
    const unsigned char *chars = input_.take(2 * (length + 1));
    const bool dataDigits = decodeBytes(chars, length, record.data.data(), checksum);
    const bool checksumDigits = decodeBytes(chars + 2 * length, 1, &ignoredChecksumByte, checksum);
    if (!dataDigits || !checksumDigits || checksum != 0)
        return RecordError;
    // A segment of any other length cannot be applied: srec_cat refuses it too.
    if (type == RecordExtendedSegment && record.count != 2)
        return RecordError;
    if (type == RecordExtendedLinear || type == RecordExtendedSegment)
        record.address = std::uint16_t(record.data[0] << 8 | record.data[1]);
    return type;
}

} // namespace flashimg
