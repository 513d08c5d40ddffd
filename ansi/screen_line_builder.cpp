#include "screen_line_builder.h"

#include "sequence_rewriter.h"

#include <cstring>

namespace ansi {

namespace {

constexpr quint32 kStandardColours[16] = {
    0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5,
    0x7f7f7f, 0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff,
};

quint32 colourValue(const VTermColor &colour) {
    if (VTERM_COLOR_IS_INDEXED(&colour))
        return xtermPaletteColour(colour.indexed.idx);
    return quint32(colour.rgb.red) << 16 | quint32(colour.rgb.green) << 8 | colour.rgb.blue;
}

bool isBlank(const VTermScreenCell &cell) {
    return cell.chars[0] == 0 || cell.chars[0] == ' ';
}

// A trailing cell that shows nothing: blank on the default background, not reversed.
bool isTrailingBlank(const VTermScreenCell &cell) {
    return isBlank(cell) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) && !cell.attrs.reverse;
}

int cellLength(const VTermScreenCell &cell) {
    if (cell.chars[0] == 0)
        return 1;
    int length = 0;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
        length += QChar::requiresSurrogates(cell.chars[i]) ? 2 : 1;
    return length;
}

int cellStep(const VTermScreenCell &cell) { return cell.width > 1 ? cell.width : 1; }

} // namespace

quint32 xtermPaletteColour(int index) {
    if (index < 16)
        return kStandardColours[index];
    if (index < 232) {
        static constexpr quint32 kLevels[6] = {0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
        const int cube = index - 16;
        return kLevels[cube / 36] << 16 | kLevels[cube / 6 % 6] << 8 | kLevels[cube % 6];
    }
    const quint32 grey = quint32(8 + (index - 232) * 10);
    return grey << 16 | grey << 8 | grey;
}

qsizetype shownLength(const VTermScreenCell *cells, int count) {
    qsizetype length = 0;
    qsizetype shown = 0;
    for (int column = 0; column < count; column += cellStep(cells[column])) {
        length += cellLength(cells[column]);
        if (!isTrailingBlank(cells[column]))
            shown = length;
    }
    return shown;
}

void buildLine(const VTermScreenCell *cells, int count, ScreenLine &line) {
    ScreenLineBuilder builder(line);
    for (int column = 0; column < count; column += cellStep(cells[column]))
        builder.add(cells[column]);
    builder.finish();
}

CellStyle cellStyle(const VTermScreenCell &cell) {
    CellStyle style;
    style.bold = cell.attrs.bold;
    style.faint = cell.attrs.font == kFaintFontNumber;
    style.italic = cell.attrs.italic;
    style.underline = cell.attrs.underline != VTERM_UNDERLINE_OFF;
    style.reverse = cell.attrs.reverse;
    style.defaultForeground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
    style.defaultBackground = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg);
    if (!style.defaultForeground)
        style.foreground = colourValue(cell.fg);
    if (!style.defaultBackground)
        style.background = colourValue(cell.bg);
    return style;
}

ScreenLineBuilder::ScreenLineBuilder(ScreenLine &line) : line_(line) {
    line_.text.resize(0);
    line_.runs.resize(0);
}

void ScreenLineBuilder::add(const VTermScreenCell &cell) {
    const qsizetype before = line_.text.size();
    if (cell.chars[0] == 0) {
        line_.text += QChar(' ');
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
            const char32_t c = cell.chars[i];
            if (QChar::requiresSurrogates(c)) {
                line_.text += QChar(QChar::highSurrogate(c));
                line_.text += QChar(QChar::lowSurrogate(c));
            } else {
                line_.text += QChar(char16_t(c));
            }
        }
    }
    const int length = int(line_.text.size() - before);
    if (!haveLast_ || std::memcmp(&cell.attrs, &lastAttrs_, sizeof lastAttrs_) != 0 ||
        std::memcmp(&cell.fg, &lastForeground_, sizeof lastForeground_) != 0 ||
        std::memcmp(&cell.bg, &lastBackground_, sizeof lastBackground_) != 0) {
        lastAttrs_ = cell.attrs;
        lastForeground_ = cell.fg;
        lastBackground_ = cell.bg;
        lastStyle_ = cellStyle(cell);
        haveLast_ = true;
    }
    const CellStyle &style = lastStyle_;
    if (!line_.runs.isEmpty() && line_.runs.back().style == style)
        line_.runs.back().length += length;
    else
        line_.runs.append(StyledRun{length, style});
    if (!isTrailingBlank(cell)) {
        shownLength_ = line_.text.size();
        shownRuns_ = line_.runs.size();
    }
}

void ScreenLineBuilder::finish() {
    line_.text.truncate(shownLength_);
    line_.runs.resize(shownRuns_);
    if (!line_.runs.isEmpty()) {
        qsizetype covered = 0;
        for (qsizetype i = 0; i + 1 < line_.runs.size(); ++i)
            covered += line_.runs[i].length;
        line_.runs.back().length = int(shownLength_ - covered);
    }
}

} // namespace ansi
