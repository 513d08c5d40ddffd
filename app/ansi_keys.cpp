/*
 * Sorts a key press into a terminal key or typed text. readAnsiKey notes the modifiers, asks
 * terminalKey for a match and takes the event's text only when there is none.
 */
#include "ansi_keys.h"

#include <QKeyEvent>

namespace {
std::optional<ansi::Key> terminalKey(int key) {
    using ansi::Key;
    switch (key) {
    case Qt::Key_Up: return Key::Up;
    case Qt::Key_Down: return Key::Down;
    case Qt::Key_Left: return Key::Left;
    case Qt::Key_Right: return Key::Right;
    case Qt::Key_Home: return Key::Home;
    case Qt::Key_End: return Key::End;
    case Qt::Key_Insert: return Key::Insert;
    case Qt::Key_Delete: return Key::Delete;
    case Qt::Key_PageUp: return Key::PageUp;
    case Qt::Key_PageDown: return Key::PageDown;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Key::Tab;
    case Qt::Key_Backspace: return Key::Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Key::Enter;
    case Qt::Key_Escape: return Key::Escape;
    default: break;
    }
    // Needs F1 to F12 consecutive in ansi::Key too: F5 is 4 past Qt's F1, so it becomes Key::F1
    // plus 4.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return Key(int(Key::F1) + (key - Qt::Key_F1));
    return std::nullopt;
}
} // namespace

AnsiKeyPress readAnsiKey(const QKeyEvent &event) {
    AnsiKeyPress press;
    const Qt::KeyboardModifiers mods = event.modifiers();
    // Qt reports Shift+Tab as Backtab, which terminalKey folds into Tab; shift is what still tells
    // them apart.
    press.modifiers.shift = mods.testFlag(Qt::ShiftModifier) || event.key() == Qt::Key_Backtab;
    press.modifiers.control = mods.testFlag(Qt::ControlModifier);
    press.modifiers.alt = mods.testFlag(Qt::AltModifier);
    press.key = terminalKey(event.key());
    if (!press.key) {
        press.text = event.text();
        // Alt pressed alone has no text, and must not send a lone ESC.
        if (press.modifiers.alt && !press.text.isEmpty())
            press.text.prepend(QChar(0x1B));
    }
    return press;
}
