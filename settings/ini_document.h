#pragma once
// The text of an INI file, read by name and edited one key at a time.
//
// The text is kept as the bytes it was given; nothing is parsed ahead. A read or a write walks
// the lines: "[Name]" opens a section (blanks around the name dropped), "Key=Value" gives a
// value (the key is the text before the first '=', blanks around key and value dropped), and
// every other line (comments, blank lines, lines before the first section) is passed over.
// Names compare without regard to the case of ASCII letters. When a name occurs twice, the
// first section of that name and the first key in it count, for reads and writes alike.
//
// A write changes only the bytes of the one value it sets, so every other line keeps its
// bytes, its place and its line end. A missing key goes after the last key of its section, a
// missing section at the end of the text, both with the line end the text already uses
// (LF for a text that has none yet).
//
// A line ends at LF; a CR right before it, or right before the end of the text, belongs to
// the line end. Blanks are space characters.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace settings {

class IniDocument {
public:
    // Longer values are cut to this many characters when read.
    static constexpr qsizetype kMaxValueLength = 2047;

    IniDocument() = default;
    explicit IniDocument(QByteArray text) : text_(std::move(text)) {}

    const QByteArray &text() const { return text_; }

    // Nothing when the section or the key is missing; an empty value is a value.
    std::optional<QByteArray> value(QByteArrayView section, QByteArrayView key) const;

    // The value is written up to its first line break, which would start a line of its own
    // that the next read takes for another key or section, and without the blanks around it,
    // which a read drops anyway.
    void setValue(QByteArrayView section, QByteArrayView key, QByteArrayView value);

private:
    struct Found {
        bool section = false;
        bool key = false;
        qsizetype valueBegin = 0; // the key's value, blanks around it excluded
        qsizetype valueEnd = 0;
        qsizetype appendAt = 0; // just past the section's last key line, or its header line
    };

    Found find(QByteArrayView section, QByteArrayView key) const;
    QByteArrayView lineEnd() const;

    QByteArray text_;
};

} // namespace settings
