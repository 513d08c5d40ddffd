#pragma once
// AnsiTerminal's screen in the text form that pyte_screen.py prints for pyte, so that the two
// compare line by line (the form is described there).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

#include "ansi_terminal.h"

namespace ansi_test {

// The cursor, its visibility, the lines in `history` and then the screen's rows.
QStringList dumpTerminal(const ansi::AnsiTerminal &terminal, const std::vector<ansi::ScreenLine> &history);

// A recorded stream of tests/ansi/data (NAME.bin).
QByteArray recordedStream(const QString &name);
QStringList recordedStreamNames();

// What pyte_screen.py prints for `stream` on a screen of that size.
QStringList pyteDump(const QByteArray &stream, int rows, int columns);

} // namespace ansi_test
