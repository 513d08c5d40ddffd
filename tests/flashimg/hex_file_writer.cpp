/*
 * Turns bytes into Intel HEX text. A common body of length, address, type and data gets either its
 * computed checksum or one given by the caller, and is then written as upper-case digits behind a
 * colon. Address and end records are such records of fixed type, and longer data is split into
 * data records with address records put between them where needed.
 */
#include "hex_file_writer.h"

namespace hexfixture {

namespace {
// The length takes one byte, so data may hold at most 255 bytes; 256 would be written as 0.
QByteArray recordBody(std::uint8_t type, std::uint16_t address, const QByteArray &data) {
    QByteArray bytes;
    bytes.append(char(data.size()));
    bytes.append(char(address >> 8));
    bytes.append(char(address & 0xFF));
    bytes.append(char(type));
    bytes.append(data);
    return bytes;
}

// Makes all bytes of a record add up to 0 modulo 256: 01 00 00 00 01 sums to 2 and gives FE.
std::uint8_t checksumOf(const QByteArray &bytes) {
    std::uint8_t sum = 0;
    for (char c : bytes)
        sum = std::uint8_t(sum + std::uint8_t(c));
    return std::uint8_t(0x100 - sum);
}

QByteArray bigEndian(std::uint16_t value) {
    return QByteArray().append(char(value >> 8)).append(char(value & 0xFF));
}
} // namespace

QByteArray recordWithChecksum(std::uint8_t type, std::uint16_t address, const QByteArray &data,
                              std::uint8_t checksum) {
    QByteArray bytes = recordBody(type, address, data);
    bytes.append(char(checksum));
    return ':' + bytes.toHex().toUpper() + "\r\n";
}

QByteArray record(std::uint8_t type, std::uint16_t address, const QByteArray &data,
                  const QByteArray &lineEnd) {
    QByteArray bytes = recordBody(type, address, data);
    bytes.append(char(checksumOf(bytes)));
    return ':' + bytes.toHex().toUpper() + lineEnd;
}

QByteArray extendedLinear(std::uint16_t upper) { return record(4, 0, bigEndian(upper)); }

QByteArray extendedSegment(std::uint16_t segment) { return record(2, 0, bigEndian(segment)); }

QByteArray endOfFile() { return record(1, 0, {}); }

QByteArray dataRecords(std::uint32_t address, const QByteArray &data, int perRecord) {
    QByteArray out;
    qsizetype done = 0;
    bool first = true;
    std::uint16_t upper = 0;
    while (done < data.size()) {
        const std::uint32_t at = address + std::uint32_t(done);
        // Without `first`, data below 0x10000 would get no address record and would fall under
        // whichever one came before it in the file.
        if (first || std::uint16_t(at >> 16) != upper) {
            upper = std::uint16_t(at >> 16);
            out += extendedLinear(upper);
            first = false;
        }
        // At 0x1FFF8 only 8 bytes are left, whatever perRecord allows.
        const qsizetype toBoundary = 0x10000 - (at & 0xFFFF);
        const qsizetype n = std::min({qsizetype(perRecord), data.size() - done, toBoundary});
        out += record(0, std::uint16_t(at & 0xFFFF), data.mid(done, n));
        done += n;
    }
    return out;
}

} // namespace hexfixture
