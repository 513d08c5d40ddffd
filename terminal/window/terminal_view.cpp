#include "terminal_view.h"

#include <QKeyEvent>

TerminalView::TerminalView(QWidget *parent) : QPlainTextEdit(parent) {}

void TerminalView::keyPressEvent(QKeyEvent *event) {
    // Only keys that produce one 8-bit character reach the handler: Enter gives CR,
    // Backspace BS, control combinations their control codes. Arrows and the like act here.
    const QString text = event->text();
    if (onKeyPress && text.size() == 1 && text.at(0).unicode() < 256) {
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
