#include "ansi_screen.h"

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

namespace {
// The history is bounded as the designed text is: above this many characters it is cut to
// its last kHistoryKept.
constexpr int kHistoryLimit = 64000;
constexpr int kHistoryKept = 16384;

QColor colourOf(quint32 rgb) { return QColor::fromRgb(QRgb(0xFF000000u | rgb)); }
} // namespace

AnsiScreen::AnsiScreen(QPlainTextEdit &view, ansi::AnsiTerminal &terminal) : view_(view), terminal_(terminal) {
    // More than this between two paints would be cut at the next one anyway: in a flood the
    // lines beyond it are neither built nor inserted.
    terminal_.setHistoryLimit(kHistoryKept);
}

QSize AnsiScreen::screenSize(const QPlainTextEdit &view) {
    // The font's advance is fractional (7.2 pixels, say) and the text is laid out with it:
    // whole columns of it, with the margins and the caret after the last, must fit.
    const QFontMetricsF metrics(view.font());
    const QRect area = view.viewport()->rect();
    const qreal margin = 2 * view.document()->documentMargin();
    const qreal advance = qMax<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const int columns = int((area.width() - margin - view.cursorWidth()) / advance);
    const int rows = int((area.height() - margin) / qMax<qreal>(1, metrics.lineSpacing()));
    return QSize(qMax(columns, 2), qMax(rows, 1));
}

QTextCharFormat AnsiScreen::format(const ansi::CellStyle &style, const QPalette &palette) {
    QTextCharFormat format;
    QColor text = style.defaultForeground ? palette.color(QPalette::Text) : colourOf(style.foreground);
    QColor back = style.defaultBackground ? QColor() : colourOf(style.background);
    if (style.reverse) {
        const QColor shownBack = back.isValid() ? back : palette.color(QPalette::Base);
        back = text;
        text = shownBack;
    }
    if (style.faint)
        text.setAlpha(160);
    if (!style.defaultForeground || style.reverse || style.faint)
        format.setForeground(text);
    if (back.isValid())
        format.setBackground(back);
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    if (style.italic)
        format.setFontItalic(true);
    if (style.underline)
        format.setFontUnderline(true);
    return format;
}

int AnsiScreen::firstScreenBlock() const { return view_.document()->blockCount() - shownRows_; }

void AnsiScreen::start() {
    // The screen starts on a line of its own: the last line when it is empty.
    if (!view_.document()->lastBlock().text().isEmpty()) {
        QTextCursor cursor(view_.document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
    }
    shownRows_ = 1;
    fitRows();
    for (int row = 0; row < shownRows_; ++row)
        writeRow(row);
    placeCaret();
}

void AnsiScreen::clear() {
    terminal_.clear();
    view_.clear();
    shownRows_ = 1;
    paint();
}

void AnsiScreen::paint() {
    if (terminal_.takeSavedLinesErased())
        dropHistory(); // the board asked for it (CSI 3 J, as `clear` sends it)
    insertHistory(terminal_.takeScrolledOff());
    const int rowsBefore = shownRows_;
    fitRows();
    cutHistory();
    ansi::RowRange damage = terminal_.takeDamage();
    if (rowsBefore != shownRows_)
        damage = {0, shownRows_ - 1};
    for (int row = qMax(0, damage.first); row <= qMin(damage.last, shownRows_ - 1); ++row)
        writeRow(row);
    placeCaret();
}

void AnsiScreen::insertHistory(const std::vector<ansi::ScreenLine> &lines) {
    if (lines.empty())
        return;
    const QPalette palette = view_.palette();
    QTextCursor cursor(view_.document()->findBlockByNumber(firstScreenBlock()));
    cursor.beginEditBlock();
    for (const ansi::ScreenLine &line : lines) {
        qsizetype at = 0;
        for (const ansi::StyledRun &run : line.runs) {
            cursor.insertText(line.text.mid(at, run.length), format(run.style, palette));
            at += run.length;
        }
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    }
    cursor.endEditBlock();
}

// The text area's last lines are as many as the terminal's rows: new rows are added at the
// end, rows given up are taken from the end (the terminal already moved what they held).
void AnsiScreen::fitRows() {
    const int rows = terminal_.rows();
    if (rows == shownRows_)
        return;
    QTextCursor cursor(view_.document());
    cursor.movePosition(QTextCursor::End);
    if (rows > shownRows_) {
        for (int i = shownRows_; i < rows; ++i)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    } else {
        const QTextBlock keptLast = view_.document()->findBlockByNumber(firstScreenBlock() + rows - 1);
        cursor.setPosition(keptLast.position() + keptLast.length() - 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    shownRows_ = rows;
}

void AnsiScreen::dropHistory() {
    QTextCursor cursor(view_.document());
    cursor.setPosition(view_.document()->findBlockByNumber(firstScreenBlock()).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void AnsiScreen::cutHistory() {
    const QTextBlock screenTop = view_.document()->findBlockByNumber(firstScreenBlock());
    if (screenTop.position() <= kHistoryLimit)
        return;
    // Whole lines go: the cut ends at the start of the line holding the first character kept.
    const QTextBlock firstKept = view_.document()->findBlock(screenTop.position() - kHistoryKept).next();
    QTextCursor cursor(view_.document());
    cursor.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void AnsiScreen::writeRow(int row) {
    ansi::ScreenLine line = terminal_.line(row);
    if (row == terminal_.cursorRow() && line.text.size() < terminal_.cursorColumn()) {
        // The caret can only stand on text: blanks up to the cursor.
        const int pad = terminal_.cursorColumn() - int(line.text.size());
        line.text += QString(pad, QLatin1Char(' '));
        line.runs.append({pad, ansi::CellStyle()});
    }
    const QPalette palette = view_.palette();
    const QTextBlock block = view_.document()->findBlockByNumber(firstScreenBlock() + row);
    QTextCursor cursor(block);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setCharFormat(QTextCharFormat());
    qsizetype at = 0;
    for (const ansi::StyledRun &run : line.runs) {
        cursor.insertText(line.text.mid(at, run.length), format(run.style, palette));
        at += run.length;
    }
    cursor.endEditBlock();
}

void AnsiScreen::placeCaret() {
    QScrollBar *bar = view_.verticalScrollBar();
    const QTextCursor shown = view_.textCursor();
    if (!shown.hasSelection()) {
        const QTextBlock block = view_.document()->findBlockByNumber(firstScreenBlock() + terminal_.cursorRow());
        const int position = block.position() + qMin(terminal_.cursorColumn(), block.length() - 1);
        // Lines inserted above move the caret with them: where it already stands, it stays,
        // without the text area working out again where it is shown.
        if (shown.position() != position) {
            QTextCursor caret(block);
            caret.setPosition(position);
            view_.setTextCursor(caret);
        }
    }
    bar->setValue(bar->maximum()); // the screen is the text area's last lines
}
