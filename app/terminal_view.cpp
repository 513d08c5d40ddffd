#include "terminal_view.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMimeData>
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

bool TerminalView::clipboardKey(QKeyEvent *event) {
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool controlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    if (controlShift && event->key() == Qt::Key_C) {
        copy();
        return true;
    }
    if ((controlShift && event->key() == Qt::Key_V) || (mods == Qt::ShiftModifier && event->key() == Qt::Key_Insert)) {
        if (!(onPaste && onPaste(QGuiApplication::clipboard()->text())))
            paste();
        return true;
    }
    return false;
}

void TerminalView::keyPressEvent(QKeyEvent *event) {
    if (clipboardKey(event))
        return;
    if (onTerminalKey && onTerminalKey(event))
        return;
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
    if (onTerminalKey) { // the screen is the board's: composed text is typed
        if (!event->commitString().isEmpty() && onPaste)
            onPaste(event->commitString());
        event->accept();
        return;
    }
    prepareLocalEdit();
    QPlainTextEdit::inputMethodEvent(event);
}

void TerminalView::mousePressEvent(QMouseEvent *event) {
    prepareLocalEdit();
    QPlainTextEdit::mousePressEvent(event);
}

void TerminalView::insertFromMimeData(const QMimeData *source) {
    if (onTerminalKey && onPaste && source->hasText() && onPaste(source->text()))
        return;
    prepareLocalEdit();
    QPlainTextEdit::insertFromMimeData(source);
}

void TerminalView::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    if (onResize)
        onResize();
}

void TerminalView::prepareLocalEdit() {
    if (beforeLocalEdit)
        beforeLocalEdit();
}
