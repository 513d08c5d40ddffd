#include "key_bytes.h"

namespace ansi {

QByteArrayView fixedKeyBytes(Key key, KeyModifiers modifiers) {
    // libvterm sends DEL for Backspace and may send CR LF for Enter; boards rub out on BS
    // and end lines on CR. A shifted Tab stays libvterm's (CSI Z).
    switch (key) {
    case Key::Backspace:
        return "\b";
    case Key::Enter:
        return "\r";
    case Key::Tab:
        return modifiers.shift || modifiers.control || modifiers.alt ? QByteArrayView() : "\t";
    default:
        return {};
    }
}

VTermKey vtermKey(Key key) {
    switch (key) {
    case Key::Up: return VTERM_KEY_UP;
    case Key::Down: return VTERM_KEY_DOWN;
    case Key::Left: return VTERM_KEY_LEFT;
    case Key::Right: return VTERM_KEY_RIGHT;
    case Key::Home: return VTERM_KEY_HOME;
    case Key::End: return VTERM_KEY_END;
    case Key::Insert: return VTERM_KEY_INS;
    case Key::Delete: return VTERM_KEY_DEL;
    case Key::PageUp: return VTERM_KEY_PAGEUP;
    case Key::PageDown: return VTERM_KEY_PAGEDOWN;
    case Key::Tab: return VTERM_KEY_TAB;
    case Key::Backspace: return VTERM_KEY_BACKSPACE;
    case Key::Enter: return VTERM_KEY_ENTER;
    case Key::Escape: return VTERM_KEY_ESCAPE;
    default: // F1 to F12, in order
        return VTermKey(VTERM_KEY_FUNCTION(1 + int(key) - int(Key::F1)));
    }
}

VTermModifier vtermModifiers(KeyModifiers modifiers) {
    int mask = VTERM_MOD_NONE;
    if (modifiers.shift)
        mask |= VTERM_MOD_SHIFT;
    if (modifiers.alt)
        mask |= VTERM_MOD_ALT;
    if (modifiers.control)
        mask |= VTERM_MOD_CTRL;
    return VTermModifier(mask);
}

} // namespace ansi
