#pragma once
// Which keys libvterm encodes (as the board's modes ask) and which send fixed bytes.

#include <QByteArrayView>

#include <vterm.h>

#include "ansi_terminal.h"

namespace ansi {

// The fixed bytes of a key without modifiers that a board's line discipline expects
// (Backspace BS, Enter CR, Tab HT), else empty: then libvterm encodes `vtermKey(key)`.
QByteArrayView fixedKeyBytes(Key key, KeyModifiers modifiers);
VTermKey vtermKey(Key key);
VTermModifier vtermModifiers(KeyModifiers modifiers);

} // namespace ansi
