/*
 * Carries out the display rules one after the other on a full copy of the terminal text.
 * showRxText hands this object to the shared template, which calls back into showText and clear.
 * Each showText call reworks its own copy of the piece and changes text_ only in the size cut at
 * the start and the replacement at the end.
 */
#include "reference_terminal.h"

#include <utility>

#include "show_rx_text.h"
#include "text_rules.h"

namespace display {

ReferenceTerminal::ReferenceTerminal(QByteArray text)
    : text_(std::move(text)), selectionStart_(text_.size()) {}

void ReferenceTerminal::select(qsizetype start, qsizetype length) {
    selectionStart_ = start;
    selectionLength_ = length;
}

void ReferenceTerminal::clear() {
    text_.clear();
    select(0, 0);
}

void ReferenceTerminal::showRxText(QByteArrayView text, const DisplayOptions &options) {
    display::showRxText(*this, text, options);
}

void ReferenceTerminal::showText(QByteArrayView piece, const DisplayOptions &options) {
    QByteArray t = piece.toByteArray();

    // Size limit.
    if (text_.size() > kSizeLimit)
        text_ = text_.right(kKeptSize);

    // Caret to the end, nothing selected.
    select(text_.size(), 0);
    // Measured after the size cut, so it bounds what backspaces can replace.
    const qsizetype l = text_.size();
    qsizetype replaced = 0; // the last characters of the terminal that the text replaces

    // Control characters.
    if (options.showControlChars) {
        // Codes go in before backspaces are handled, so a backspace after code 1, shown as [01],
        // erases only the closing bracket.
        QByteArray shown;
        for (const char c : t) {
            const auto code = static_cast<unsigned char>(c);
            if (isShownAsCode(code))
                shown += '[' + QByteArray::number(code, 16).toUpper().rightJustified(2, '0') + ']';
            else
                shown += c;
        }
        t = shown;
    }

    // Backspaces.
    for (qsizetype at = t.indexOf(kBackspace); at >= 0; at = t.indexOf(kBackspace)) {
        // A backspace at the start reaches into the terminal, but no further than its l
        // characters: three backspaces and "x" on a terminal holding "ab" give replaced = 2 and
        // leave "x".
        if (at == 0) {
            t.remove(0, 1);
            if (replaced < l)
                ++replaced;
        } else {
            // Takes the backspace and the character before it: "ab", backspace, "c" becomes "ac".
            t.remove(at - 1, 2);
        }
    }

    // Upload filter.
    if (options.textUploadActive && t.contains(char(options.waitCharCode() & 0xFF)))
        return;

    // Add LF.
    if (options.addLF) {
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == kCarriageReturn && (i + 1 == t.size() || t[i + 1] != kLineFeed))
                t.insert(i + 1, kLineFeed);
        }
    }

    // Add CR.
    if (options.addCR) {
        // Runs on the result of the LF step, so with both options on a lone CR is already CR LF
        // here and gains nothing more.
        for (qsizetype i = 0; i < t.size(); ++i) {
            if (t[i] == kLineFeed && (i == 0 || t[i - 1] != kCarriageReturn))
                t.insert(i++, kCarriageReturn);
        }
    }

    // Replacement of the last characters, if any.
    text_.replace(l - replaced, replaced, t);
    select(text_.size(), 0);
}

} // namespace display
