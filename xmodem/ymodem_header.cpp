/*
 * Reads and writes the text fields of a YMODEM block 0. Parsing cuts the block at its first two
 * NULs into a name and a list of fields; a bad size condemns the whole block, a bad time only
 * itself. Building lays out name, size, time and mode in that same order and picks the block
 * length.
 */
#include "ymodem_header.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace xmodem {

namespace {
// Digits of `base` only, at most `limit`; none for anything else (a sign, a stray byte).
std::optional<qint64> parseNumber(const QByteArray &text, int base, qint64 limit) {
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const char c : text) {
        const int digit = c - '0';
        if (digit < 0 || digit >= base)
            return std::nullopt;
        // The limit is checked after each digit, so value cannot overflow: from the octal limit of
        // max / 8, one more digit gives at most max itself.
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}
} // namespace

std::optional<YModemHeader> parseYModemHeader(const quint8 *block, int size) {
    const char *const text = reinterpret_cast<const char *>(block);
    const auto nameEnd = static_cast<const char *>(std::memchr(text, 0, size_t(size)));
    if (!nameEnd)
        return std::nullopt;
    YModemHeader header;
    header.name = QByteArray(text, nameEnd - text);
    if (header.name.isEmpty()) {
        header.endOfBatch = true;
        return header;
    }
    const char *const fieldsStart = nameEnd + 1;
    const char *const blockEnd = text + size;
    const char *const fieldsEnd = std::find(fieldsStart, blockEnd, '\0');
    const QList<QByteArray> fields =
        QByteArray(fieldsStart, fieldsEnd - fieldsStart).split(' ');
    // Two spaces in a row split into an empty field, which would otherwise be taken for the size
    // or the time.
    QList<QByteArray> present;
    for (const QByteArray &field : fields)
        if (!field.isEmpty())
            present.append(field);
    if (!present.isEmpty()) {
        header.size = parseNumber(present[0], 10, kLargestAnnouncedSize);
        if (!header.size)
            return std::nullopt;
    }
    if (present.size() > 1)
        header.modified = parseNumber(present[1], 8, std::numeric_limits<qint64>::max() / 8);
    return header;
}

void buildYModemHeader(quint8 *block, int &blockSize, const QByteArray &name, qint64 size, qint64 modified,
                       unsigned mode) {
    const QByteArray fields = QByteArray::number(size) + ' ' + QByteArray::number(modified, 8) + ' ' +
                              QByteArray::number(mode, 8);
    // Name, NUL, fields, and a NUL that ends them.
    const qsizetype needed = name.size() + 1 + fields.size() + 1;
    // A 100-byte name with 23 bytes of fields needs 125 and fits in 128; a 104-byte name needs 129
    // and takes 1024.
    blockSize = needed <= 128 ? 128 : 1024;
    std::fill_n(block, blockSize, quint8(0));
    const QByteArray content = (name + '\0' + fields).left(blockSize - 1);
    std::copy(content.cbegin(), content.cend(), block);
}

} // namespace xmodem
