#include "sequence_rewriter.h"

#include <QVarLengthArray>

#include <cstring>
#include <utility>

namespace ansi {

namespace {

constexpr char kEscape = 0x1b;
constexpr char kCancel = 0x18;
constexpr char kSubstitute = 0x1a;
constexpr int kMaxSignificantDigits = 9;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of one SGR parameter (digits only; an empty one is 0, as for libvterm).
int parameterValue(QByteArrayView field) {
    int value = 0;
    for (const char c : field)
        value = value * 10 + (c - '0');
    return value;
}

} // namespace

void SequenceRewriter::rewrite(QByteArrayView bytes, QByteArray &out) {
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        if (mode_ == Mode::Text) {
            const void *escape = std::memchr(at, kEscape, std::size_t(end - at));
            const char *stop = escape ? static_cast<const char *>(escape) : end;
            out.append(at, stop - at);
            at = stop;
            if (escape) {
                mode_ = Mode::Escape;
                ++at;
            }
            continue;
        }
        if (mode_ == Mode::Escape) {
            if (*at == '[') {
                held_ = "\x1b[";
                significantDigits_ = 0;
                mode_ = Mode::Held;
                ++at;
            } else {
                out += kEscape; // the byte after it is read as text would be
                mode_ = Mode::Text;
            }
            continue;
        }
        const char c = *at++;
        const bool held = mode_ == Mode::Held;
        if (isDigit(c)) {
            passDigit(c, out);
        } else if (c >= 0x20 && c <= 0x3f) {
            significantDigits_ = 0;
            (held ? held_ : out) += c;
        } else if (c >= 0x40 && c <= 0x7e) {
            if (held)
                finishHeld(c, out);
            else
                out += c;
            mode_ = Mode::Text;
        } else if (c == kEscape || c == kCancel || c == kSubstitute || (c & 0x80)) {
            // The sequence ends unfinished; libvterm sees it as it came.
            if (held)
                out += held_;
            if (c == kEscape) {
                mode_ = Mode::Escape;
            } else {
                out += c;
                mode_ = Mode::Text;
            }
        } else {
            // Other controls act inside a sequence without ending it: passing them before
            // the held part has the same effect.
            out += c;
        }
        if (mode_ == Mode::Held && held_.size() >= kHeldLimit) {
            out += held_;
            mode_ = Mode::Passing;
        }
    }
}

void SequenceRewriter::passDigit(char digit, QByteArray &out) {
    if (digit != '0' || significantDigits_ > 0) {
        if (significantDigits_ == kMaxSignificantDigits)
            return;
        ++significantDigits_;
    }
    (mode_ == Mode::Held ? held_ : out) += digit;
}

qsizetype SequenceRewriter::takeSavedLinesErasedAt() {
    return std::exchange(savedLinesErasedAt_, -1);
}

void SequenceRewriter::finishHeld(char final, QByteArray &out) {
    const QByteArrayView parameters = QByteArrayView(held_).sliced(2);
    if (parameters.isEmpty() && final == 's') {
        out += "\x1b" "7";
        return;
    }
    if (parameters.isEmpty() && final == 'u') {
        out += "\x1b" "8";
        return;
    }
    if (final == 'm') {
        rewriteGraphicRendition(parameters, out);
        return;
    }
    out += held_;
    out += final;
    if (final == 'J' && parameters == "3")
        savedLinesErasedAt_ = out.size();
}

void SequenceRewriter::rewriteGraphicRendition(QByteArrayView parameters, QByteArray &out) const {
    for (const char c : parameters) {
        if (!isDigit(c) && c != ';' && c != ':') { // a private or intermediate form: not SGR
            out += held_;
            out += 'm';
            return;
        }
    }
    QVarLengthArray<QByteArrayView, 16> fields;
    for (qsizetype start = 0;;) {
        const qsizetype semicolon = parameters.indexOf(';', start);
        fields.append(parameters.sliced(start, (semicolon < 0 ? parameters.size() : semicolon) - start));
        if (semicolon < 0)
            break;
        start = semicolon + 1;
    }
    QByteArray kept;
    bool changed = false;
    const auto keep = [&kept](QByteArrayView field) {
        if (!kept.isEmpty())
            kept += ';';
        kept += field;
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QByteArrayView field = fields[i];
        if (field.contains(':')) { // sub-parameters (38:2:r:g:b, 4:3) carry no faint or font
            keep(field);
            continue;
        }
        const int value = parameterValue(field);
        if ((value == 38 || value == 48) && i + 1 < fields.size()) {
            // The colour's own numbers follow: 5;n or 2;r;g;b, never read as attributes.
            keep(field);
            const int palette = parameterValue(fields[++i]);
            keep(fields[i]);
            const qsizetype numbers = palette == 5 ? 1 : palette == 2 ? 3 : 0;
            for (qsizetype n = 0; n < numbers && i + 1 < fields.size(); ++n)
                keep(fields[++i]);
        } else if (value == 2) {
            keep("11");
            changed = true;
        } else if (value == 22) {
            keep("22;10");
            changed = true;
        } else if (value >= 10 && value <= 19) {
            changed = true;
        } else {
            keep(field);
        }
    }
    if (!changed) {
        out += held_;
        out += 'm';
    } else if (!kept.isEmpty()) {
        out += "\x1b[";
        out += kept;
        out += 'm';
    }
}

} // namespace ansi
