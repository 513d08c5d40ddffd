/*
 * Turns a row of libvterm cells into a line's text and its styled runs. buildLine cuts the
 * trailing blanks with shownCells, sizes the text once with textLength, then writes the characters
 * and gathers the runs in a single pass. The measuring and the writing must agree on every cell's
 * length, because the text is filled through a bare pointer. Nothing is kept between calls but the
 * buffers of the caller's line.
 */
#include "screen_line_builder.h"

#include <cstring>

#include "sequence_rewriter.h"

namespace ansi {

namespace {

constexpr quint32 kStandardColours[16] = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
};

// Gives 0xRRGGBB. cellStyle calls it only for colours that are not the default ones.
quint32 colourValue(const VTermColor &colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return xtermPaletteColour(colour.indexed.idx);
    return quint32(colour.rgb.red) << 16 | quint32(colour.rgb.green) << 8 | colour.rgb.blue;
}

// A trailing cell that shows nothing: blank on the default background, not reversed.
bool isTrailingBlank(const VTermScreenCell &cell) {
    return (cell.chars[0] == 0 || cell.chars[0] == ' ') && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) &&
           !cell.attrs.reverse;
}

// At least 1, so that the loops over a row advance even on a cell of width 0.
int cellStep(const VTermScreenCell &cell) { return cell.width > 1 ? cell.width : 1; }

int cellLength(const VTermScreenCell &cell) {
    // A blank, or nearly every other cell: one character of the BMP. libvterm leaves what
    // follows a cell's last character as it was.
    if (cell.chars[0] == 0 || (cell.chars[1] == 0 && cell.chars[0] < 0x10000))
        return 1;
    // Counts QChars, not characters: an e with a combining accent gives 2, and so does a single
    // character past U+FFFF.
    int length = 0;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        length += QChar::requiresSurrogates(cell.chars[i]) ? 2 : 1;
    return length;
}

// Whether two cells are surely drawn alike (their characters aside), compared as libvterm
// holds them; bits it leaves unset can make alike cells differ here, never the other way.
bool sameLook(const VTermScreenCell &a, const VTermScreenCell &b) {
    return std::memcmp(&a.attrs, &b.attrs, sizeof a.attrs) == 0 && std::memcmp(&a.fg, &b.fg, sizeof a.fg) == 0 &&
           std::memcmp(&a.bg, &b.bg, sizeof a.bg) == 0;
}

} // namespace

quint32 xtermPaletteColour(int index) {
    if (index < 16)
        return kStandardColours[index];
    if (index < 232) {
        static constexpr quint32 kLevels[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
        const int cube = index - 16;
        // The cube's index is read as three base-6 digits, red first: 208 gives 192, so the digits
        // 5, 2 and 0 and the colour 0xff8700.
        return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
    }
    // Steps of 10 from 8: index 232 is 0x080808 and 255 is 0xeeeeee.
    const quint32 grey = quint32(8 + (index - 232) * 10);
    return grey << 16 | grey << 8 | grey;
}

CellStyle cellStyle(const VTermScreenCell &cell) {
    CellStyle style;
    style.bold = cell.attrs.bold;
    // The rewriter sends SGR 2 on as 11, a font selection, and 22 as 22;10, so faint comes back
    // from libvterm as a font number.
    style.faint = cell.attrs.font == kFaintFontNumber;
    style.italic = cell.attrs.italic;
    style.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    style.reverse = cell.attrs.reverse;
    style.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    style.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    // A default colour leaves the value as CellStyle starts it; the flag tells the window to use
    // its own.
    if (!style.defaultForeground)
        style.foreground = colourValue(cell.fg);
    if (!style.defaultBackground)
        style.background = colourValue(cell.bg);
    return style;
}

int shownCells(const VTermScreenCell *cells, int count) {
    while (count > 0 && isTrailingBlank(cells[count - 1]))
        --count;
    return count;
}

qsizetype textLength(const VTermScreenCell *cells, int shown) {
    qsizetype length = 0;
    for (int column = 0; column < shown; column += cellStep(cells[column]))
        length += cellLength(cells[column]);
    return length;
}

void buildLine(const VTermScreenCell *cells, int count, ScreenLine &line) {
    const int shown = shownCells(cells, count);
    // Must be the exact length: the loop below writes through `out` without checking for room. A
    // row of blanks gives an empty text and no runs.
    line.text.resize(textLength(cells, shown));
    line.runs.resize(0);
    QChar *out = line.text.data();
    const VTermScreenCell *runStart = nullptr;
    for (int column = 0; column < shown; column += cellStep(cells[column])) {
        const VTermScreenCell &cell = cells[column];
        int length = 1;
        if (cell.chars[0] == 0) {
            *out++ = QChar(' ');
        } else if (cell.chars[1] == 0 && cell.chars[0] < 0x10000) {
            *out++ = QChar(char16_t(cell.chars[0]));
        } else {
            length = 0;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
                const char32_t c = cell.chars[i];
                if (QChar::requiresSurrogates(c)) {
                    *out++ = QChar(QChar::highSurrogate(c));
                    *out++ = QChar(QChar::lowSurrogate(c));
                    length += 2;
                } else {
                    *out++ = QChar(char16_t(c));
                    ++length;
                }
            }
        }
        // The bytes are compared first, which spares building a style for each cell. Cells that
        // differ there may still give equal styles, as when only blink differs, which cellStyle
        // does not read; then the last run simply grows. The first cell always appends a run, so
        // back() has one to return.
        if (!runStart || !sameLook(*runStart, cell)) {
            const CellStyle style = cellStyle(cell);
            runStart = &cell;
            if (line.runs.isEmpty() || !(line.runs.back().style == style)) {
                // The new run already holds this cell's length, so the addition below is skipped.
                // Lengths are in QChars and add up to the text's size: two bold letters and a
                // plain one give runs of 2 and 1.
                line.runs.append(StyledRun{length, style});
                continue;
            }
        }
        line.runs.back().length += length;
    }
}

} // namespace ansi
