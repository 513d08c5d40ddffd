/*
 * Converts text to a 32-bit integer through one parser, which steps over blanks, sign and prefix
 * in that order and then takes digits up to the end. It reports failure as an empty optional, and
 * the two public functions differ in what they make of that: one throws, the other returns the
 * fallback.
 */
#include "integer_conversion.h"

#include <optional>

namespace settings {

namespace {

int digitValue(char c, int base) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::optional<std::int32_t> convert(QByteArrayView text) {
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the prefix: "-$10" gives -16, while "$-10" fails because '-' is no
    // digit.
    if (i < size && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < size && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Blanks, a sign or a prefix with no digit after them fail here; otherwise the loop would be
    // skipped and "0x" would read as 0.
    if (i == size)
        return std::nullopt;
    // The magnitude is checked after every digit, so it never exceeds what 64 bits hold.
    const std::int64_t limit = negative ? -std::int64_t(INT32_MIN) : INT32_MAX;
    std::int64_t magnitude = 0;
    for (; i < size; ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0)
            return std::nullopt;
        magnitude = magnitude * base + digit;
        // The limit is one higher after a minus: "-2147483648" passes, "2147483648" fails.
        if (magnitude > limit)
            return std::nullopt;
    }
    return std::int32_t(negative ? -magnitude : magnitude);
}

} // namespace

IntegerConversionError::IntegerConversionError(const QString &text)
    : std::runtime_error(QStringLiteral("'%1' is not a valid integer value").arg(text).toStdString()) {}

std::int32_t toInteger(const QString &text) {
    // Characters outside Latin-1 become '?', which is no digit: the text fails as it should.
    const std::optional<std::int32_t> value = convert(text.toLatin1());
    if (!value)
        throw IntegerConversionError(text);
    return *value;
}

std::int32_t toIntegerOr(QByteArrayView text, std::int32_t fallback) {
    return convert(text).value_or(fallback);
}

} // namespace settings
