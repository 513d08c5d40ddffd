#pragma once
// `showRxText`: received text with the screen-clear sequences ESC [ 2 J and ESC [ 1 J acted
// on. Only the first ESC of a text counts, and it is never shown; a later one is shown like
// any other character. A sequence split between two texts is not recognised: its ESC is
// dropped and the rest is shown as text. Shared by the display and by the reference terminal,
// which differ only in how they carry out `showText` and `clear`.

#include <QByteArrayView>

#include "display_options.h"
#include "text_rules.h"

namespace display {

template <typename Terminal>
void showRxText(Terminal &terminal, QByteArrayView text, const DisplayOptions &options) {
    const qsizetype escape = text.indexOf(kEscape);
    if (escape < 0) {
        terminal.showText(text, options); // also when empty: it moves the caret to the end
        return;
    }
    if (escape > 0)
        terminal.showText(text.first(escape), options);
    QByteArrayView rest = text.sliced(escape + 1);
    if (rest.size() >= 3 && rest[0] == '[' && (rest[1] == '2' || rest[1] == '1') && rest[2] == 'J') {
        terminal.clear();
        rest = rest.sliced(3);
    }
    if (!rest.isEmpty())
        terminal.showText(rest, options);
}

} // namespace display
