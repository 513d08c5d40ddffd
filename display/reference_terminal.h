#pragma once
// A terminal text area as a plain text with a caret and a selection, on which the display
// rules are carried out literally, one step after the other, as the window would on a text
// area that holds the whole text. Slow on purpose: tests hold TerminalDisplay's edits, applied
// piece by piece or in batches, against it.

#include <QByteArray>
#include <QByteArrayView>

#include "display_options.h"

namespace display {

class ReferenceTerminal {
public:
    // Starts with the caret at the end of `text`.
    explicit ReferenceTerminal(QByteArray text = {});

    const QByteArray &text() const { return text_; }
    // The caret stands at the end of the selection.
    qsizetype selectionStart() const { return selectionStart_; }
    qsizetype selectionLength() const { return selectionLength_; }

    // What the user does with the mouse or the arrow keys.
    void select(qsizetype start, qsizetype length);

    void showText(QByteArrayView text, const DisplayOptions &options);
    void showRxText(QByteArrayView text, const DisplayOptions &options);
    void clear();

private:
    QByteArray text_;
    qsizetype selectionStart_;
    qsizetype selectionLength_ = 0;
};

} // namespace display
