#pragma once
// Builds Intel HEX text for the converter's tests: records with correct checksums, and data
// split into records with the extended linear address records they need.

#include <QByteArray>
#include <cstdint>

namespace hexfixture {

// One record, ":" to checksum, followed by `lineEnd`.
QByteArray record(std::uint8_t type, std::uint16_t address, const QByteArray &data,
                  const QByteArray &lineEnd = "\r\n");

// Same, with the checksum byte replaced by `checksum`.
QByteArray recordWithChecksum(std::uint8_t type, std::uint16_t address, const QByteArray &data,
                              std::uint8_t checksum);

QByteArray extendedLinear(std::uint16_t upper);
QByteArray extendedSegment(std::uint16_t segment);
QByteArray endOfFile();

// `data` placed from `address` on in records of at most `perRecord` bytes; an extended linear
// address record precedes the first record and every change of the upper 16 address bits.
// Records never cross a 64 KiB boundary, as HEX writers make them.
QByteArray dataRecords(std::uint32_t address, const QByteArray &data, int perRecord);

} // namespace hexfixture
