#pragma once
// Small readers of AnsiTerminal for the table tests.

#include <QStringList>

#include "ansi_terminal.h"

namespace ansi_test {

// The screen's rows as text, the blank rows at the bottom left out.
QStringList screenText(const ansi::AnsiTerminal &terminal);

// The style of the character at `column` of `row` (a default style past the line's text).
ansi::CellStyle styleAt(const ansi::AnsiTerminal &terminal, int row, int column);

} // namespace ansi_test
