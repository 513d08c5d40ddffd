#pragma once
// Shows texts on the reference terminal and, through TerminalDisplay's edits, on a plain text
// standing in for the window's text area, so every case checks both against one expectation.

#include <QByteArray>
#include <QByteArrayList>

#include "display_options.h"
#include "terminal_edit.h"

namespace displaytest {

enum class Routine { ShowText, ShowRxText };

struct Shown {
    QByteArray reference;       // the reference terminal's text
    QByteArray edited;          // the start text with one edit applied after each piece
    qsizetype selectionStart;   // the reference terminal's caret and selection
    qsizetype selectionLength;
    bool caretToEnd;            // some edit put the caret at the end
    qsizetype length;           // the display's idea of the text area's length
};

// The user's selection in the reference terminal before the first piece; by default the
// caret stands at the end.
struct Selection {
    qsizetype start = -1;
    qsizetype length = 0;
};

Shown show(Routine routine, const QByteArray &terminal, const QByteArrayList &pieces,
           const display::DisplayOptions &options, Selection selection = {});

// Both texts equal `expected`, and the display knows its length (a QTest comparison: call it last in a test).
void compareBoth(const Shown &shown, const QByteArray &expected);

// What the window does with an edit, on a plain text.
void applyEdit(QByteArray &view, const display::TerminalEdit &edit);

} // namespace displaytest
