/*
 * Turns a typed line into bytes in one walk from the left, each branch moving the index past what
 * it has consumed. The first fault ends the walk through faultAt, whose fresh result leaves behind
 * the bytes gathered so far, so a caller never gets half an entry. An empty entry gives no bytes
 * and no fault.
 */
#include "typed_bytes.h"

namespace sessionlog {

namespace {
int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The index counts from 0 and the position from 1, so a fault at the very first character still
// differs from no fault.
TypedBytes faultAt(qsizetype index, const QString &what) {
    TypedBytes result;
    result.faultPosition = index + 1;
    result.fault = what;
    return result;
}
} // namespace

TypedBytes readHexPairs(QStringView entry) {
    TypedBytes result;
    qsizetype i = 0;
    while (i < entry.size()) {
        if (entry[i].isSpace()) {
            ++i;
            continue;
        }
        const int high = hexValue(entry[i]);
        if (high < 0)
            return faultAt(i, QStringLiteral("'%1' is not a hex digit").arg(entry[i]));
        // Blanks may part pairs but not the two digits of one: "2 F" fails at position 1, and so
        // does a lone digit at the end.
        if (i + 1 >= entry.size() || entry[i + 1].isSpace())
            return faultAt(i, QStringLiteral("a byte needs two hex digits"));
        const int low = hexValue(entry[i + 1]);
        if (low < 0)
            return faultAt(i + 1, QStringLiteral("'%1' is not a hex digit").arg(entry[i + 1]));
        result.bytes.append(char(high * 16 + low));
        i += 2;
    }
    return result;
}

TypedBytes readEscapedText(QStringView entry) {
    TypedBytes result;
    qsizetype i = 0;
    while (i < entry.size()) {
        const QChar c = entry[i];
        if (c != QLatin1Char('\\')) {
            // A run up to the next escape goes as UTF-8 at once (pairs of surrogates kept whole).
            qsizetype end = i;
            while (end < entry.size() && entry[end] != QLatin1Char('\\'))
                ++end;
            result.bytes.append(entry.sliced(i, end - i).toUtf8());
            i = end;
            continue;
        }
        if (i + 1 >= entry.size())
            return faultAt(i, QStringLiteral("a backslash ends the line; \\\\ sends one"));
        const QChar kind = entry[i + 1];
        switch (kind.unicode()) {
        case 'r':
            result.bytes.append('\r');
            break;
        case 'n':
            result.bytes.append('\n');
            break;
        case 't':
            result.bytes.append('\t');
            break;
        case '\\':
            result.bytes.append('\\');
            break;
        case 'x': {
            // A digit missing at the end of the entry counts as a bad one, so "\x4" is refused at
            // its backslash, while "\x41" gives 4 * 16 + 1 = 65.
            const int high = i + 2 < entry.size() ? hexValue(entry[i + 2]) : -1;
            const int low = i + 3 < entry.size() ? hexValue(entry[i + 3]) : -1;
            if (high < 0 || low < 0)
                return faultAt(i, QStringLiteral("\\x needs two hex digits"));
            result.bytes.append(char(high * 16 + low));
            i += 4;
            // Goes on with the while loop, passing over the step of two below that suits the
            // shorter escapes.
            continue;
        }
        default:
            return faultAt(i, QStringLiteral("unknown escape \\%1 (known: \\r \\n \\t \\\\ \\xNN)").arg(kind));
        }
        i += 2;
    }
    return result;
}

} // namespace sessionlog
