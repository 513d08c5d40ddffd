#include "hex_records.h"

namespace flashimg {

namespace {
// The decoding rule as arithmetic, so that the compiler can decode many characters at once.
inline std::uint8_t digitValue(std::uint8_t c) {
    return c <= 0x39 ? std::uint8_t(c - 0x30) : std::uint8_t((c & 0xDF) - 0x37);
}

// Decodes `count` bytes from 2 * count characters into `out`, adding them to `checksum`.
void decodeBytes(const unsigned char *chars, std::size_t count, std::uint8_t *out, std::uint8_t &checksum) {
    std::uint8_t sum = checksum;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = std::uint8_t(digitValue(chars[2 * i]) * 16 + digitValue(chars[2 * i + 1]));
        out[i] = byte;
        sum = std::uint8_t(sum + byte);
    }
    checksum = sum;
}
} // namespace

std::uint8_t decodeHexChar(int c) { return digitValue(std::uint8_t(c)); }

int RecordReader::readRecord(Record &record) {
    if (!input_.skipPastColon())
        return RecordError;
    std::uint8_t checksum = 0;
    decodeBytes(input_.take(2), 1, &record.count, checksum);
    if (record.count == 0)
        return RecordEnd;

    std::uint8_t header[3];
    decodeBytes(input_.take(6), 3, header, checksum);
    const std::uint8_t type = header[2];
    record.address = std::uint16_t(header[0] << 8 | header[1]);

    // An extended linear address always holds two value bytes, whatever its count says.
    const std::size_t length = type == RecordExtendedLinear ? 2 : record.count;
    std::uint8_t ignoredChecksumByte;
    const unsigned char *chars = input_.take(2 * (length + 1));
    decodeBytes(chars, length, record.data.data(), checksum);
    decodeBytes(chars + 2 * length, 1, &ignoredChecksumByte, checksum);
    if (checksum != 0)
        return RecordError;
    if (type == RecordExtendedLinear)
        record.address = std::uint16_t(record.data[0] << 8 | record.data[1]);
    return type;
}

} // namespace flashimg
