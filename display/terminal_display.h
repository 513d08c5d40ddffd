#pragma once
// The terminal's display rules as edits for a text area that is never re-set as a whole.
//
// The terminal text is 8-bit: every received byte is one character (code 0 to 255, Latin-1
// when shown); a line end is the two characters CR LF, and a lone CR or LF is one character.
// All lengths and counts are in these characters, so a view that holds one character per
// byte (the CR of a line end included, say as a zero-width stand-in beside the line break)
// applies them as they stand.
//
// The rules never look at what the terminal holds, only at how long it is: the size limit
// cuts by length, and backspaces at the start of a text replace a number of characters at
// its end. So TerminalDisplay keeps only the length of the text area and gathers what
// `showText`, `showRxText` and `clear` do to it into one pending TerminalEdit (clear, cut at
// the start, cut before the end, add at the end, caret to the end). `takeEdit` hands it over.
// Applying it leaves the text area exactly as carrying out each call in turn would, so the
// window may take it after every received piece or collect pieces and take it on a paint
// timer; one edit is never more than a few operations on the text area.
//
// The window applies the pending edit before anything else changes the text area (typing
// while the port is closed, Delete, paste) and afterwards reports the new length with
// `setLength`.

#include <QByteArray>
#include <QByteArrayView>

#include "display_options.h"
#include "terminal_edit.h"

namespace display {

class TerminalDisplay {
public:
    explicit TerminalDisplay(qsizetype length = 0);

    // Adds a text at the end of the terminal after the size limit, control characters as
    // codes, backspaces, the upload filter and the line-end conversions.
    void showText(QByteArrayView text, const DisplayOptions &options);
    // Received text: acts on the first ESC (see show_rx_text.h), shows the rest with showText.
    void showRxText(QByteArrayView text, const DisplayOptions &options);
    // Empties the terminal ("C&lear screen", and the screen-clear sequences).
    void clear();

    // The length of the text area once the pending edit is applied.
    qsizetype length() const;
    // The pending edit, after which nothing is pending.
    TerminalEdit takeEdit();
    // The text area changed by itself; only with nothing pending.
    void setLength(qsizetype length);

private:
    void removeFront(qsizetype count);
    void removeBack(qsizetype count);
    void dropTakenText(); // the whole text area as it was at the last take
    qsizetype keptLength() const; // what is left of the text area as it was at the last take

    qsizetype takenLength_;  // the length of the text area when the pending edit began
    TerminalEdit pending_;
    QByteArray prepared_;    // the text being shown, between the steps; reused
};

} // namespace display
