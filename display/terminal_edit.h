#pragma once
// One change of the terminal text area, in the order the window carries it out. Counts are in
// characters of the terminal text (one per received byte; a line end is CR LF, two).

#include <QByteArray>

namespace display {

struct TerminalEdit {
    bool clear = false;        // 1. empty the text area
    qsizetype removeFront = 0; // 2. delete this many characters at its start
    qsizetype removeBack = 0;  // 3. delete this many characters before its end
    QByteArray append;         // 4. add these characters at its end
    bool caretToEnd = false;   // 5. caret to the end, nothing selected, scrolled into view
};

} // namespace display
