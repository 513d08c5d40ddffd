#pragma once
// YMODEM's block 0: what the sender tells of a file before its data, and the batch's end.
//
// The block holds the file's name, a NUL, then fields in ASCII separated by spaces: the size
// in decimal, the modification time in octal seconds since 1970, the mode in octal (and, from
// some senders, more fields that say nothing of this file); NUL bytes fill the rest. A block
// whose name is empty ends the batch. What comes from the line is outside input: a block
// that cannot be read so is damaged, and the name is made safe before it is used
// (received_name.h).

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

namespace xmodem {

struct YModemHeader {
    bool endOfBatch = false;
    QByteArray name;            // as it came, not yet made safe
    std::optional<qint64> size; // none when the sender gave none
    std::optional<qint64> modified; // seconds since 1970
};

// The largest size a header may announce: what the file events' sizes can hold.
inline constexpr qint64 kLargestAnnouncedSize = 0x7fffffff;

// The header in `block`, or none when the block cannot be one: no NUL after the name, a size
// that is not a decimal number or lies beyond kLargestAnnouncedSize. A time that is not an
// octal number is left out rather than refused (the file is still whole without it).
std::optional<YModemHeader> parseYModemHeader(const quint8 *block, int size);

// The block 0 for a file: `name` (its base name, UTF-8), its size, time and mode, in a block
// of 128 bytes, or 1024 when the name needs it; its size is put in `blockSize`.
void buildYModemHeader(quint8 *block, int &blockSize, const QByteArray &name, qint64 size, qint64 modified,
                       unsigned mode);

} // namespace xmodem
