/*
 * Finds and edits values by their offsets in the one text, without building a table of names.
 * Reads and writes both go through find, which cuts the text into lines, classifies each and stops
 * at the first match, so a write lands on the very value a read would return. The offsets hold
 * only until the text changes, so setValue completes its search before its single edit.
 */
#include "ini_document.h"

#include <algorithm>

namespace settings {

namespace {

struct Line {
    qsizetype begin;
    qsizetype contentEnd; // where the line end starts
    qsizetype end;        // past the line end
};

// For "A=1\r\nB" from 0 the LF is at 4, so the content ends at 3 and the next line begins at 5.
// The CR is looked for only past `begin`, so an empty line doesn't take a byte of the line before.
Line lineAt(const QByteArray &text, qsizetype begin) {
    const qsizetype lf = text.indexOf('\n', begin);
    const qsizetype end = lf < 0 ? text.size() : lf + 1;
    const qsizetype beforeEnd = lf < 0 ? text.size() : lf;
    const bool crBefore = beforeEnd > begin && text[beforeEnd - 1] == '\r';
    return {begin, crBefore ? beforeEnd - 1 : beforeEnd, end};
}

// [begin, end) narrowed to leave out the blanks at both ends.
void trimBlanks(QByteArrayView text, qsizetype &begin, qsizetype &end) {
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
}

// Bytes outside A to Z stay as they are, so other letters must match byte for byte, whatever the
// locale.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

enum class LineKind { Other, Header, Key };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArrayView name;
    qsizetype valueBegin = 0;
    qsizetype valueEnd = 0;
};

// The offsets returned count from the start of the whole text, not of the line, so that setValue
// can replace there directly. The name is a view into `text`, which has to outlive it.
ParsedLine parseLine(const QByteArray &text, const Line &line) {
    qsizetype begin = line.begin;
    qsizetype end = line.contentEnd;
    trimBlanks(text, begin, end);
    const QByteArrayView content(text.constData() + begin, end - begin);
    ParsedLine parsed;
    if (content.startsWith('[')) {
        const qsizetype close = content.indexOf(']');
        qsizetype nameBegin = begin + 1;
        // A header without its ']' takes the rest of the line as its name; text after a ']' is
        // ignored.
        qsizetype nameEnd = close < 0 ? end : begin + close;
        trimBlanks(text, nameBegin, nameEnd);
        parsed.kind = LineKind::Header;
        parsed.name = QByteArrayView(text.constData() + nameBegin, nameEnd - nameBegin);
        return parsed;
    }
    // Only the first '=' divides: "a=b=c" is key "a" with value "b=c".
    const qsizetype equals = content.indexOf('=');
    if (equals < 0)
        return parsed;
    qsizetype keyBegin = begin;
    qsizetype keyEnd = begin + equals;
    trimBlanks(text, keyBegin, keyEnd);
    parsed.kind = LineKind::Key;
    parsed.name = QByteArrayView(text.constData() + keyBegin, keyEnd - keyBegin);
    parsed.valueBegin = begin + equals + 1;
    parsed.valueEnd = end;
    trimBlanks(text, parsed.valueBegin, parsed.valueEnd);
    return parsed;
}

// What of a value the file can hold: the text before its first line break, without the
// blanks around it (a read would drop them).
QByteArrayView storableValue(QByteArrayView value) {
    const auto lineBreak = std::find_if(value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; });
    qsizetype end = lineBreak - value.begin();
    qsizetype begin = 0;
    trimBlanks(value, begin, end);
    return value.sliced(begin, end - begin);
}

} // namespace

IniDocument::Found IniDocument::find(QByteArrayView section, QByteArrayView key) const {
    Found found;
    bool inSection = false;
    for (qsizetype pos = 0; pos < text_.size();) {
        const Line line = lineAt(text_, pos);
        pos = line.end;
        const ParsedLine parsed = parseLine(text_, line);
        if (parsed.kind == LineKind::Header) {
            if (inSection)
                break; // the first section of that name has ended
            inSection = sameName(parsed.name, section);
            if (inSection) {
                found.section = true;
                // A section without keys gets its first one right under the header.
                found.appendAt = line.end;
            }
        } else if (inSection && parsed.kind == LineKind::Key) {
            // Moves on with each key line, so a new key goes before the blank lines that close the
            // section.
            found.appendAt = line.end;
            if (sameName(parsed.name, key)) {
                found.key = true;
                found.valueBegin = parsed.valueBegin;
                found.valueEnd = parsed.valueEnd;
                break;
            }
        }
    }
    return found;
}

QByteArrayView IniDocument::lineEnd() const {
    const qsizetype lf = text_.indexOf('\n');
    // The first line end decides for the whole text, even where later ones differ.
    return lf > 0 && text_[lf - 1] == '\r' ? QByteArrayView("\r\n") : QByteArrayView("\n");
}

std::optional<QByteArray> IniDocument::value(QByteArrayView section, QByteArrayView key) const {
    const Found found = find(section, key);
    if (!found.key)
        return std::nullopt;
    // Only the returned copy is cut; the text keeps the whole value.
    return text_.sliced(found.valueBegin, std::min(found.valueEnd - found.valueBegin, kMaxValueLength));
}

void IniDocument::setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value) {
    const QByteArrayView written = storableValue(value);
    const Found found = find(section, key);
    if (found.key) {
        // Blanks around the old value stay: "Key = 1" set to 22 becomes "Key = 22".
        text_.replace(found.valueBegin, found.valueEnd - found.valueBegin, written);
        return;
    }
    const QByteArrayView eol = lineEnd();
    QByteArray added;
    if (!found.section)
        added.append('[').append(section).append(']').append(eol);
    added.append(key).append('=').append(written).append(eol);
    const qsizetype at = found.section ? found.appendAt : text_.size();
    // With "[S]\na=1", adding b=2 must first end the line of a, or the text would read "a=1b=2".
    // After a lone CR just the LF is added, which makes the pair whole.
    if (at > 0 && text_[at - 1] != '\n') // the line before has no line end yet: complete it
        added.prepend(text_[at - 1] == '\r' ? QByteArrayView("\n") : eol);
    text_.insert(at, added);
}

} // namespace settings
