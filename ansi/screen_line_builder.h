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

// How many of a row's cells show something: those up to the last that is not a blank of the
// default background.
int shownCells(const VTermScreenCell *cells, int count);

// The length in QChars of the text of a row's first `shown` cells.
qsizetype textLength(const VTermScreenCell *cells, int shown);

// Builds `line` of a row of cells (a wide character's second cell follows it), reusing its
// buffers.
void buildLine(const VTermScreenCell *cells, int count, ScreenLine &line);

} // namespace ansi
