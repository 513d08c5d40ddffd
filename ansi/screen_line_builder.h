#pragma once
// libvterm's cells turned into the lines the window shows: text without the trailing blank
// cells, styled runs, colours as xterm's default palette gives them.

#include <QtGlobal>

#include <vterm.h>

#include "ansi_terminal.h"

namespace ansi {

// xterm's default colour for a palette index: the 16 standard colours, the 6x6x6 cube and
// the 24 greys. libvterm's own palette differs in the 16; the window paints xterm's.
quint32 xtermPaletteColour(int index);

CellStyle cellStyle(const VTermScreenCell &cell);

// The length in QChars of the line that `buildLine` makes of these cells.
qsizetype shownLength(const VTermScreenCell *cells, int count);
// Builds `line` of a row of cells (a wide character's second cell follows it), reusing its
// buffers.
void buildLine(const VTermScreenCell *cells, int count, ScreenLine &line);

// Builds one line cell by cell into `line`, whose buffers it reuses.
class ScreenLineBuilder {
public:
    explicit ScreenLineBuilder(ScreenLine &line);
    void add(const VTermScreenCell &cell);
    // Drops the trailing blank cells of the default background and closes the last run.
    void finish();

private:
    ScreenLine &line_;
    // The last cell's attributes and colours as libvterm holds them, and their style: cells
    // in a row mostly share one, so it is worked out once.
    VTermScreenCellAttrs lastAttrs_{};
    VTermColor lastForeground_{};
    VTermColor lastBackground_{};
    CellStyle lastStyle_;
    bool haveLast_ = false;
    qsizetype shownLength_ = 0; // text up to the last cell that is not a trailing blank
    qsizetype shownRuns_ = 0;   // runs up to and including that cell's
};

} // namespace ansi
