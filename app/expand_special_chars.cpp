/*
 * Copies the text character by character, replacing each "#" escape with the character it codes
 * for.
 */
#include "expand_special_chars.h"

namespace {
constexpr qsizetype kMaxResult = 100;

bool endsDigits(char c) { return c == ' ' || c == '\r' || c == '\n'; }
} // namespace

QByteArray expandSpecialChars(const QByteArray &text) {
    QByteArray result;
    for (qsizetype i = 0; i < text.size() && result.size() < kMaxResult;) {
        char c = text[i++];
        if (c == '#') {
            // "#65 B" gives 6, then 65, which is "A"; the blank stays, so the result is "A B".
            unsigned value = 0;
            for (; i < text.size() && !endsDigits(text[i]); ++i)
                value = value * 10 + unsigned(static_cast<unsigned char>(text[i])) - 48u;
            c = char(value & 0xFF);
        }
        if (c == '\0')
            break;
        result.append(c);
    }
    return result;
}
