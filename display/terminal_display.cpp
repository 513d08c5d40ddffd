/*
 * Turns display calls into one pending edit while tracking only lengths. The terminal counts as
 * two parts: what is left of the text area since the last take, and pending_.append behind it.
 * Cuts at the front use up the old part first, cuts at the back the appended part first.
 */
#include "terminal_display.h"

#include <algorithm>
#include <utility>

#include "show_rx_text.h"
#include "text_rules.h"

namespace display {

TerminalDisplay::TerminalDisplay(qsizetype length) : takenLength_(length) {}

void TerminalDisplay::showText(QByteArrayView text, const DisplayOptions &options) {
    // At 70000 characters this removes 53616 and keeps 16384.
    if (length() > kSizeLimit)
        removeFront(length() - kKeptSize);
    pending_.caretToEnd = true;
    const qsizetype replaced =
        std::min(applyCodesAndBackspaces(text, options.showControlChars, prepared_), length());
    if (options.textUploadActive && prepared_.contains(char(options.waitCharCode() & 0xFF)))
        return;
    // Waits until the upload filter has passed, so a text dropped there replaces nothing.
    removeBack(replaced);
    appendWithLineEnds(prepared_, options.addLF, options.addCR, pending_.append);
}

void TerminalDisplay::showRxText(QByteArrayView text, const DisplayOptions &options) {
    display::showRxText(*this, text, options);
}

void TerminalDisplay::clear() {
    dropTakenText();
    pending_.append.clear();
}

qsizetype TerminalDisplay::length() const {
    return keptLength() + pending_.append.size();
}

TerminalEdit TerminalDisplay::takeEdit() {
    // The new length must be computed before the exchange empties pending_.
    takenLength_ = length();
    return std::exchange(pending_, TerminalEdit{});
}

void TerminalDisplay::setLength(qsizetype length) {
    takenLength_ = length;
}

qsizetype TerminalDisplay::keptLength() const {
    return pending_.clear ? 0 : takenLength_ - pending_.removeFront - pending_.removeBack;
}

void TerminalDisplay::dropTakenText() {
    pending_.clear = true;
    pending_.removeFront = 0;
    pending_.removeBack = 0;
}

void TerminalDisplay::removeFront(qsizetype count) {
    const qsizetype kept = keptLength();
    if (count <= kept) {
        pending_.removeFront += count;
        return;
    }
    // The cut reaches into text added since the last take: the old text goes entirely.
    dropTakenText();
    // With 100 old characters and 70000 appended, the cut is 53716: the old 100 go through the
    // clear flag and 53616 leave the append.
    pending_.append.remove(0, count - kept);
}

// The caller limits count to length(), so removeBack never exceeds the old text that is left;
// after a clear it stays 0.
void TerminalDisplay::removeBack(qsizetype count) {
    const qsizetype added = pending_.append.size();
    if (count <= added) {
        pending_.append.chop(count);
        return;
    }
    pending_.append.clear();
    pending_.removeBack += count - added;
}

} // namespace display
