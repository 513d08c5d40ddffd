#pragma once
// Shows an ANSI terminal's state in the terminal text area: the history as the text area's
// first lines, the screen as its last `rows` lines (one line a row), each run of text in its
// colours. Only what changed is rewritten: lines that scrolled off are inserted above the
// screen, damaged rows are replaced, and the history is cut by the text area's size limit.
// The caret stands where the terminal's cursor is, unless the user is selecting text.

#include <QPalette>
#include <QTextCharFormat>

#include "ansi_terminal.h"

class QPlainTextEdit;

class AnsiScreen {
public:
    AnsiScreen(QPlainTextEdit &view, ansi::AnsiTerminal &terminal);

    // The screen's rows are added below what the text area holds, which becomes history.
    void start();
    // Carries what changed in the terminal over to the text area.
    void paint();
    // Empties the text area and the terminal ("C&lear screen").
    void clear();

    // The rows and columns the text area shows in its font.
    static QSize screenSize(const QPlainTextEdit &view);
    // A style's text format; the default colours are the text area's own.
    static QTextCharFormat format(const ansi::CellStyle &style, const QPalette &palette);

private:
    void insertHistory(const std::vector<ansi::ScreenLine> &lines);
    void fitRows();
    void cutHistory();
    void dropHistory();
    void writeRow(int row);
    void placeCaret();
    int firstScreenBlock() const;

    QPlainTextEdit &view_;
    ansi::AnsiTerminal &terminal_;
    int shownRows_ = 0; // the screen's lines at the text area's end
};
