#pragma once
// Carries the display's edits out on the terminal text area, and keeps the terminal text as
// the display rules count it: one character per received byte, a line end being CR LF.
//
// The text area shows that text with every line end (CR LF, or a CR or LF alone) as a line
// break and the control characters as their visible pictures (U+2400 + code), one shown
// character per byte except the LF of a CR LF pair. The byte text kept here tells how many
// shown characters an edit removes at either end, so an edit is carried out with a few
// cursor operations and the text area is never re-set as a whole. When the user changes the
// text area (typing while the port is closed, paste), the byte text is read back from it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "terminal_edit.h"

class QPlainTextEdit;

class TerminalDocument {
public:
    explicit TerminalDocument(QPlainTextEdit &view);

    void apply(const display::TerminalEdit &edit);

    // The terminal text (reads the text area back first if the user changed it).
    const QByteArray &text();
    // True when the text area changed by itself since its text was last read.
    bool changedLocally() const { return changedLocally_; }

    // The shown form of a piece of terminal text; `afterCr` when the text before it ends in CR.
    static QString render(QByteArrayView bytes, bool afterCr);

private:
    void readBack();

    QPlainTextEdit &view_;
    QByteArray bytes_;
    bool applying_ = false;
    bool changedLocally_ = false;
};
