#pragma once
// What a key press means to the ANSI terminal: a terminal key (arrows, editing and function
// keys, Enter, Backspace, Tab, Escape) or typed text (with Alt, ESC before it, as xterm's
// meta key sends).

#include <QString>
#include <optional>

#include "ansi_terminal.h"

class QKeyEvent;

struct AnsiKeyPress {
    std::optional<ansi::Key> key;
    ansi::KeyModifiers modifiers;
    QString text; // when no key: the text to type, maybe empty (a modifier alone)
};

AnsiKeyPress readAnsiKey(const QKeyEvent &event);
