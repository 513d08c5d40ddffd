#include "sequence_rewriter.h"

#include <QVarLengthArray>

#include <utility>

namespace ansi {

namespace {

constexpr char kEscape = 0x1b;
constexpr char kCancel = 0x18;
constexpr char kSubstitute = 0x1a;
constexpr int kMaxSignificantDigits = 9;
constexpr char kReplacement[] = "\xef\xbf\xbd"; // U+FFFD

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
            at = passText(at, end, out);
            if (at < end) { // at an ESC
                mode_ = Mode::Escape;
                ++at;
            }
            continue;
        }
        if (mode_ == Mode::Escape) {
            if (*at == '_' || *at == '^' || *at == 'X') {
                mode_ = Mode::DroppedString;
                ++at;
            } else if (*at == '[') {
                held_ = "\x1b[";
                significantDigits_ = 0;
                parameters_ = 1;
                mode_ = Mode::Held;
                ++at;
            } else if (*at == '7' || *at == '8') {
                if (*at++ == '7')
                    saveCursor(out);
                else
                    restoreCursor(out);
                mode_ = Mode::Text;
            } else if (*at == '(' || *at == ')') {
                designating_ = *at == '(' ? 0 : 1;
                out += kEscape;
                out += *at++;
                mode_ = Mode::Designating;
            } else if (*at >= 0x20 && *at < 0x30) {
                out += kEscape; // another intermediate byte (ESC # 8, ESC SP F)
                out += *at++;
                mode_ = Mode::Intermediate;
            } else if (static_cast<unsigned char>(*at) >= 0x80) {
                // No sequence: the ESC goes, the byte is text. libvterm would keep the escape
                // it has begun (an ESC ( or an ESC passed on already) over such bytes, and take
                // a later [ for a CSI sequence: a CAN ends it there.
                out += kCancel;
                mode_ = Mode::Text;
            } else if (*at == kCancel || *at == kSubstitute) {
                mode_ = Mode::Text; // cancelled: the ESC goes, the control passes
            } else if (*at == 0x7f) {
                ++at; // ignored inside a sequence
            } else if (*at < 0x20 && *at != kEscape) {
                out += *at++; // acts inside a sequence without ending it, the ESC still waiting
            } else {
                out += kEscape; // the byte after it is read as text would be
                mode_ = Mode::Text;
            }
            continue;
        }
        if (mode_ == Mode::Designating || mode_ == Mode::Intermediate) {
            // As inside any sequence: bytes past ASCII and DEL are dropped, other controls act
            // before it. A set named with an intermediate byte (ESC ( % 5) is not followed.
            const char c = *at++;
            const auto byte = static_cast<unsigned char>(c);
            const bool designating = mode_ == Mode::Designating;
            if (c == kEscape) {
                mode_ = Mode::Escape; // unfinished: libvterm leaves it too
            } else if (c == kCancel || c == kSubstitute) {
                out += c;
                mode_ = Mode::Text;
            } else if (byte < 0x20) {
                out += c;
            } else if (c == '[') {
                // libvterm begins a CSI sequence here, after the intermediate bytes, as after
                // a lone ESC: it passes unrewritten, within the limits of every sequence.
                out += c;
                significantDigits_ = 0;
                parameters_ = 1;
                mode_ = Mode::Passing;
            } else if (byte < 0x7f) {
                out += c;
                if (byte >= 0x30)
                    mode_ = Mode::Text;
                if (designating)
                    charsets_[designating_] = byte < 0x30 ? 0 : c;
            }
            continue;
        }
        if (mode_ == Mode::DroppedString || mode_ == Mode::DroppedStringEscape) {
            at = dropString(at, end);
            continue;
        }
        const char c = *at++;
        const bool held = mode_ == Mode::Held;
        if (isDigit(c)) {
            if (parameters_ <= kMaxParameters)
                passDigit(c, out);
        } else if (c == ';' || c == ':') {
            significantDigits_ = 0;
            if (++parameters_ <= kMaxParameters)
                (held ? held_ : out) += c;
        } else if (c >= 0x20 && c <= 0x3f) {
            significantDigits_ = 0;
            (held ? held_ : out) += c;
        } else if (c >= 0x40 && c <= 0x7e) {
            if (held)
                finishHeld(c, out);
            else
                out += c;
            mode_ = Mode::Text;
        } else if (c & 0x80) {
            // No byte of a sequence: dropped, so that libvterm, whatever it makes of one,
            // sees the same sequence as here.
        } else if (c == kEscape || c == kCancel || c == kSubstitute) {
            // The sequence ends unfinished; libvterm sees it as it came.
            if (held)
                out += held_;
            if (c == kEscape) {
                mode_ = Mode::Escape;
            } else {
                out += c;
                mode_ = Mode::Text;
            }
        } else if (c == 0x7f) {
            // ignored inside a sequence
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

const char *SequenceRewriter::passText(const char *at, const char *end, QByteArray &out) {
    while (at < end) {
        const unsigned char c = static_cast<unsigned char>(*at);
        if (characterLength_ > 0) {
            if (c >= nextLowest_ && c <= nextHighest_) {
                character_[characterLength_++] = char(c);
                nextLowest_ = 0x80;
                nextHighest_ = 0xbf;
                if (characterLength_ == characterNeeds_) {
                    out.append(character_, characterLength_);
                    characterLength_ = 0;
                }
                ++at;
                continue;
            }
            out += kReplacement; // cut short; the byte is read afresh
            characterLength_ = 0;
        }
        if (c == 0x1b)
            return at;
        if (c < 0x80) {
            const char *plain = at;
            while (at < end && static_cast<unsigned char>(*at) < 0x80 && *at != kEscape)
                ++at;
            out.append(plain, at - plain);
            continue;
        }
        startCharacter(c, out);
        ++at;
    }
    return at;
}

const char *SequenceRewriter::dropString(const char *at, const char *end) {
    while (at < end) {
        const char c = *at;
        if (mode_ == Mode::DroppedStringEscape) {
            if (c == '\\') {
                mode_ = Mode::Text;
                return at + 1;
            }
            mode_ = Mode::Escape; // another sequence ends the string and begins
            return at;
        }
        if (c == kEscape) {
            mode_ = Mode::DroppedStringEscape;
        } else if (c == kCancel || c == kSubstitute) {
            mode_ = Mode::Text;
            return at + 1;
        }
        ++at;
    }
    return at;
}

void SequenceRewriter::startCharacter(unsigned char lead, QByteArray &out) {
    // The well-formed sequences of the Unicode standard (table 3-7): no overlong forms, no
    // surrogates, nothing past U+10FFFF.
    nextLowest_ = 0x80;
    nextHighest_ = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        characterNeeds_ = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        characterNeeds_ = 3;
        if (lead == 0xe0)
            nextLowest_ = 0xa0;
        else if (lead == 0xed)
            nextHighest_ = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        characterNeeds_ = 4;
        if (lead == 0xf0)
            nextLowest_ = 0x90;
        else if (lead == 0xf4)
            nextHighest_ = 0x8f;
    } else {
        out += kReplacement;
        return;
    }
    character_[0] = char(lead);
    characterLength_ = 1;
}

void SequenceRewriter::passDigit(char digit, QByteArray &out) {
    if (digit != '0' || significantDigits_ > 0) {
        if (significantDigits_ == kMaxSignificantDigits)
            return;
        ++significantDigits_;
    }
    (mode_ == Mode::Held ? held_ : out) += digit;
}

void SequenceRewriter::saveCursor(QByteArray &out) {
    savedCharsets_[0] = charsets_[0];
    savedCharsets_[1] = charsets_[1];
    out += "\x1b" "7";
}

// Both designations are sent, also when they seem unchanged: a reset (ESC c, "C&lear
// screen") may have changed libvterm's without passing here. One that was not followed is
// left as it is.
void SequenceRewriter::restoreCursor(QByteArray &out) {
    out += "\x1b" "8";
    for (int set = 0; set < 2; ++set) {
        charsets_[set] = savedCharsets_[set];
        if (charsets_[set] != 0) {
            out += set == 0 ? "\x1b(" : "\x1b)";
            out += charsets_[set];
        }
    }
}

qsizetype SequenceRewriter::takeSavedLinesErasedAt() {
    return std::exchange(savedLinesErasedAt_, -1);
}

void SequenceRewriter::finishHeld(char final, QByteArray &out) {
    const QByteArrayView parameters = QByteArrayView(held_).sliced(2);
    if (final == 'b')
        return; // libvterm 0.1.4 repeats a character of no width, or none, for ever
    if (parameters.isEmpty() && final == 's') {
        saveCursor(out);
        return;
    }
    if (parameters.isEmpty() && final == 'u') {
        restoreCursor(out);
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

void SequenceRewriter::rewriteGraphicRendition(QByteArrayView parameters, QByteArray &out) {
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
    QByteArray &kept = kept_;
    kept.resize(0);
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
        if ((value == 38 || value == 48) && i + 1 < fields.size() && !fields[i + 1].contains(':')) {
            // The colour's own numbers follow: 5;n or 2;r;g;b, never read as attributes.
            keep(field);
            const int palette = parameterValue(fields[++i]);
            keep(fields[i]);
            const qsizetype numbers = palette == 5 ? 1 : palette == 2 ? 3 : 0;
            for (qsizetype n = 0; n < numbers && i + 1 < fields.size(); ++n)
                keep(fields[++i]);
        } else if (value == 38 || value == 48) {
            // A colour with no numbers after it: libvterm 0.1.4 would read them from past the
            // sequence's parameters, whatever an earlier sequence left there.
            changed = true;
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
