#include "terminal_view.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <algorithm>

TerminalView::TerminalView(QWidget *parent) : QPlainTextEdit(parent) {}

void TerminalView::setStoredFont(QFont font) {
    font.setFamilies({font.family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    setFont(font);
}

QFont TerminalView::fontInUse() const {
    QFont shown = font();
    shown.setFamilies({QFontInfo(shown).family()});
    return shown;
}

void TerminalView::keyPressEvent(QKeyEvent *event) {
    // Only keys that produce one 8-bit character reach the handler: Enter gives CR,
    // Backspace BS, control combinations their control codes. Arrows and the like act here,
    // and so does Delete, whose text on this platform is the character 127.
    const QString text = event->text();
    const bool eightBit = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 256; });
    if (!eightBit) {
        event->accept(); // the terminal holds 8-bit text: such a character is neither sent nor shown
        return;
    }
    if (onKeyPress && text.size() == 1 && event->key() != Qt::Key_Delete) {
        char key = char(text.at(0).unicode());
        onKeyPress(key);
        if (key == 0)
            return;
    }
    prepareLocalEdit();
    QPlainTextEdit::keyPressEvent(event);
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event) {
    prepareLocalEdit();
    QPlainTextEdit::inputMethodEvent(event);
}

void TerminalView::mousePressEvent(QMouseEvent *event) {
    prepareLocalEdit();
    QPlainTextEdit::mousePressEvent(event);
}

void TerminalView::insertFromMimeData(const QMimeData *source) {
    prepareLocalEdit();
    QPlainTextEdit::insertFromMimeData(source);
}

void TerminalView::prepareLocalEdit() {
    if (beforeLocalEdit)
        beforeLocalEdit();
}
