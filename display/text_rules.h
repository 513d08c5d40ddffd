#pragma once
// The rules that `showText` applies to a text before it is added to the terminal, each one
// pass over the text. The terminal text is 8-bit: one character per received byte, a line
// end is the two characters CR LF.

#include <QByteArray>
#include <QByteArrayView>

namespace display {

inline constexpr char kBackspace = 8;
inline constexpr char kLineFeed = 10;
inline constexpr char kCarriageReturn = 13;
inline constexpr char kEscape = 27;

// A terminal text longer than kSizeLimit characters is cut to its last kKeptSize first.
inline constexpr qsizetype kSizeLimit = 64000;
inline constexpr qsizetype kKeptSize = 16384;

// The codes that "Show Control Chrs" turns into "[XX]": all but BS, TAB, LF, CR and 32 to 127.
constexpr bool isShownAsCode(unsigned char code) {
    return code < 8 || code == 11 || code == 12 || (code >= 14 && code < 32) || code >= 128;
}

// Control characters as codes (when asked) and then backspaces, written to `out`, which is
// replaced. A backspace takes the character before it; one with nothing before it is counted
// instead: the return value is how many characters at the end of the terminal the text
// replaces.
qsizetype applyCodesAndBackspaces(QByteArrayView text, bool showControlChars, QByteArray &out);

// Appends `text` to `out` with an LF after every CR that lacks one (addLF) and a CR before
// every LF that lacks one (addCR). Only `text` is looked at: a CR at its end and an LF at its
// start always lack their partner.
void appendWithLineEnds(QByteArrayView text, bool addLF, bool addCR, QByteArray &out);

} // namespace display
