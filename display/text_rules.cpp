#include "text_rules.h"

namespace display {

qsizetype applyCodesAndBackspaces(QByteArrayView text, bool showControlChars, QByteArray &out) {
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    out.resize(showControlChars ? 4 * text.size() : text.size()); // "[XX]" is the longest
    char *const begin = out.data();
    char *end = begin;
    qsizetype unmatched = 0;
    // Taking the first backspace again and again is the same as one pass that treats the text
    // written so far as a stack.
    for (const char c : text) {
        const auto code = static_cast<unsigned char>(c);
        if (c == kBackspace) {
            if (end == begin)
                ++unmatched;
            else
                --end;
        } else if (showControlChars && isShownAsCode(code)) {
            *end++ = '[';
            *end++ = kHexDigits[code >> 4];
            *end++ = kHexDigits[code & 15];
            *end++ = ']';
        } else {
            *end++ = c;
        }
    }
    out.resize(end - begin);
    return unmatched;
}

void appendWithLineEnds(QByteArrayView text, bool addLF, bool addCR, QByteArray &out) {
    if (!addLF && !addCR) {
        out.append(text);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size()); // at most one added character per character
    char *end = out.data() + start;
    const char *const in = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = in[i];
        // An LF that step "Add LF" inserts always follows a CR, so whether an LF lacks its CR
        // can be read from the text as it was given.
        if (c == kLineFeed && addCR && (i == 0 || in[i - 1] != kCarriageReturn))
            *end++ = kCarriageReturn;
        *end++ = c;
        if (c == kCarriageReturn && addLF && (i + 1 == n || in[i + 1] != kLineFeed))
            *end++ = kLineFeed;
    }
    out.resize(end - out.constData());
}

} // namespace display
