/*
 * Reads a terminal's rows for tests, as plain text or as the style at one position.
 */
#include "terminal_rows.h"

namespace ansi_test {

QStringList screenText(const ansi::AnsiTerminal &terminal) {
    QStringList rows;
    for (int row = 0; row < terminal.rows(); ++row)
        rows << terminal.line(row).text;
    // Blank rows between filled ones stay, so list indexes still match screen rows.
    while (!rows.isEmpty() && rows.back().isEmpty())
        rows.removeLast();
    return rows;
}

ansi::CellStyle styleAt(const ansi::AnsiTerminal &terminal, int row, int column) {
    const ansi::ScreenLine line = terminal.line(row);
    int start = 0;
    for (const ansi::StyledRun &run : line.runs) {
        // With runs of 2 and 3, column 2 fails 2 < 2, then passes 2 < 5 in the second.
        if (column < start + run.length)
            return run.style;
        start += run.length;
    }
    return {};
}

} // namespace ansi_test
