/*
 * Runs the same pieces through the reference terminal, which holds the text, and through
 * TerminalDisplay, which is told just the length of the start text. After each piece show takes
 * the display's edit and has applyEdit carry it out on a copy of that text. Both results then go
 * to compareBoth, or to a test that also looks at the caret.
 */
#include "both_terminals.h"

#include <QTest>

#include "reference_terminal.h"
#include "terminal_display.h"

namespace displaytest {

using namespace display;

Shown show(Routine routine, const QByteArray &terminal, const QByteArrayList &pieces,
           const DisplayOptions &options, Selection selection) {
    ReferenceTerminal reference(terminal);
    // The default start of -1 leaves the reference terminal's caret where its constructor put it.
    if (selection.start >= 0)
        reference.select(selection.start, selection.length);
    TerminalDisplay display(terminal.size());
    QByteArray view = terminal;
    bool caretToEnd = false;
    for (const QByteArray &piece : pieces) {
        if (routine == Routine::ShowText) {
            reference.showText(piece, options);
            display.showText(piece, options);
        } else {
            reference.showRxText(piece, options);
            display.showRxText(piece, options);
        }
        const TerminalEdit edit = display.takeEdit();
        applyEdit(view, edit);
        caretToEnd = caretToEnd || edit.caretToEnd;
    }
    return {reference.text(), view, reference.selectionStart(), reference.selectionLength(),
            caretToEnd, display.length()};
}

void compareBoth(const Shown &shown, const QByteArray &expected) {
    QCOMPARE(shown.reference, expected);
    QCOMPARE(shown.edited, expected);
    QCOMPARE(shown.length, expected.size());
}

// The text is appended last, so removeBack counts old characters: hello with removeBack 2 and
// append X gives helX.
void applyEdit(QByteArray &view, const TerminalEdit &edit) {
    if (edit.clear)
        view.clear();
    view.remove(0, edit.removeFront);
    view.chop(edit.removeBack);
    view += edit.append;
}

} // namespace displaytest
