#pragma once
// XModem frames as a peer puts them on the line, for the tests' own peers.

#include <QByteArray>

namespace xmtest {

enum class Check { Sum, Crc };

// A block: header (SOH for 128 bytes, STX for 1024), number, complement, `data` padded with
// `pad` to the block size, and the check value of the data.
QByteArray block(int number, const QByteArray &data, int size, Check check, char pad = '\0');

// The check value bytes of `data` as the line carries them.
QByteArray checkBytes(const QByteArray &data, Check check);

// `data` followed by `pad` bytes up to the next multiple of `size` (one whole block for empty data).
QByteArray padded(const QByteArray &data, int size, char pad = '\0');

// `file` holds `data` and then nothing but `pad` bytes, less than a block of them.
bool holdsExactly(const QByteArray &file, const QByteArray &data, char pad);

// Deterministic bytes that are not all alike.
QByteArray pattern(qsizetype size, int seed = 1);

} // namespace xmtest
