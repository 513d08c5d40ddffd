#pragma once
// CRC-32 worked out by Python's zlib, outside the code under test, so that the board's own
// table is checked against an independent one.

#include <QByteArray>

namespace crc32oracle {

// The CRC-32 of `data` as eight lower-case hexadecimal digits; empty when Python failed.
QByteArray hex(const QByteArray &data);

} // namespace crc32oracle
