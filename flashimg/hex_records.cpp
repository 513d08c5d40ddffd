#include "hex_records.h"

namespace flashimg {

std::uint8_t decodeHexChar(int c) {
    const auto code = std::uint8_t(c);
    return code <= 0x39 ? std::uint8_t(code - 0x30) : std::uint8_t((code & 0xDF) - 0x37);
}

int RecordReader::nextChar() {
    const int c = input_.get();
    return c < 0 ? 0xFF : c;
}

std::uint8_t RecordReader::readHexByte(std::uint8_t &checksum) {
    const std::uint8_t high = decodeHexChar(nextChar());
    const std::uint8_t low = decodeHexChar(nextChar());
    const auto byte = std::uint8_t(high * 16 + low);
    checksum = std::uint8_t(checksum + byte);
    return byte;
}

std::uint16_t RecordReader::readHexWord(std::uint8_t &checksum) {
    const std::uint8_t high = readHexByte(checksum);
    return std::uint16_t(high << 8 | readHexByte(checksum));
}

int RecordReader::readRecord(Record &record) {
    std::uint8_t checksum = 0;
    for (;;) {
        const int c = input_.get();
        if (c < 0)
            return RecordError;
        if (c == ':')
            break;
    }
    record.count = readHexByte(checksum);
    if (record.count == 0)
        return RecordEnd;
    record.address = readHexWord(checksum);
    const std::uint8_t type = readHexByte(checksum);
    if (type == RecordExtendedLinear) {
        record.address = readHexWord(checksum);
        readHexByte(checksum);
        return checksum == 0 ? int(RecordExtendedLinear) : int(RecordError);
    }
    for (std::size_t i = 0; i < record.count; ++i)
        record.data[i] = readHexByte(checksum);
    readHexByte(checksum);
    return checksum == 0 ? int(type) : int(RecordError);
}

} // namespace flashimg
